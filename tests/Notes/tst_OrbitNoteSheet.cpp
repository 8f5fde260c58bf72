// The note reader over the full-screen graph: which note it asks for, what it shows of the node and of
// the answer, its failed state and Try again, the editor and the read after a save, and walking the
// linked notes on the sheet's own stack.

#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Notes/NoteBody.h"
#include "Quorlith/Notes/NoteEditor.h"
#include "Quorlith/Notes/OrbitNoteSheet.h"
#include "Quorlith/Notes/RelatedNotes.h"
#include "Quorlith/Stores/AccountSession.h"
#include "tests/Graph/OrbitFixtures.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using OrbitFixtures::node;

namespace {

OrbitGraph::Node withRef(OrbitGraph::Node made, std::optional<QString> id) {
    made.ref = OrbitGraph::Ref{QStringLiteral("note"), std::move(id)};
    return made;
}

template <class T>
T* child(const QObject& parent, const QString& name) {
    return parent.findChild<T*>(name);
}

}

class TestOrbitNoteSheet : public QObject {
    Q_OBJECT
    std::unique_ptr<AppWorld> world;
    AccountSession* account = nullptr;

    FakeService& service() { return world->service(); }

    std::unique_ptr<OrbitNoteSheet> open(OrbitGraph::Node opened, OrbitNoteReader::Related related = {}) {
        auto sheet = std::make_unique<OrbitNoteSheet>(*account, std::move(opened), std::move(related));
        sheet->resize(460, 600);
        return sheet;
    }
    // Shows the sheet and waits for the root's first read to end.
    bool shownAndRead(OrbitNoteSheet& sheet) {
        QSignalSpy loaded(sheet.root(), &OrbitNoteReader::loaded);
        sheet.show();
        return loaded.wait(QLTest::waitMs);
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        account = world->signIn();
        QVERIFY(account);
    }
    void cleanup() { world.reset(); }

    void readsByOneKey_data() {
        QTest::addColumn<OrbitGraph::Node>("opened");
        QTest::addColumn<QString>("path");
        QTest::newRow("ref id, whatever the slug") << withRef(node("memory:pricing", "pricing"), QStringLiteral("n-42"))
                                                   << "/api/world/brain/n-42";
        QTest::newRow("ref without id: the slug") << withRef(node("memory:pricing", "pricing"), std::nullopt)
                                                  << "/api/world/brain/pricing";
        QTest::newRow("no ref: slug without memory:") << node("memory:launch", "launch") << "/api/world/brain/launch";
        QTest::newRow("one encoded segment") << node("memory:plans/q1?draft", "q1") << "/api/world/brain/plans%2Fq1%3Fdraft";
        QTest::newRow("a doc keeps its slug") << node("handbook", "Handbook", QStringLiteral("page")) << "/api/world/brain/handbook";
    }
    void readsByOneKey() {
        QFETCH(OrbitGraph::Node, opened);
        QFETCH(QString, path);
        service().on("GET", path, FakeService::Response::json(R"({"body":"Text"})"));
        const auto sheet = open(opened);
        QVERIFY(shownAndRead(*sheet));
        QCOMPARE(service().count("GET", path), 1);
        QCOMPARE(sheet->root()->body(), std::optional<QString>("Text"));
        // The editor names the note by the same key.
        QCOMPARE("/api/world/brain/" + API::encodePathSegment(sheet->root()->editorFact().slug), path);
    }

