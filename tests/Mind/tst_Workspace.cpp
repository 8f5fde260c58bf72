// The workspace document: section titles, the cards and the export text, the page against a local
// service, and the section editor's save (taken at once, held for approval, failed).

#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/UnsavedTextGuard.h"
#include "Quorlith/Mind/BusinessView.h"
#include "Quorlith/Mind/WorkspaceSectionEditor.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Wire/WorkspaceDoc.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QAbstractButton>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// Builds a section without going through JSON. Only four fields are set, so the limit and the
// count keep the struct's own defaults. A text of std::nullopt (nothing stored) is not the same
// input as a blank one, and the tests below pass both.
WorkspaceDoc::Section section(const QString& key, std::optional<QString> text, bool generated = false,
                              std::optional<QString> updatedAt = std::nullopt) {
    WorkspaceDoc::Section s;
    s.key = key;
    s.text = std::move(text);
    s.generated = generated;
    s.updatedAt = std::move(updatedAt);
    return s;
}

// The two counts sit on either side of the 80 % mark: 1,600 of 2,000 is exactly 80 %, 1,601 is
// just over it. The other sections carry no limit or count. Inside the raw string the \n stays a
// backslash and an n, so it is the JSON parser that turns the text of "voice" into blank space
// with a line break. The two dates are written differently on purpose of coverage: one with Z, one
// with a fraction and a numeric offset.
const QByteArray document = R"({"sections":[
  {"key":"about","text":"  A print shop.  ","max":2000,"chars":1600,"updatedAt":"2026-03-01T10:00:00Z"},
  {"key":"rules","text":"Ask before refunds.","max":2000,"chars":1601,"updatedAt":"2026-03-02T09:00:00.500+00:00"},
  {"key":"voice","text":" \n "},
  {"key":"team","generated":true,"text":"Ada, Sam"},
  {"key":"hours","generated":true,"text":"9 to 5"}]})";
const QString docPath = QStringLiteral("/api/world/docs/workspace");

}  // namespace

