#include "Quorlith/BotFace/FaceStore.h"
#include "Quorlith/ChatScreen/AskView.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AccountSessionCookies.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/ChatDrafts.h"
#include "Quorlith/Stores/Chat/ChatModes.h"
#include "Quorlith/Stores/Computers/FrameCache.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"
#include "Quorlith/Stores/FirstRun/PendingSetup.h"
#include "Quorlith/Stores/Tools/ToolRuns.h"
#include "Quorlith/Stores/Work/HomeModel.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QTest>

namespace {

// What account A leaves behind, each a text found nowhere else.
const QStringList marksOfA = {QStringLiteral("unsent plan of Ada"), QStringLiteral("bot-of-ada"),
                              QStringLiteral("Ada's Bakery"), QStringLiteral("subject of Ada"),
                              QStringLiteral("engine-of-ada")};

// Every preferences key the application writes (a family is every key that begins with it), and whose
// it is: the account's (cleared when the account ends, or kept per business and cleared then), or the
// computer's (the window's place, the keyboard shortcut, tips; the computer's connection, which says
// which account made it and serves no other). This is the architecture's list of per-account data,
// key by key: a key the application writes and this table lacks fails the test below. A family that
// ends in "." is a prefix of keys made per item (a tool, a computer, a tip).
enum class Whose { account, computer };
struct StoredKey {
    QString family;
    Whose whose;
};
const QList<StoredKey> storedKeys = {
    {QStringLiteral("quorlith.drafts.v1"), Whose::account},
    {QStringLiteral("quorlith.mainBot.v1"), Whose::account},
    {QStringLiteral("quorlith.chat.mode.v1"), Whose::account},
    {QStringLiteral("quorlith.chat.effort.v1"), Whose::account},
    {QStringLiteral("quorlith.chat.pick.v1"), Whose::account},
    {QStringLiteral("quorlith.businessNames.v1"), Whose::account},
    {QStringLiteral("quorlith.faces.v1"), Whose::account},
    {QStringLiteral("ql.mac.chat.bot"), Whose::account},
    {QStringLiteral("ql.toolruns."), Whose::account},
    {QStringLiteral("ql.profile.asked.v1"), Whose::account},
    {QStringLiteral("ql.profile.firstName"), Whose::account},
    {QStringLiteral("ql.profile.ownName"), Whose::account},
    {QStringLiteral("ql.profile.ownName.pending"), Whose::account},
    {QStringLiteral("quorlith.firstrun.later.v1"), Whose::account},
    {QStringLiteral("quorlith.firstrun.arrival.v1"), Whose::account},
    {QStringLiteral("quorlith.pendingSetup.v1"), Whose::account},
    {QStringLiteral("quorlith.ask.engine.v1"), Whose::account},
    {QStringLiteral("quorlith.ask.catalogPick.v1"), Whose::account},
    {QStringLiteral("quorlith.ask.catalogRecent.v1"), Whose::account},
    {QStringLiteral("quorlith.ask.chat.v1"), Whose::account},
    {QStringLiteral("quorlith.business.v1"), Whose::account},
    {QStringLiteral("quorlith.server-features.v1"), Whose::account},
    {QStringLiteral("quorlith.server-features.base.v1"), Whose::account},
    {QStringLiteral("ql.frame.at."), Whose::account},
    // Keyed by the account's address: read only for that account.
    {QStringLiteral("quorlith.firstNameChecked."), Whose::computer},
    {QStringLiteral("quorlith.signedOut.v1"), Whose::computer},
    {QStringLiteral("quorlith.onboarded.v1"), Whose::computer},
    {QStringLiteral("quorlith.mac.place"), Whose::computer},
    {QStringLiteral("quorlith.tips."), Whose::computer},
    {QStringLiteral("ql.quickask."), Whose::computer},
    {QStringLiteral("ql.mac."), Whose::computer},
};

std::optional<Whose> whose(const QString& key) {
    // The longest family that matches: "ql.mac.chat.bot" is the account's, the rest of "ql.mac." not.
    std::optional<StoredKey> best;
    for (const StoredKey& stored : storedKeys)
        if (key.startsWith(stored.family) && (!best || stored.family.size() > best->family.size())) best = stored;
    return best ? std::optional<Whose>(best->whose) : std::nullopt;
}

// Every file under the test's home, with its bytes.
QHash<QString, QByteArray> everyFile() {
    QHash<QString, QByteArray> files;
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.size() < 8 * 1024 * 1024 && file.open(QIODevice::ReadOnly)) files.insert(file.fileName(), file.readAll());
    }
    return files;
}