    void showsTheNodeAndEditsAnEmptyNote() {
        OrbitGraph::Node opened = node("memory:weekly-sync", "weekly-sync");
        opened.updatedAt = QStringLiteral("2026-01-01T00:00:00Z");
        opened.preview = QStringLiteral("Mondays at ten");
        // No body: loaded all the same, as an empty note; the answer's own title is not used.
        service().on("GET", "/api/world/brain/weekly-sync", FakeService::Response::json(R"({"doc":{"type":"project","title":"Other"}})"));
        service().on("POST", "/api/world/brain", FakeService::Response::json("{}"));
        const auto sheet = open(opened);
        OrbitNoteReader* reader = sheet->root();
        auto* edit = child<QAbstractButton>(*reader, "note.edit");
        QVERIFY(!edit->isEnabled());
        QCOMPARE(reader->noteBody()->state(), NoteBody::State::loading);
        QVERIFY(shownAndRead(*sheet));

        QCOMPARE(child<QLText>(*reader, "note.title")->text(), QStringLiteral("Weekly sync"));
        QCOMPARE(child<QLText>(*reader, "note.title")->maxLines(), 3);
        const QString changed = child<QLText>(*reader, "note.changed")->text();
        QVERIFY2(changed.startsWith("Changed ") && changed.endsWith('.') && changed.size() > 9, qPrintable(changed));
        QVERIFY(!child<QAbstractButton>(*reader, "note.back")->isVisible());  // the root has no way back
        QVERIFY(edit->isEnabled());
        QCOMPARE(reader->noteBody()->state(), NoteBody::State::empty);
        QCOMPARE(reader->body(), std::optional<QString>(QString()));

        // "Write it" pushes the editor with the node's key, name and change time, and the note's type.
        child<QAbstractButton>(*reader, "note.body.write")->click();
        auto* editor = qobject_cast<NoteEditor*>(sheet->stack()->top());
        QVERIFY(editor);
        QVERIFY(reader->editing());
        QCOMPARE(reader->editorFact(), (QLMemoryFact{"weekly-sync", "weekly-sync", std::nullopt, std::nullopt, opened.updatedAt}));
        QCOMPARE(child<QLineEdit>(*editor, "note.editor.name")->text(), QStringLiteral("weekly-sync"));
        edit->click();
        QCOMPARE(sheet->stack()->depth(), 1);  // one editor at a time

        child<QPlainTextEdit>(*editor, "note.editor.text")->setPlainText(QStringLiteral("Mondays at ten, room 2."));
        QSignalSpy loaded(reader, &OrbitNoteReader::loaded);
        editor->save();
        QTRY_COMPARE(sheet->stack()->depth(), 0);
        QVERIFY(!reader->editing());
        const QJsonObject sent = QJsonDocument::fromJson(service().requests("POST", "/api/world/brain").constLast().body).object();
        QCOMPARE(sent.value("slug").toString(), QStringLiteral("weekly-sync"));
        QCOMPARE(sent.value("type").toString(), QStringLiteral("project"));
        // Read again after the save (and again as the page comes back on screen).
        QTRY_VERIFY(service().count("GET", "/api/world/brain/weekly-sync") >= 2);
        QTRY_VERIFY(!loaded.isEmpty());
    }

    void noChangeTimeNoChangedLine() {
        service().on("GET", "/api/world/brain/x", FakeService::Response::json(R"({"body":"b"})"));
        const auto sheet = open(node("memory:x", "x"));
        QVERIFY(shownAndRead(*sheet));
        QVERIFY(!child<QLText>(*sheet->root(), "note.changed")->isVisible());
        QVERIFY(!sheet->root()->editorFact().updatedAt);
    }

    void failures() {
        // A server error is not asked again (only a dropped connection or a timeout is, by the client).
        const QString path = QStringLiteral("/api/world/brain/pricing");
        service().on("GET", path, FakeService::Response::json(R"({"error":"Something broke here."})", 500));
        OrbitGraph::Node opened = node("memory:pricing", "pricing");
        opened.preview = QStringLiteral("Three tiers");
        const auto sheet = open(opened);
        OrbitNoteReader* reader = sheet->root();
        QVERIFY(shownAndRead(*sheet));
        QCOMPARE(service().count("GET", path), 1);
        QVERIFY(reader->failed());
        QCOMPARE(reader->noteBody()->state(), NoteBody::State::failed);
        QCOMPARE(child<QLText>(*reader, "note.body.fallback")->text(), QStringLiteral("Three tiers"));
        QVERIFY(!child<QAbstractButton>(*reader, "note.edit")->isEnabled());

        // "Try again" starts over, with its own repeat; then the text comes.
        service().clearRequests();
        QSignalSpy loaded(reader, &OrbitNoteReader::loaded);
        child<QAbstractButton>(*reader, "note.body.retry")->click();
        QVERIFY(!reader->failed());
        QVERIFY(loaded.wait(QLTest::waitMs));
        QCOMPARE(service().count("GET", path), 1);
        service().on("GET", path, FakeService::Response::json(R"({"body":"Three tiers: free, team, business."})"));
        reader->reload();
        QVERIFY(loaded.wait(QLTest::waitMs));
        QVERIFY(!reader->failed());
        QCOMPARE(reader->noteBody()->state(), NoteBody::State::text);
        QVERIFY(child<QAbstractButton>(*reader, "note.edit")->isEnabled());

        // A failed read after a good one keeps the text on screen.
        service().on("GET", path, FakeService::Response::empty(503));
        reader->reload();
        QVERIFY(loaded.wait(QLTest::waitMs));
        QVERIFY(reader->failed());
        QCOMPARE(reader->body(), std::optional<QString>("Three tiers: free, team, business."));
        QCOMPARE(reader->noteBody()->state(), NoteBody::State::text);
    }

