// The first-run service's requests and how their failures are worded, and the homepage read over
// local pages (a missing page, a long title, entities, icons, Latin-1 and the 400 KB cut).

#include "Quorlith/Stores/FirstRun/FirstRunService.h"
#include "tests/support/Await.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

// Runs LiveFirstRunService against a fake HTTP server and checks what the app gets back from the
// signed-in read, the public research call, the identity save, the ping and the homepage read. In
// the tests that need an answer, the route is first registered on the server, the service call is
// awaited, and then the outcome and, where it matters, the recorded request are compared. Failures
// of the first two reads surface as FirstRunError values, while the homepage read reports success
// with an empty result when it has no page to give. A status of 0 in the data tables means no
// server at all: the service is rebuilt on a closed port.
Q_DECLARE_METATYPE(FirstRunError)

namespace {

// Member order matters. base is initialised from server, so it has to come after it, and service
// comes last so that it is destroyed first, while the network and the tokens it was given pointers
// to are still alive.
struct Rig {
    FakeService server;
    TestNet net;
    FixedTokens tokens;
    QUrl base = server.base();
    std::unique_ptr<LiveFirstRunService> service;
    Rig() { remake(base); }
    // Builds a fresh service against the given address, replacing the one before it. A limitMs of
    // 0 keeps the service's own time limits; a positive value sets the research and homepage
    // limits together. Callers may pass base itself, as the constructor does, since assigning it
    // to itself changes nothing.
    void remake(const QUrl& at, int limitMs = 0) {
        base = at;
        LiveFirstRunService::Links links;
        links.network = &net.network;
        links.base = at;
        if (limitMs > 0) links.researchMs = links.homepageMs = limitMs;
        const API api = net.api(at, &tokens);
        // The lambda holds its own copy of the API, so it stays valid after this function returns.
        // That API still refers to the rig's tokens, which therefore have to outlive the service.
        links.api = [api]() { return std::optional<API>(api); };
        service = std::make_unique<LiveFirstRunService>(std::move(links));
    }
    // An address on this machine at the port closedPort gives, used to make a connection fail
    // without leaving the loopback interface.
    QUrl closed() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort())); }
};

// The one question the read tests send. researchGoesBare looks for this website in the request
// body, so changing it here means changing it there.
FirstRunAsk ask() { return FirstRunAsk{QStringLiteral("Harbor"), QStringLiteral("https://harbor.com"), std::nullopt, std::nullopt}; }