ToolRunRecord run(const QString& subject) {
    ToolRunRecord record;
    record.id = QStringLiteral("0D7E3C9A-7D43-4E3B-9F0A-2B8D5D2B7A11");
    record.tool = QStringLiteral("whois");
    record.subject = subject;
    record.at = QDateTime::currentDateTimeUtc();
    return record;
}

}

// One computer, two people: what the first kept on it (drafts, picks, runs, names, faces, cookies)
// never reaches the second.
class TestAccountChange : public QObject {
    Q_OBJECT
    std::unique_ptr<AppWorld> world;
    std::unique_ptr<WindowController> window;

    // The chat screen of an account, let go when its account is (as the window does).
    AskView* openChat(AccountSession& account) {
        auto* view = new AskView(*window, account);
        connect(&world->context(), &AppContext::accountChanged, view, [view](AccountSession* now) {
            if (!now) view->deleteLater();
        });
        return view;
    }
    QString everythingStored() const {
        QString all;
        Preferences& preferences = world->context().preferences();
        for (const QString& key : preferences.keys(QString()))
            all += key + QLatin1Char('=') + QString::fromUtf8(preferences.data(key).value_or(QByteArray())) + QLatin1Char('\n');
        QFile file(preferences.filePath());
        if (file.open(QIODevice::ReadOnly)) all += QString::fromUtf8(file.readAll());
        return all;
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        world->service().on("GET", "/api/world/ask/thread",
                            FakeService::Response::json(R"({"stored":true,"messages":[],"cursor":0})"));
        window = std::make_unique<WindowController>(world->context(), world->screenParts());
    }
    void cleanup() {
        window.reset();
        world.reset();
    }

    void nothingOfAReachesB() {
        AccountSession* ada = world->signIn(QStringLiteral("ada@example.com"));
        QVERIFY(ada);
        Preferences& preferences = world->context().preferences();
        AskView* chat = openChat(*ada);
        chat->setDraft(marksOfA.at(0));
        ada->model().setMainBotID(marksOfA.at(1));
        preferences.setString(QStringLiteral("quorlith.businessNames.v1"), QStringLiteral("{\"biz-1\":\"Ada's Bakery\"}"));
        ada->toolRuns().store(run(marksOfA.at(3)));
        ada->modes().setPick(QStringLiteral("fast"), marksOfA.at(4));
        preferences.setData(FaceStore::preferenceKey, QByteArray(R"({"bot-of-ada":"f1"})"));
        world->context().faces().setCodes({{marksOfA.at(1), QStringLiteral("f1")}});
        preferences.setString(QStringLiteral("ql.mac.chat.bot"), marksOfA.at(1));
        preferences.setFlag(QStringLiteral("ql.profile.asked.v1"), true);
        // Kept while A is signed in (the draft's write waits for a pause in the typing).
        for (const QString& mark : marksOfA.mid(1)) QVERIFY2(everythingStored().contains(mark), qPrintable(mark));

        QVERIFY(world->signOut());
        AccountSession* bo = world->signIn(QStringLiteral("bo@example.com"));
        QVERIFY(bo);
        const std::unique_ptr<AskView> again(openChat(*bo));
        QVERIFY(again->draft().isEmpty());
        QCOMPARE(bo->model().mainBotID(), std::nullopt);
        QVERIFY(bo->toolRuns().storedRuns(QStringLiteral("whois")).isEmpty());
        QVERIFY(world->context().faces().codes().isEmpty());
        QVERIFY(!preferences.contains(QStringLiteral("ql.profile.asked.v1")));  // B is asked its own name
        const QString stored = everythingStored();
        for (const QString& mark : marksOfA) QVERIFY2(!stored.contains(mark), qPrintable(mark));
    }