class TestWorkspace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Some keys have a title of their own, such as "voice", "How we sound". The last rows pin the
    // fallback: an underscore becomes a space and only the first letter is a capital, so
    // "notes_map" gives "Notes map" and "FAQ" gives "Faq".
    void sectionTitles_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("rules") << "rules" << "Rules";
        QTest::newRow("about") << "about" << "About the business";
        QTest::newRow("voice") << "voice" << "How we sound";
        QTest::newRow("goals") << "goals" << "What matters now";
        QTest::newRow("notes_map") << "notes_map" << "Notes map";
        QTest::newRow("engines") << "engines" << "Engines";
        QTest::newRow("unknown") << "hours" << "Hours";
        QTest::newRow("shouted") << "FAQ" << "Faq";
    }
    void sectionTitles() {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QCOMPARE(WorkspaceDoc::sectionTitle(key), title);
    }

    void cardsExportAndNewestChange() {
        WorkspaceDoc doc;
        // The mix covers a repeated key, a missing text, a blank text and a generated section
        // whose key is not a main one. "goals" is both generated and a main key, so it counts in
        // both lists below.
        doc.sections = {section("team", "Ada", true, "2026-03-03T10:00:00+02:00"), section("rules", "  First rules \n"),
                        section("about", std::nullopt, false, "2026-03-03T09:00:00Z"), section("rules", "Second rules"),
                        section("goals", " \n ", true)};
        QStringList keys;
        for (const auto& s : doc.mainSections()) keys << s.key;
        QCOMPARE(keys, (QStringList{"rules", "about", "goals"}));  // the first "rules" only, in the main order
        QCOMPARE(doc.generatedSections().size(), 2);
        // Each part is the heading, an empty line and the trimmed text, and the parts are joined
        // by another empty line. A section with no text still gets its heading, so "About the
        // business" is followed by four line breaks: two of its own and two from the join.
        QCOMPARE(doc.exportText(), QStringLiteral("# Rules\n\nFirst rules\n\n# About the business\n\n\n\n# What matters now\n\n"));
        // 10:00 at +02:00 is 08:00 UTC: the later moment is 09:00Z, whatever the texts sort as.
        QCOMPARE(doc.newestUpdate(), std::optional<QString>(QStringLiteral("2026-03-03T09:00:00Z")));
        WorkspaceDoc none;
        // With no main section there is nothing to export, not even a heading, and with no date
        // there is no newest change.
        none.sections = {section("team", "x", true)};
        QVERIFY(none.exportText().isEmpty());
        QVERIFY(!none.newestUpdate());
    }
    void documentNeedsSections() {
        QVERIFY_THROWS_EXCEPTION(DecodingError, WorkspaceDoc::fromJson(Json::parse("{}")));
        QVERIFY_THROWS_EXCEPTION(DecodingError, WorkspaceDoc::fromJson(Json::parse(R"({"sections":[{"text":"no key"}]})")));
        // A null text or limit is read as absent. Only a missing list or a missing key makes the
        // document unreadable.
        QCOMPARE(WorkspaceDoc::fromJson(Json::parse(R"({"sections":[{"key":"rules","text":null,"max":null}]})")).sections.size(), 1);
    }

    void pageShowsTheDocumentAndDropsItAfterAFailedRead() {
        // The world is declared before the page so that it is destroyed after it: the page works
        // on the account's API and the world's kit.
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        world.service().on("GET", docPath, FakeService::Response::json(document));
        BusinessView page(account->api(), world.kit(), account->model());
        // Connected before show(), because the test never calls load() for this first read and
        // would miss a signal sent earlier.
        QSignalSpy loaded(&page, &BusinessView::loaded);
        page.show();
        QVERIFY(loaded.wait(QLTest::waitMs));
        QVERIFY(page.headerLine().startsWith(QStringLiteral("Every bot reads this before it answers. Changed ")));
        QVERIFY(page.findChild<QWidget*>("business.card.rules"));
        QVERIFY(page.findChild<QWidget*>("business.card.about"));
        // Generated sections get no card; they are found under "business.generated." and their key
        // instead.
        QVERIFY(!page.findChild<QWidget*>("business.card.team"));
        // The count shows above 80 % only: 1,601 of 2,000 for the rules, none at exactly 1,600.
        const QList<QLText*> counts = page.findChildren<QLText*>("business.count");
        QCOMPARE(counts.size(), 1);
        // The number is the service's "chars" value, not the length of the text, which is only 19
        // characters here.
        QCOMPARE(counts.first()->text(), QStringLiteral("1,601 of 2,000"));
        QCOMPARE(page.findChild<QWidget*>("business.card.voice")->findChild<QLText*>("business.text")->text(),
                 QStringLiteral("Nothing written yet."));
        QVERIFY(page.findChild<QWidget*>("business.generated.hours"));
        QVERIFY(page.findChild<QWidget*>("business.export")->isVisible());
        QVERIFY(!page.findChild<QWidget*>("business.loading")->isVisible());

        // Read again with new words: the card stays and shows them, and its Edit opens them, not the
        // words the card was made with.
        QWidget* voice = page.findChild<QWidget*>("business.card.voice");
        QByteArray changed = document;
        changed.replace(R"({"key":"voice","text":" \n "})", R"({"key":"voice","text":"Warm and short."})");
        // replace() changes nothing when the pattern is not found, so a reworded document above
        // would otherwise make the second read a repeat of the first.
        QVERIFY(changed != document);
        world.service().on("GET", docPath, FakeService::Response::json(changed));
        QVERIFY(await(page.load()).ok());
        // Compared before the pointer is used again: had the page rebuilt its cards, the next line
        // would read through a dead pointer.
        QCOMPARE(page.findChild<QWidget*>("business.card.voice"), voice);
        QCOMPARE(voice->findChild<QLText*>("business.text")->text(), QStringLiteral("Warm and short."));
        page.findChild<QAbstractButton*>("business.edit.voice")->click();
        auto* editor = page.findChild<WorkspaceSectionEditor*>();
        QVERIFY(editor);
        QCOMPARE(editor->findChild<QPlainTextEdit*>()->toPlainText(), QStringLiteral("Warm and short."));
        editor->close();

        // "Save as...": a file that cannot be written says so; one that can clears the line.
        QTemporaryDir folder;
        const QString locked = folder.path() + QStringLiteral("/locked");
        QVERIFY(QDir().mkdir(locked));
        // Without the write bit no file can be created inside, while the folder can still be
        // listed and entered.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        const bool root = ::geteuid() == 0;  // root writes anywhere: the missing folder still fails
        QVERIFY(!page.writeExport((root ? folder.path() + QStringLiteral("/missing") : locked) + QStringLiteral("/rules.md"), page.doc()->exportText()));
        QVERIFY(page.findChild<QWidget*>("business.saveFailed")->isVisible());
        QCOMPARE(page.findChild<QLText*>("business.saveFailed")->text(), QStringLiteral("The file was not saved there. Try another place."));
        const QString good = folder.path() + QStringLiteral("/rules.md");
        QVERIFY(page.writeExport(good, page.doc()->exportText()));
        QVERIFY(!page.findChild<QWidget*>("business.saveFailed")->isVisible());
        QFile written(good);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), page.doc()->exportText());

        world.service().on("GET", docPath, FakeService::Response::json(R"({"error":"not now please"})", 500));
        // The read ends without an exception even on a 500. The failure shows only in the page's
        // state, checked below.
        QVERIFY(await(page.load()).ok());
        QVERIFY(!page.doc());
        QVERIFY(page.findChild<QWidget*>("business.failed")->isVisible());
        // The export button and the generated block are hidden but still exist, so looking them up
        // here is fine. The cards are removed, and the last check waits because that may take a
        // turn of the event loop.
        QVERIFY(!page.findChild<QWidget*>("business.export")->isVisible());
        QVERIFY(!page.findChild<QWidget*>("business.generated")->isVisible());
        QTRY_VERIFY(!page.findChild<QWidget*>("business.card.rules"));
    }

    void saveTakenAtOnceReloadsThenCloses() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        world.service().on("GET", docPath, FakeService::Response::json(document));
        world.service().on("PUT", docPath, FakeService::Response::json(R"({"words":"Saved."})"));
        BusinessView page(account->api(), world.kit(), account->model());
        QSignalSpy loaded(&page, &BusinessView::loaded);
        page.show();
        QVERIFY(loaded.wait(QLTest::waitMs));
        // Index 1 follows the main order (rules, about, voice), not the order in the JSON, where
        // "about" comes first. The editor destroys itself after a save that is taken, so its end
        // is watched through the QPointer.
        WorkspaceSectionEditor* editor = page.edit(page.doc()->mainSections().at(1));  // about
        QPointer<WorkspaceSectionEditor> alive(editor);
        QCOMPARE(editor->text(), QStringLiteral("  A print shop.  "));
        // The editor counts the text it holds, outer spaces included: 2 + 13 + 2 = 17. The
        // document's "chars" says 1,600 for the same section.
        QCOMPARE(editor->countLine(), QStringLiteral("17 of 2,000"));
        // Drops the requests made by signing in and by the first read, so the list below holds
        // only what the save causes.
        world.service().clearRequests();
        // Saving an unchanged text still sends it, exactly as typed.
        QVERIFY(await(editor->save()).ok());
        const auto sent = world.service().requests();
        // The PUT has to come first, so that the GET reads the document as it is after the save.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).method, QStringLiteral("PUT"));
        QCOMPARE(QJsonDocument::fromJson(sent.at(0).body).object(),
                 (QJsonObject{{"key", "about"}, {"text", "  A print shop.  "}}));
        QCOMPARE(sent.at(1).method, QStringLiteral("GET"));
        QTRY_VERIFY(!alive);
    }

    void saveHeldForApprovalOrFailedKeepsTheSheet() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        world.service().on("PUT", docPath, FakeService::Response::json(R"({"approvalId":"apr-9"})"));
        // The reload handed in does nothing, so the GET count below speaks for the editor alone.
        WorkspaceSectionEditor editor(account->api(), section("rules", "Old"), []() -> QCoro::Task<> { co_return; });
        editor.show();
        editor.findChild<QPlainTextEdit*>("workspace.editor.text")->setPlainText(QStringLiteral("New rules"));
        QVERIFY(editor.dirty());
        QVERIFY(await(editor.save()).ok());
        QVERIFY(editor.isVisible());
        // An answer with an approval id leaves the sheet open with this line, as the change has
        // not been made yet.
        QCOMPARE(editor.words(), std::optional<QString>(WorkspaceSectionEditor::sentForApproval));
        QCOMPARE(world.service().count("GET", docPath), 0);

        world.service().on("PUT", docPath, FakeService::Response::json(R"({"error":"That rule is too long for now."})", 409));
        // A refusal is not thrown out of save(). The service's own sentence becomes the editor's
        // line, the typed text stays, and the button is enabled again for another try.
        QVERIFY(await(editor.save()).ok());
        QCOMPARE(editor.words(), std::optional<QString>(QStringLiteral("That rule is too long for now.")));
        QCOMPARE(editor.text(), QStringLiteral("New rules"));
        QVERIFY(editor.findChild<QAbstractButton*>("workspace.editor.save")->isEnabled());
        // Cancel with changed text asks first.
        editor.cancel();
        // Neither the held save nor the refused one counts as saved, so "New rules" still differs
        // from the "Old" it opened with.
        QVERIFY(editor.guard()->asking());
        QVERIFY(editor.isVisible());
    }
};

// The .moc include must stay below, because the Q_OBJECT class is defined in this .cpp and not in
// a header.
QL_TEST(TestWorkspace)
#include "tst_Workspace.moc"