// The callers compare the optional itself, so an outcome without a FirstRunError fails the
// comparison instead of reading an empty value.
std::optional<FirstRunError> errorOf(const Outcome<FirstRunAnswer>& outcome) { return outcome.errorAs<FirstRunError>(); }

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table
// for the slot it is named after. Because a class with Q_OBJECT is declared in a .cpp file here,
// the .moc include at the end has to stay.
class TestFirstRunService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signedInReadFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<FirstRunError>("error");
        // 422 is the one status in this table that means the business could not be read; 404 and
        // 500 both give the general server error, and 429 keeps that kind but with its own
        // wording.
        QTest::newRow("422") << 422 << FirstRunError(FirstRunError::Kind::unreachable);
        QTest::newRow("429") << 429 << FirstRunError::server(QStringLiteral("Too many reads right now. Try again in a minute."));
        QTest::newRow("500") << 500 << FirstRunError::server();
        QTest::newRow("404") << 404 << FirstRunError::server();
        QTest::newRow("offline") << 0 << FirstRunError(FirstRunError::Kind::offline);
    }
    void signedInReadFailures() {
        QFETCH(int, status);
        QFETCH(FirstRunError, error);
        Rig rig;
        // With status 0 no route is registered: the service is moved to a closed port, so the
        // connection itself fails and the error has to be offline.
        if (status == 0) rig.remake(rig.closed());
        else rig.server.on(QStringLiteral("POST"), LiveFirstRunService::quickStartPath, FakeService::Response::json("{}", status));
        QCOMPARE(errorOf(await(rig.service->read(ask()))), std::optional<FirstRunError>(error));
        // A timeout is no sign of the network being gone.
        QCOMPARE(LiveFirstRunService::mapQuickStartError(APIError::timeout()), FirstRunError::server());
    }

    void publicResearch_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<FirstRunError>("error");
        // The wording differs from the signed-in 429: it speaks of the network, because this call
        // carries no account that could be counted.
        QTest::newRow("429") << 429 << QByteArray("{}")
                             << FirstRunError::server(QStringLiteral("Too many reads from this network right now. Try again in a few minutes."));
        QTest::newRow("503") << 503 << QByteArray("{}") << FirstRunError::server();
        // A 200 is not enough. The body parses as JSON but is an array rather than an object, and
        // that has to end as a server error, not as an empty answer.
        QTest::newRow("not an answer") << 200 << QByteArray("[]") << FirstRunError::server();
        QTest::newRow("offline") << 0 << QByteArray() << FirstRunError(FirstRunError::Kind::offline);
    }
    void publicResearch() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(FirstRunError, error);
        Rig rig;
        if (status == 0) rig.remake(rig.closed());
        else rig.server.on(QStringLiteral("POST"), LiveFirstRunService::researchPath, FakeService::Response::json(body, status));
        // Declared outside the call so that it lives until the awaited outcome is in; a temporary
        // would be gone while the request still ran.
        QObject cancel;
        QCOMPARE(errorOf(await(rig.service->research(ask(), &cancel))), std::optional<FirstRunError>(error));
    }

    // The rig does give its service an API with tokens, so the absent headers show that the public
    // call leaves them out, not that there was nothing to send.
    void researchGoesBare() {
        Rig rig;
        rig.server.on(QStringLiteral("POST"), LiveFirstRunService::researchPath, FakeService::Response::json(R"({"business":"B"})"));
        QObject cancel;
        const auto outcome = await(rig.service->research(ask(), &cancel));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->business, std::optional<QString>(QStringLiteral("B")));
        const FakeService::Request sent = rig.server.requests().last();
        QVERIFY(!sent.hasHeader(QStringLiteral("Authorization")));
        QVERIFY(!sent.hasHeader(QStringLiteral("x-quorlith-business")));
        QCOMPARE(sent.header(QStringLiteral("Accept")), QStringLiteral("application/json"));
        QCOMPARE(Json::parse(sent.body).toObject().value(QStringLiteral("website")).toString(), QStringLiteral("https://harbor.com"));
    }

    // The public read follows a move within the service's origin and no other.
    void researchFollowsItsOwnOrigin_data() {
        QTest::addColumn<bool>("sameOrigin");
        QTest::newRow("same origin") << true;
        QTest::newRow("another origin") << false;
    }
    void researchFollowsItsOwnOrigin() {
        QFETCH(bool, sameOrigin);
        Rig rig;
        const QString moved = QStringLiteral("/api/public/research/v2");
        // 127.0.0.1 and localhost are the same server but not the same origin.
        QUrl target = rig.server.base().resolved(QUrl(moved));
        if (!sameOrigin) target.setHost(QStringLiteral("localhost"));
        // A 307 keeps the method and the body, which is why the moved path is registered for POST
        // as well.
        FakeService::Response redirect = FakeService::Response::empty(307);
        redirect.headers.append({QByteArrayLiteral("Location"), target.toString().toUtf8()});
        rig.server.on(QStringLiteral("POST"), LiveFirstRunService::researchPath, redirect);
        rig.server.on(QStringLiteral("POST"), moved, FakeService::Response::json(R"({"business":"B"})"));
        QObject cancel;
        const auto outcome = await(rig.service->research(ask(), &cancel));
        QCOMPARE(outcome.ok(), sameOrigin);
        // Counting arrivals shows that the second request was never sent to the other origin.
        // Checking the outcome alone would also pass if it had been sent and its answer thrown
        // away.
        QCOMPARE(rig.server.count(QStringLiteral("POST"), moved), sameOrigin ? 1 : 0);
        if (sameOrigin) QCOMPARE(outcome.value->business, std::optional<QString>(QStringLiteral("B")));
        else QCOMPARE(errorOf(outcome), std::optional<FirstRunError>(FirstRunError::server()));
    }

    // The public read and the homepage read end when their whole time is up, though bytes keep coming
    // well within any quiet spell; the public read says so as a timeout, not as being offline.
    void readsEndAtTheirWholeLimit_data() {
        QTest::addColumn<bool>("homepage");
        QTest::addColumn<bool>("silent");
        QTest::newRow("public read, trickling") << false << false;
        QTest::newRow("public read, no answer at all") << false << true;
        QTest::newRow("homepage, trickling") << true << false;
    }
    void readsEndAtTheirWholeLimit() {
        QFETCH(bool, homepage);
        QFETCH(bool, silent);
        // Long enough for ten trickles of 60 ms. A timeout that restarts with every byte would
        // never fire here, so only a limit on the whole read can end it.
        constexpr int limitMs = 600;
        Rig rig;
        rig.remake(rig.base, limitMs);
        const QString method = homepage ? QStringLiteral("GET") : QStringLiteral("POST");
        const QString path = homepage ? QStringLiteral("/site/home") : LiveFirstRunService::researchPath;
        std::shared_ptr<FakeService::Stream> feed;
        if (silent) {
            rig.server.on(method, path, FakeService::Response::json("{}").held(FakeService::hold()));  // never answered
        } else {
            // Both openings look promising but stay unfinished. The homepage even gets a complete
            // title, yet a read cut off by the limit is expected to give nothing rather than the
            // part that arrived.
            feed = rig.server.stream(method, path, 200, homepage ? "text/html" : "application/json");
            feed->push(homepage ? "<title>Slow</title>" : "{\"business\":");
        }
        QTimer trickle;
        trickle.setInterval(limitMs / 10);
        // The lambda shares ownership of the feed; in the silent row there is none, so each tick
        // does nothing.
        QObject::connect(&trickle, &QTimer::timeout, &trickle, [feed] {
            if (feed) feed->push(" ");
        });
        trickle.start();
        QObject cancel;
        QElapsedTimer clock;
        clock.start();
        if (homepage) {
            const auto outcome = await(rig.service->readHomepage(QUrl(rig.base.toString() + path), &cancel), QLTest::waitMs);
            // The wait has a limit of its own, so a read that never ends fails here instead of
            // hanging the run.
            QVERIFY(outcome.finished);
            // The same lapse shows differently in the two reads: the homepage succeeds with an
            // empty value, while research below fails with the error a timeout maps to.
            QVERIFY(outcome.ok() && !*outcome.value);
        } else {
            const auto outcome = await(rig.service->research(ask(), &cancel), QLTest::waitMs);
            QVERIFY(outcome.finished);
            QCOMPARE(errorOf(outcome), std::optional<FirstRunError>(LiveFirstRunService::mapQuickStartError(APIError::timeout())));
        }
        // Guards against a read that ended early for some other reason. The 50 ms allow for timer
        // inaccuracy, so anything from 550 ms on passes.
        QVERIFY2(clock.elapsed() >= limitMs - 50, qPrintable(QString::number(clock.elapsed())));
        if (feed) QVERIFY(feed->opened());
    }

    void identitySave() {
        Rig rig;
        rig.server.on(QStringLiteral("PUT"), LiveFirstRunService::identityPath, FakeService::Response::empty(204));
        QCOMPARE(await(rig.service->saveIdentity(QString(), QStringLiteral("blue"), QStringLiteral("cat"))).value, std::optional<bool>(true));
        const QJsonObject pick = Json::parse(rig.server.requests().last().body).toObject();
        // An empty name is left out of the body altogether instead of being sent as an empty
        // string. The expected keys are in alphabetical order because QJsonObject returns them
        // sorted.
        QCOMPARE(pick.keys(), QStringList({QStringLiteral("color"), QStringLiteral("key"), QStringLiteral("shape")}));
        QCOMPARE(await(rig.service->saveIdentity(QStringLiteral("  "), QStringLiteral("blue"), QStringLiteral("cat"))).value, std::optional<bool>(true));
        // Only a truly empty name is left out. Two spaces go out as they are, so any trimming has
        // to happen before this call.
        QCOMPARE(Json::parse(rig.server.requests().last().body).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("  "));
        rig.server.on(QStringLiteral("PUT"), LiveFirstRunService::identityPath, FakeService::Response::json("{}", 500));
        // A refused save is a value of false, not an error, so callers have to look at the value
        // and not just at whether the call succeeded.
        QCOMPARE(await(rig.service->saveIdentity(QStringLiteral("Wren"), QStringLiteral("blue"), QStringLiteral("cat"))).value, std::optional<bool>(false));
    }

    void pingIsSentOnceOnARefusal() {
        Rig rig;
        rig.server.on(QStringLiteral("GET"), LiveFirstRunService::quickStartPath, FakeService::Response::json("{}", 404));
        QVERIFY(!await(rig.service->pingQuickStart()).ok());
        // Checked before the route is changed, so the count covers the 404 alone: one request,
        // with no second try.
        QCOMPARE(rig.server.count(QStringLiteral("GET"), LiveFirstRunService::quickStartPath), 1);
        rig.server.on(QStringLiteral("GET"), LiveFirstRunService::quickStartPath, FakeService::Response::json(R"({"quickStart":{"business":"B"}})"));
        QVERIFY(!await(rig.service->pingQuickStart()).ok());  // an answer that does not decode fails
    }

    void homepage_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("about");
        QTest::addColumn<QString>("icon");
        // The icon expected whenever a page was read but offers no usable icon link. The 404 row
        // expects none, since nothing is read from that page.
        const QString root = QStringLiteral("/apple-touch-icon.png");
        // A title of "-" is a marker for the test below: no result at all, even though this error
        // page has a title in it.
        QTest::newRow("404") << 404 << QByteArray("<title>Gone</title>") << "-" << "" << "";
        // Covers several rules at once: tag names match in any case, single quotes work, and
        // entities are decoded twice, so &amp;quot; becomes &quot; and then a plain quote mark.
        // The spaces around the name are kept.
        QTest::newRow("site name beats the title")
            << 200 << QByteArray("<TITLE>\n Home \n</TITLE><meta property='og:site_name' content=' Harbor &amp;quot; '>")
            << " Harbor \" " << "" << root;
        // One character over the limit drops the title entirely; it is not shortened to 200.
        QTest::newRow("201 characters") << 200 << QByteArray("<title>" + QByteArray(201, 'a') + "</title>") << "" << "" << root;
        QTest::newRow("description after content") << 200 << QByteArray("<meta content=\"Fresh beans\" NAME=\"description\">")
                                                   << "" << "Fresh beans" << root;
        // The og description wins although it comes last. Its apostrophe also shows that a value
        // in double quotes does not end at a single one.
        QTest::newRow("og description first") << 200
                                              << QByteArray("<meta name=description content=x><meta name='description' content='plain'>"
                                                            "<meta property='og:description' content=\"It's ours\">")
                                              << "" << "It's ours" << root;
        QTest::newRow("name before content wins wherever it stands")
            << 200 << QByteArray("<meta content='later' name='description'><meta name='description' content='first'>") << "" << "first" << root;
        QTest::newRow("a later title when the first is too long")
            << 200 << QByteArray("<title>" + QByteArray(201, 'a') + "</title><svg><title>Logo</title></svg>") << "Logo" << "" << root;
        QTest::newRow("href before rel is no icon link") << 200 << QByteArray("<link href='i.png' rel='icon'>") << "" << "" << root;
        // Resolved against the page's own address: /site/home gives /site/ as the folder, hence
        // /site/img/i.png.
        QTest::newRow("relative icon") << 200 << QByteArray("<link rel=\"icon\" href=\"img/i.png\">") << "" << "" << "/site/img/i.png";
        QTest::newRow("data icon is never fetched") << 200 << QByteArray("<link rel='apple-touch-icon' href='data:image/png;base64,AA'>")
                                                   << "" << "" << root;
        // The rel value has to match as a whole, so "shortcut icon" does not count as "icon" and
        // the default path is used.
        QTest::newRow("two-word rel") << 200 << QByteArray("<link rel=\"shortcut icon\" href=\"i.png\">") << "" << "" << root;
        // The lone byte E9 before "<" is not valid UTF-8, so the page has to be read as Latin-1 to
        // give the é. In the literal, the "<" also ends the hex escape; a digit or a letter from a
        // to f there would be taken into it.
        QTest::newRow("latin1") << 200 << QByteArray("<title>Caf\xE9</title>") << QString::fromUtf8("Café") << "" << root;
        // Pages made to be slow to search: every tag opened and none closed until the end, and a run of
        // "<" that opens no tag. Each is read once, whatever its shape.
        QByteArray unclosed;
        // Eleven bytes 30,000 times make 330,000, which leaves the real description in front of
        // the 400 KB cut. Many more repeats would push it past the cut and change what the row
        // tests.
        for (int i = 0; i < 30000; ++i) unclosed += "<meta name=";
        unclosed += "<meta name='description' content='late'>";
        QTest::newRow("crafted: one tag of thirty thousand") << 200 << unclosed << "" << "late" << root;
        QTest::newRow("crafted: a run of <") << 200 << QByteArray(QByteArray(300000, '<') + "<title>Late</title>") << "Late" << "" << root;
        // The title sits in front and survives; the description starts after 400,018 bytes and is
        // lost. A page that is too long is thus read in part, not refused.
        QTest::newRow("400 KB cut") << 200
                                    << QByteArray("<title>Big</title>" + QByteArray(400000, ' ') + "<meta name='description' content='late'>")
                                    << "Big" << "" << root;
    }
    void homepage() {
        QFETCH(int, status);
        QFETCH(QByteArray, page);
        QFETCH(QString, title);
        QFETCH(QString, about);
        QFETCH(QString, icon);
        Rig rig;
        rig.server.on(QStringLiteral("GET"), QStringLiteral("/site/home"), FakeService::Response{status, page, "text/html"});
        QObject cancel;
        const auto outcome = await(rig.service->readHomepage(QUrl(rig.base.toString() + QStringLiteral("/site/home")), &cancel));
        // Holds for the 404 row too: the outer outcome succeeds and the inner optional says
        // whether there was a page to read.
        QVERIFY(outcome.ok());
        const std::optional<HomepageRead::Result> head = *outcome.value;
        QCOMPARE(rig.server.requests().last().header(QStringLiteral("User-Agent")), QStringLiteral("Mozilla/5.0 (iPhone) quorlith"));
        if (title == QLatin1String("-")) {
            QVERIFY(!head);
            return;
        }
        QVERIFY(head);
        // value_or makes a missing field and an empty one look the same, so an empty string in the
        // table does not tell which of the two the service returned.
        QCOMPARE(head->title.value_or(QString()), title);
        QCOMPARE(head->about.value_or(QString()), about);
        // Only the path is compared, as the host and port belong to whichever server the rig
        // started.
        QCOMPARE(head->icon ? head->icon->path() : QString(), icon);
    }

    // An address that is not a web one gives the same quiet empty result as a missing page, so
    // callers need no separate error case for it.
    void homepageOnlyOverTheWeb() {
        Rig rig;
        QObject cancel;
        const auto outcome = await(rig.service->readHomepage(QUrl(QStringLiteral("file:///etc/hostname")), &cancel));
        QVERIFY(outcome.ok() && !*outcome.value);
    }
};

QL_TEST(TestFirstRunService)
#include "tst_FirstRunService.moc"
