// The note editor: when Save is offered, when closing asks, and what one save sends and shows.

#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Notes/NoteEditor.h"
#include "tests/Notes/NotesFixture.h"
#include "tests/support/TestMain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
QJsonObject sentBody(FakeService& service, int index = 0) {
    return QJsonDocument::fromJson(service.requests("POST", "/api/world/brain").at(index).body).object();
}
}

class TestNoteEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rules_data() {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("working");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("original");
        QTest::addColumn<bool>("canSave");
        QTest::addColumn<bool>("changed");
        QTest::newRow("nothing typed") << false << false << "" << "" << "" << false << false;
        QTest::newRow("name of spaces, no text") << false << false << "  \t" << "" << "" << false << false;
        QTest::newRow("text, no name") << false << false << "" << "Hello" << "" << false << true;
        QTest::newRow("name, no text") << false << false << "Beans" << "" << "" << false << true;
        QTest::newRow("blank lines only") << false << false << "Beans" << "\n \n\t\n" << "" << false << true;
        QTest::newRow("name and text") << false << false << "Beans" << "Dark roast" << "" << true << true;
        QTest::newRow("working") << false << true << "Beans" << "Dark roast" << "" << false << true;
        QTest::newRow("existing unchanged") << true << false << "Beans" << "Body" << "Body" << true << false;
        QTest::newRow("existing, one space added") << true << false << "Beans" << "Body " << "Body" << true << true;
        QTest::newRow("canonically equal") << true << false << "Beans" << QString::fromUtf8("e\xcc\x81") << QString::fromUtf8("\xc3\xa9")
                                           << true << false;
        QTest::newRow("name in another blank") << false << false << QString::fromUtf8("\xe2\x80\x83") << "x" << "" << false << true;
    }
    void rules() {
        QFETCH(bool, existing);
        QFETCH(bool, working);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, original);
        QFETCH(bool, canSave);
        QFETCH(bool, changed);
        QCOMPARE(NoteEditor::canSave(working, name, text), canSave);
        QCOMPARE(NoteEditor::hasChanges(text, original, existing, name), changed);
    }

    void newNoteSaves() {
        NotesFixture f;
        f.service().on("POST", "/api/world/brain", FakeService::Response::empty(204));
        int saved = 0;
        NoteEditor editor(*f.account, f.account->notes(), std::nullopt, std::nullopt, std::nullopt, [&] { ++saved; });
        QSignalSpy closed(&editor, &NoteEditor::closeRequested);
        QCOMPARE(editor.title(), QStringLiteral("Write a note"));
        auto* kind = editor.findChild<QComboBox*>("note.editor.kind");
        QCOMPARE(kind->currentText(), QStringLiteral("A fact"));
        auto* save = editor.findChild<QAbstractButton*>("note.editor.save");
        QVERIFY(!save->isEnabled());
        editor.findChild<QLineEdit*>("note.editor.name")->setText(QStringLiteral("  Oat milk \t"));
        editor.findChild<QPlainTextEdit*>("note.editor.text")->setPlainText(QStringLiteral("  We buy oat milk.\n\n"));
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(!save->isEnabled());
        QVERIFY(closed.wait(QLTest::waitMs));
        QCOMPARE(saved, 1);
        QCOMPARE(sentBody(f.service()), (QJsonObject{{"kind", "memory"}, {"name", "Oat milk"}, {"type", "reference"},
                                                     {"body", "  We buy oat milk.\n\n"}}));
    }

    void existingNoteKeepsItsRawName_data() {
        QTest::addColumn<QJsonObject>("card");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("sentName");
        QTest::newRow("named") << NotesFixture::card("n1", {{"name", " Roast plan "}}) << true << "Roast plan";
        // A nameless note shows its first line; saving it must not give it that line as a name.
        QTest::newRow("nameless") << QJsonObject{{"slug", "n1"}, {"description", "First line\nmore"}} << true << "";
        // Opened from the graph before the notes list read anything: the name it is shown with, trimmed.
        QTest::newRow("not listed yet") << NotesFixture::card("n1", {{"name", " Roast plan "}}) << false << "Roast plan";
    }
    void existingNoteKeepsItsRawName() {
        QFETCH(QJsonObject, card);
        QFETCH(bool, listed);
        QFETCH(QString, sentName);
        NotesFixture f;
        f.service().on("GET", "/api/world/brain", FakeService::Response::json(NotesFixture::page({listed ? card : NotesFixture::card("other")})));
        f.service().on("POST", "/api/world/brain", FakeService::Response::json(R"({"ok":true})"));
        f.account->notes().load({});
        QVERIFY(waitUntil([&] { return f.account->notes().read(); }));
        const QLMemoryFact fact = listed ? f.account->notes().facts().at(0)
                                         : QLMemoryFact{card.value("slug").toString(), card.value("name").toString(), {}, {}, {}};
        NoteEditor editor(*f.account, f.account->notes(), fact, QStringLiteral("Old body"), QStringLiteral("custom-kind"), {});
        QSignalSpy closed(&editor, &NoteEditor::closeRequested);
        QCOMPARE(editor.title(), QStringLiteral("Change note"));
        QVERIFY(!editor.findChild<QLineEdit*>("note.editor.name")->isEnabled());
        // A kind the list does not hold goes back unchanged.
        editor.save();
        QVERIFY(closed.wait(QLTest::waitMs));
        const QJsonObject body = sentBody(f.service());
        QCOMPARE(body.value("slug").toString(), QStringLiteral("n1"));
        QCOMPARE(body.value("type").toString(), QStringLiteral("custom-kind"));
        QCOMPARE(body.value("body").toString(), QStringLiteral("Old body"));
        QCOMPARE(body.contains("name"), !sentName.isEmpty());
        QCOMPARE(body.value("name").toString(), sentName);
    }

    void kindAloneIsNoChange() {
        NotesFixture f;
        NoteEditor editor(*f.account, f.account->notes(), QLMemoryFact{"s", "S", {}, {}, {}}, QStringLiteral("Body"), std::nullopt, {});
        QSignalSpy closed(&editor, &NoteEditor::closeRequested);
        editor.findChild<QComboBox*>("note.editor.kind")->setCurrentIndex(2);
        QVERIFY(!editor.hasChanges());
        editor.cancel();
        QCOMPARE(closed.size(), 1);
        QVERIFY(!editor.findChild<QLConfirmSheet*>());
    }

    void cancelWithChangesAsks() {
        NotesFixture f;
        NoteEditor editor(*f.account, f.account->notes(), std::nullopt, std::nullopt, std::nullopt, {});
        QSignalSpy closed(&editor, &NoteEditor::closeRequested);
        editor.findChild<QPlainTextEdit*>("note.editor.text")->setPlainText(QStringLiteral("\n"));
        editor.cancel();
        QCOMPARE(closed.size(), 0);
        auto* box = editor.findChild<QLConfirmSheet*>("unsavedTextGuard.dialog");
        QVERIFY(box);
        QCOMPARE(box->titleText()->text(), QStringLiteral("Discard what you wrote?"));
        box->findChild<QAbstractButton*>("unsavedTextGuard.keepEditing")->click();
        QCOMPARE(closed.size(), 0);
        editor.cancel();
        QTRY_VERIFY(editor.findChild<QLConfirmSheet*>("unsavedTextGuard.dialog"));
        editor.findChild<QLConfirmSheet*>("unsavedTextGuard.dialog")->findChild<QAbstractButton*>("unsavedTextGuard.discard")->click();
        QCOMPARE(closed.size(), 1);
    }

    void failureKeepsTheWordsUntilASaveLands() {
        NotesFixture f;
        f.service().onSequence("POST", "/api/world/brain",
                               {FakeService::Response::json(R"({"error":"That note is locked right now."})", 409),
                                FakeService::Response::json("{}")});
        int saved = 0;
        NoteEditor editor(*f.account, f.account->notes(), std::nullopt, std::nullopt, std::nullopt, [&] { ++saved; });
        QSignalSpy closed(&editor, &NoteEditor::closeRequested);
        editor.findChild<QLineEdit*>("note.editor.name")->setText(QStringLiteral("A"));
        editor.findChild<QPlainTextEdit*>("note.editor.text")->setPlainText(QStringLiteral("B"));
        editor.save();
        QTRY_VERIFY(!editor.working());
        QCOMPARE(editor.problem(), std::optional<QString>(QStringLiteral("That note is locked right now.")));
        QCOMPARE(saved, 0);
        QCOMPARE(editor.findChild<QLineEdit*>("note.editor.name")->text(), QStringLiteral("A"));
        editor.save();
        QVERIFY(editor.problem().has_value());  // still shown while the second attempt runs
        QVERIFY(closed.wait(QLTest::waitMs));
        QCOMPARE(saved, 1);
    }

    // The text grows downwards with its lines, from 6 to 24, and scrolls beyond.
    void theTextGrowsBetweenSixAndTwentyFourLines() {
        NotesFixture f;
        NoteEditor editor(*f.account, f.account->notes(), std::nullopt, std::nullopt, std::nullopt, [] {});
        editor.resize(560, 800);
        editor.show();
        auto* text = editor.findChild<QPlainTextEdit*>("note.editor.text");
        const auto heightWith = [text](int lines) {
            text->setPlainText(QStringList(lines, QStringLiteral("line")).join(u'\n'));
            QCoreApplication::processEvents();
            return text->height();
        };
        const int six = heightWith(1);
        QCOMPARE(heightWith(6), six);
        const int line = text->fontMetrics().lineSpacing();
        QCOMPARE(heightWith(10), six + 4 * line);
        const int most = heightWith(24);
        QCOMPARE(most, six + 18 * line);
        QCOMPARE(heightWith(40), most);
    }

    void saveOutlivesTheEditor() {
        NotesFixture f;
        const auto saving = FakeService::hold();
        f.service().on("POST", "/api/world/brain", FakeService::Response::json("{}").held(saving));
        int saved = 0;
        auto* editor = new NoteEditor(*f.account, f.account->notes(), std::nullopt, std::nullopt, std::nullopt, [&] { ++saved; });
        editor->findChild<QLineEdit*>("note.editor.name")->setText(QStringLiteral("A"));
        editor->findChild<QPlainTextEdit*>("note.editor.text")->setPlainText(QStringLiteral("B"));
        editor->save();
        QTRY_COMPARE(saving->waiting(), 1);
        delete editor;
        QCOMPARE(saved, 0);
        saving->release();
        QTRY_COMPARE(saved, 1);
    }
};

QL_TEST(TestNoteEditor)
#include "tst_NoteEditor.moc"