    // Every key of the table filled with A's mark, and the first run's files: after A signs out, B reads
    // none of it, no file on this computer holds it, and every key the application wrote is in the
    // table.
    void everyKeyAndFileOfAIsGone() {
        const QString mark = QStringLiteral("mark-of-ada");
        AccountSession* ada = world->signIn(QStringLiteral("ada@example.com"));
        QVERIFY(ada);
        Preferences& preferences = world->context().preferences();
        for (const StoredKey& stored : storedKeys)
            if (stored.whose == Whose::account)
                preferences.setString(stored.family.endsWith(QLatin1Char('.')) ? stored.family + QStringLiteral("m1") : stored.family, mark);
        // What the first run keeps, written as it writes it.
        FirstRunStore& firstRun = world->context().firstRun();
        FirstRunArrival arrival;
        arrival.business = mark;
        arrival.pages = {{QStringLiteral("p1"), mark}};
        arrival.at = FirstRunArrival::referenceSeconds(QDateTime::currentDateTimeUtc());
        FirstRunStore::saveArrival(preferences, arrival);
        preferences.setFlag(FirstRunStore::laterKey, true);
        PendingSetup pending;
        pending.business = mark;
        pending.files = PendingSetup::writeFiles({{QUuid::createUuid(), QStringLiteral("menu.txt"), QStringLiteral("text/plain"),
                                                   mark.toUtf8(), false}},
                                                 firstRun.dataFolder());
        QVERIFY(pending.files);
        pending.save(preferences);
        firstRun.setBotName(mark);
        firstRun.setLink(QStringLiteral("https://") + mark + QStringLiteral(".example"));
        firstRun.saveDraft();
        firstRun.flushDraft();
        QVERIFY(FirstRunDraft::load(firstRun.dataFolder()));
        // The files kept beside: a snapshot of an answer, the orbit's positions, a computer's last frame.
        SnapshotCache& snapshots = world->context().snapshots();
        snapshots.write(QByteArray("{\"business\":\"") + mark.toUtf8() + "\"}", QStringLiteral("/api/world/state"), snapshots.generation());
        snapshots.writeNamed(QStringLiteral("orbit-positions-v2.json"), mark.toUtf8(), snapshots.generation());
        snapshots.waitForWrites();
        ada->frames().save(mark.toUtf8(), QStringLiteral("m1"), QStringLiteral("2026-03-01T09:30:15Z"));
        // The preferences' files are synced on their writers: read once those are done.
        const auto preferencesWritten = [this] {
            world->context().preferences().waitForWrites();
            world->context().standardPreferences().waitForWrites();
        };
        preferencesWritten();
        QHash<QString, QByteArray> files = everyFile();
        QVERIFY(std::any_of(files.cbegin(), files.cend(), [&](const QByteArray& bytes) { return bytes.contains(mark.toUtf8()); }));
        const auto everyKeyKnown = [this] {
            for (Preferences* store : {&world->context().preferences(), &world->context().standardPreferences()})
                for (const QString& key : store->keys(QString()))
                    if (!whose(key)) return key;
            return QString();
        };
        QCOMPARE(everyKeyKnown(), QString());

        QVERIFY(world->signOut());
        AccountSession* bo = world->signIn(QStringLiteral("bo@example.com"));
        QVERIFY(bo);
        QCOMPARE(FirstRunStore::loadRecentArrival(preferences, QDateTime::currentDateTimeUtc()), std::nullopt);
        QVERIFY(!preferences.flag(FirstRunStore::laterKey).value_or(false));
        QCOMPARE(PendingSetup::load(preferences), std::nullopt);
        QCOMPARE(FirstRunDraft::load(firstRun.dataFolder()), std::nullopt);
        QVERIFY(firstRun.botName() != mark);
        QVERIFY(firstRun.link().isEmpty());
        QVERIFY(firstRun.files().isEmpty());
        preferencesWritten();
        files = everyFile();
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY2(!it.value().contains(mark.toUtf8()), qPrintable(it.key()));
        QCOMPARE(everyKeyKnown(), QString());
    }

