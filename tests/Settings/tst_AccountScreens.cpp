// The account page and the deletion flow over a signed-in account and the fake service: the facts,
// the pending deletion, "Keep my account", the copy of the data and the deletion itself.

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Settings/AccountView.h"
#include "Quorlith/Settings/DeleteAccountFlow.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/Account/AccountStore.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

namespace {
using Response = FakeService::Response;
const QString GET = QStringLiteral("GET");
const QString POST = QStringLiteral("POST");
const QString deletion = AccountStore::deletionPath;
QJsonObject body(const FakeService::Request& request) { return Json::parse(request.body).toObject(); }
QString text(QWidget& root, const char* name) { return root.findChild<QLText*>(QString::fromLatin1(name))->text(); }
// The busy spinner stands after the capsule's words (once the capsule has been drawn).
bool spinnerFollowsTheWords(const QLCapsuleButton& capsule) {
    const qreal words = QFontMetricsF(capsule.font()).horizontalAdvance(capsule.text());
    const QRect spinner = capsule.spinnerGeometry();
    // The label (words, 8, spinner) is centred: its words end half of what follows them left of the middle.
    const qreal wordsEnd = (capsule.width() + words - spinner.width() - 8) / 2;
    return !spinner.isEmpty() && spinner.left() >= wordsEnd - 1;
}
}  // namespace

class TestAccountScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageStatesAndKeep() {
        AppWorld world;
        world.signIn(QStringLiteral("ada@example.com"));
        world.service().on(GET, deletion, Response::json(R"({"name":"Harbor","deletable":true,"scheduled":{"dueAt":"not a date"}})"));
        AccountView view(world.account()->api(), world.context().session());
        QCOMPARE(text(view, "account.workspace"), QStringLiteral("Loading"));
        QCOMPARE(text(view, "account.email"), QStringLiteral("ada@example.com"));
        view.show();
        QVERIFY(waitUntil([&] { return view.store().state().has_value(); }));
        QCOMPARE(text(view, "account.workspace"), QStringLiteral("Harbor"));
        QVERIFY(view.findChild<QWidget*>(QStringLiteral("account.card"))->isVisible());
        // The blocks stand 16 in from the page's edges (no margin of the style's besides), and the
        // column is at most 640 wide with that inset, centred in the page.
        {
            auto* facts = view.findChild<QWidget*>(QStringLiteral("account.facts"));
            const QSize before = view.size();
            for (const int width : {500, 1000}) {
                view.resize(width, 700);
                QTRY_VERIFY([&] {
                    const int page = facts->parentWidget()->parentWidget()->width();
                    const QPoint at = facts->mapTo(facts->parentWidget()->parentWidget(), QPoint(0, 0));
                    return at.y() == 16 && qAbs(at.x() - (std::max(0, page - 640) / 2 + 16)) <= 1 &&
                           facts->width() == std::min(page, 640) - 32;
                }());
            }
            view.resize(before);
        }
        QCOMPARE(text(view, "account.card.words"),
                 QStringLiteral("This workspace and everything in it will be deleted on the due day. Until then it keeps working and you can stop it."));
        // The page's paper and the card's hairline follow a change of appearance made while it is open.
        {
            auto* card = view.findChild<QWidget*>(QStringLiteral("account.card"));
            const auto shade = [&](QPoint at) { return qGray(view.grab().toImage().pixel(at)); };
            const QPoint edge = card->mapTo(&view, QPoint(0, card->height() / 2));
            QCOMPARE(shade(QPoint(2, view.height() - 3)), 255);
            world.kit().desktop().setDarkOverride(true);
            QCOMPARE(shade(QPoint(2, view.height() - 3)), 0);
            QVERIFY(shade(edge) > 10);
            world.kit().desktop().setDarkOverride(false);
        }
        // Keep: DELETE, then a reload; the card gives way to the delete row.
        const auto keeping = FakeService::hold();
        world.service().on(QStringLiteral("DELETE"), deletion, Response::empty(204).held(keeping));
        world.service().on(GET, deletion, Response::json(R"({"name":"Harbor","deletable":false})"));
        auto* keep = view.findChild<QLCapsuleButton*>(QStringLiteral("account.keep"));
        QCOMPARE(keep->look(), QLCapsuleButton::Look::glass);
        keep->click();
        QVERIFY(waitUntil([&] { return keeping->waiting() == 1; }));
        // While it is sent the button takes no second press, its spinner after the words.
        QVERIFY(!keep->isEnabled() && keep->busy());
        (void)keep->grab();
        QVERIFY(spinnerFollowsTheWords(*keep));
        keeping->release();
        QVERIFY(waitUntil([&] { return !view.store().cancelling(); }));
        QCOMPARE(world.service().count(QStringLiteral("DELETE"), deletion), 1);
        QVERIFY(!view.store().cancelling());
        QTRY_VERIFY(view.findChild<QWidget*>(QStringLiteral("account.delete"))->isVisible());
        QVERIFY(!view.findChild<QWidget*>(QStringLiteral("account.delete"))->isEnabled());
        QVERIFY(view.findChild<QWidget*>(QStringLiteral("account.never"))->isVisible());
        // A failed load keeps the state and shows the failure.
        world.service().on(GET, deletion, Response::json(R"({"error":"The deletion service is resting."})", 503));
        QVERIFY(await(view.store().load()).ok());
        QCOMPARE(text(view, "account.workspace"), QStringLiteral("Harbor"));
        QCOMPARE(text(view, "account.problem"), QStringLiteral("The deletion service is resting."));
    }

    void exportIsPrivateAndNamedByTheUtcDay() {
        QCOMPARE(AccountStore::exportFileName(QDateTime(QDate(2026, 3, 1), QTime(0, 30), Qt::OffsetFromUTC, 3600)),
                 QStringLiteral("quorlith-export-2026-02-28.json"));
        AppWorld world;
        world.signIn();
        const QByteArray bytes("not even JSON \x01\x02", 16);
        Response answer = Response::json(bytes);
        answer.contentType = "application/octet-stream";
        world.service().on(POST, AccountStore::exportPath, answer);
        const Outcome<QString> made = await(AccountStore::exportDataCopy(world.account()->api()));
        QVERIFY2(made.ok(), qPrintable(made.errorText()));
        QFile file(*made.value);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), QFileDevice::Permissions());
        QCOMPARE(QFileInfo(*made.value).fileName(), AccountStore::exportFileName(QDateTime::currentDateTimeUtc()));
        QVERIFY(made.value->startsWith(*PrivateFolder::lastingFolder(QStringLiteral("export")) + QLatin1Char('/')));
        const QString request = world.service().requests(POST, AccountStore::exportPath).first().path;
        QCOMPARE(request, QStringLiteral("/api/world/export?format=json"));
    }

    void deletionFlow() {
        AppWorld world;
        world.signIn();
        world.service().on(POST, AccountStore::exportPath, Response::json("{}"));
        // An answer that says `ok: false` is no deletion, even with a date; one that says nothing of it is.
        world.service().onSequence(POST, deletion,
                                   {Response::json(R"({"error":"Type the name as it is shown."})", 409),
                                    Response::json(R"({"ok":false,"scheduled":{"dueAt":"2026-07-01T12:00:00Z"}})"),
                                    Response::json(R"({"scheduled":{"dueAt":"2026-07-01T12:00:00Z"}})")});
        int closed = 0;
        auto* flow = new DeleteAccountFlow(world.account()->api(), world.context().session(), QStringLiteral("Caf\u00E9 Harbor"), 7, [&] { ++closed; });
        flow->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<DeleteAccountFlow> guard(flow);
        flow->show();
        flow->makeCopy();
        QVERIFY(waitUntil([&] { return flow->exportPath().has_value(); }));
        const QString copy = *flow->exportPath();
        QVERIFY(QFile::exists(copy));
        // Where it lasts past a logout (not the runtime folder), in a folder only this user reads.
        QVERIFY(copy.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quorlith/export/")));
        QVERIFY(!copy.startsWith(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)));
        QCOMPARE(QFileInfo(QFileInfo(copy).absolutePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), QFile::Permissions());
        flow->goOn();
        QCOMPARE(flow->step(), 2);
        flow->setTyped(QStringLiteral(" cafe\u0301 harbor\t"));
        QVERIFY(flow->nameMatches());

        flow->deleteWorkspace();
        QVERIFY(flow->working());
        // The prominent red capsule, its spinner turning while the request runs, and no second press.
        auto* capsule = flow->findChild<QLCapsuleButton*>(QStringLiteral("account.delete.confirm"));
        QVERIFY(capsule && capsule->busy() && !capsule->isEnabled());
        QCOMPARE(capsule->look(), QLCapsuleButton::Look::ink);
        (void)capsule->grab();
        QVERIFY(spinnerFollowsTheWords(*capsule));
        QVERIFY(waitUntil([&] { return !flow->working(); }));
        QCOMPARE(flow->problem(), std::optional<QString>(QStringLiteral("Type the name as it is shown.")));
        QCOMPARE(body(world.service().requests(POST, deletion).first()), (QJsonObject{{"confirm", QStringLiteral("cafe\u0301 harbor")}, {"export", "done"}}));
        QVERIFY(guard && flow->isVisible());
        QCOMPARE(closed, 0);
        flow->deleteWorkspace();
        QVERIFY(waitUntil([&] { return !flow->working(); }));
        QCOMPARE(flow->problem(), std::optional<QString>(QStringLiteral("Nothing was deleted. Try again.")));
        QCOMPARE(flow->step(), 2);
        QVERIFY(world.account() != nullptr);
        // Success, with a copy made: no step after the second; the flow closes at once and the
        // session signs out naming the day. The copy stays where it was saved.
        flow->deleteWorkspace();
        QVERIFY(waitUntil([&] { return !guard; }));
        QCOMPARE(body(world.service().requests(POST, deletion).last()), (QJsonObject{{"confirm", QStringLiteral("cafe\u0301 harbor")}, {"export", "done"}}));
        const QString day = *dueDayText(QStringLiteral("2026-07-01T12:00:00Z"));
        QCOMPARE(closed, 1);
        QVERIFY(QFile::exists(copy));
        QVERIFY(waitUntil([&] { return world.context().session().message().has_value(); }));
        QCOMPARE(world.context().session().message(),
                 std::optional<QString>(QStringLiteral("Your account will be deleted on ") + day + QStringLiteral(". Sign in before then to stop it.")));
        QVERIFY(waitUntil([&] { return world.account() == nullptr; }));
    }

    // "Delete my account" while a copy is being made does not wait for it: the request says "skipped".
    // "Cancel" closes the flow while the request runs; the request goes on and, once the deletion is
    // scheduled, the session signs out. The copy that finishes after the flow closed stays.
    void deletionWhileCopyingAndCancelled() {
        AppWorld world;
        world.signIn();
        const auto copying = world.service().gate();
        world.service().on(POST, AccountStore::exportPath, [copying](const FakeService::Request&) {
            copying->wait();
            return Response::json(R"({"kept":true})");
        });
        const auto deleting = world.service().gate();
        world.service().on(POST, deletion, [deleting](const FakeService::Request&) {
            deleting->wait();
            return Response::json(R"({"scheduled":{"dueAt":"2026-07-01T12:00:00Z"}})");
        });
        int closed = 0;
        auto* flow = new DeleteAccountFlow(world.account()->api(), world.context().session(), QStringLiteral("Harbor"), 7, [&] { ++closed; });
        flow->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<DeleteAccountFlow> guard(flow);
        flow->show();
        flow->makeCopy();
        QVERIFY(flow->exporting());
        // While the copy is made its button takes no second press, its spinner after the words.
        auto* copy = flow->findChild<QLCapsuleButton*>(QStringLiteral("account.delete.export"));
        QVERIFY(copy->busy() && !copy->isEnabled());
        (void)copy->grab();
        QVERIFY(spinnerFollowsTheWords(*copy));
        flow->goOn();
        flow->setTyped(QStringLiteral("harbor"));
        auto* confirm = flow->findChild<QAbstractButton*>("account.delete.confirm");
        QVERIFY(confirm->isEnabled());
        flow->deleteWorkspace();
        QVERIFY(flow->working());
        QVERIFY(waitUntil([&] { return world.service().count(POST, deletion) == 1; }));
        QCOMPARE(body(world.service().requests(POST, deletion).first()), (QJsonObject{{"confirm", "harbor"}, {"export", "skipped"}}));

        // Escape does not close the flow while the request runs; "Cancel" does.
        QTest::keyClick(flow, Qt::Key_Escape);
        QVERIFY(guard && flow->isVisible());
        auto* cancel = flow->findChild<QAbstractButton*>("account.delete.cancel");
        QVERIFY(cancel->isEnabled());
        cancel->click();
        QVERIFY(waitUntil([&] { return !guard; }));
        QCOMPARE(closed, 1);

        copying->open();
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quorlith/export");
        QVERIFY(waitUntil([&] { return !QDir(folder).entryList(QDir::Files).isEmpty(); }));
        deleting->open();
        QVERIFY(waitUntil([&] { return world.account() == nullptr; }));
        QCOMPARE(world.context().session().message(),
                 std::optional<QString>(QStringLiteral("Your account will be deleted on ") + *dueDayText(QStringLiteral("2026-07-01T12:00:00Z")) +
                                        QStringLiteral(". Sign in before then to stop it.")));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
    }
};

QL_TEST(TestAccountScreens)
#include "tst_AccountScreens.moc"
#include <QStandardPaths>