    void walksLinkedNotes() {
        OrbitGraph::Node launch = withRef(node("memory:launch", "launch-plan"), QStringLiteral("n-7"));
        launch.preview = QStringLiteral("March");
        launch.updatedAt = QStringLiteral("2026-02-01T00:00:00Z");
        const OrbitGraph::Node hiring = node("memory:hiring", "hiring");
        auto linked = std::make_shared<QList<OrbitGraph::Node>>(QList<OrbitGraph::Node>{launch, hiring});
        auto asked = std::make_shared<QStringList>();
        const OrbitNoteReader::Related related = [linked, asked](const OrbitGraph::Node& of) {
            asked->append(of.slug);
            return of.slug == QStringLiteral("memory:pricing") ? *linked : QList<OrbitGraph::Node>{};
        };
        service().on("GET", "/api/world/brain/pricing", FakeService::Response::json(R"({"body":"P"})"));
        service().on("GET", "/api/world/brain/n-7", FakeService::Response::json(R"({"body":"L"})"));
        const auto sheet = open(node("memory:pricing", "pricing"), related);
        QVERIFY(shownAndRead(*sheet));

        // The linked nodes in the order given, keyed and described as the notes list takes them.
        auto* list = sheet->root()->relatedNotes();
        QVERIFY(list->isVisible());
        QCOMPARE(list->notes(), (QList<QLMemoryFact>{{"n-7", "launch-plan", "March", std::nullopt, launch.updatedAt},
                                                      {"hiring", "hiring", std::nullopt, std::nullopt, std::nullopt}}));

        // A row opens that node's reader one level deeper; it reads its own note and offers Back.
        asked->clear();
        child<QAbstractButton>(*list, "note.related.0")->click();
        QVERIFY(asked->contains("memory:pricing"));  // the list is asked afresh when a row is picked
        auto* deeper = qobject_cast<OrbitNoteReader*>(sheet->stack()->top());
        QVERIFY(deeper);
        QCOMPARE(deeper->node(), launch);
        QTRY_COMPARE(deeper->body(), std::optional<QString>("L"));
        QVERIFY(child<QAbstractButton>(*deeper, "note.back")->isVisible());
        QVERIFY(!deeper->relatedNotes()->isVisible());  // nothing linked: no list at all
        QVERIFY(deeper->relatedNotes()->notes().isEmpty());
        child<QAbstractButton>(*deeper, "note.back")->click();
        QCOMPARE(sheet->stack()->top(), sheet->root());
        QTRY_COMPARE(service().count("GET", "/api/world/brain/pricing"), 2);  // read again on coming back

        // A row whose node has left the graph since opens an empty page.
        linked->removeLast();
        child<QAbstractButton>(*list, "note.related.1")->click();
        QCOMPARE(sheet->stack()->top()->objectName(), QStringLiteral("note.missing"));
        QCOMPARE(service().count("GET", "/api/world/brain/hiring"), 0);
    }
};

QL_TEST(TestOrbitNoteSheet)
#include "tst_OrbitNoteSheet.moc"