    // A business switch keeps each business's drafts and main bot under its own key, and drops the
    // tool runs of the one left.
    void businessesKeepTheirOwn() {
        AccountSession* first = world->signIn();
        QVERIFY(first);
        {
            ChatDrafts drafts(*first);
            drafts.store(QStringLiteral("main:main"), QStringLiteral("for the first business"));
        }
        first->model().setMainBotID(QStringLiteral("main-of-first"));
        first->toolRuns().store(run(QStringLiteral("first's subject")));

        AccountSession* second = world->switchBusiness(QStringLiteral("biz-2"));
        QVERIFY(second);
        QVERIFY(ChatDrafts(*second).all().isEmpty());
        QCOMPARE(second->model().mainBotID(), std::nullopt);
        QVERIFY(second->toolRuns().storedRuns(QStringLiteral("whois")).isEmpty());
        second->model().setMainBotID(QStringLiteral("main-of-second"));

        AccountSession* back = world->switchBusiness(std::nullopt);
        QVERIFY(back);
        QCOMPARE(ChatDrafts(*back).text(QStringLiteral("main:main")), QStringLiteral("for the first business"));
        QCOMPARE(back->model().mainBotID(), std::optional<QString>(QStringLiteral("main-of-first")));
    }

    // The service's cookies are sent within the session that got them and gone with it; no other host
    // may set one.
    void cookiesGoWithTheSession() {
        FakeService& service = world->service();
        service.on("GET", "/api/world/ping",
                   FakeService::Response{200, "{}", "application/json", {{"Set-Cookie", "sid=ada-session; Path=/"}}});
        AccountSession* ada = world->signIn();
        QVERIFY(ada);
        QVERIFY(await(API(ada->api()).requestData(QStringLiteral("GET"), QStringLiteral("/api/world/ping"), 5)).ok());
        QVERIFY(await(API(ada->api()).requestData(QStringLiteral("GET"), QStringLiteral("/api/world/ping"), 5)).ok());
        QList<FakeService::Request> pings = service.requests("GET", "/api/world/ping");
        QCOMPARE(pings.size(), 2);
        QCOMPARE(pings.at(1).header(QStringLiteral("cookie")), QStringLiteral("sid=ada-session"));

        auto* jar = dynamic_cast<AccountSessionCookies*>(world->context().network().cookieJar());
        QVERIFY(jar);
        QVERIFY(!jar->setCookiesFromUrl({QNetworkCookie("track", "1")}, QUrl(QStringLiteral("https://images.example/a.png"))));
        QVERIFY(jar->cookiesForUrl(QUrl(QStringLiteral("https://images.example/a.png"))).isEmpty());

        QVERIFY(world->signOut());
        auto* after = dynamic_cast<AccountSessionCookies*>(world->context().network().cookieJar());
        QVERIFY(after);
        QVERIFY(after->cookiesForUrl(service.base().resolved(QUrl(QStringLiteral("/api/world/ping")))).isEmpty());
        AccountSession* bo = world->signIn(QStringLiteral("bo@example.com"));
        QVERIFY(bo);
        service.on("GET", "/api/world/ping", FakeService::Response::json("{}"));
        QVERIFY(await(API(bo->api()).requestData(QStringLiteral("GET"), QStringLiteral("/api/world/ping"), 5)).ok());
        pings = service.requests("GET", "/api/world/ping");
        QCOMPARE(pings.size(), 3);
        QVERIFY(!pings.at(2).hasHeader(QStringLiteral("cookie")));
    }
};

QL_TEST(TestAccountChange)

#include "tst_AccountChange.moc"
