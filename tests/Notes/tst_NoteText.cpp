// Titles, readable text and preview lines of notes, from names and bodies as the service keeps them.

#include "Quorlith/Stores/Notes/NoteText.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace NoteText;

// Links without a label are shown by their title, so "[[weekly-sync]]" reads "Weekly sync" in both
// readableText and previewLine. A change to the title rules therefore moves expectations in all
// three tests.
class TestNoteText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void displayTitle_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        // In "project_launch_plan_jan2025" the leading kind and the date at the end go, separators
        // become spaces and the first letter is raised: "Launch plan". The last word left is kept
        // even if it looks like a date, so "memory-2024" gives "2024". Names containing spaces, or
        // without a separator, are only trimmed, ".md" included.
        const QList<std::pair<const char*, const char*>> rows = {
            {"weekly-sales-report", "Weekly sales report"},
            {"feedback_tone_of_voice", "Tone of voice"},
            {"meeting-notes-2024-03-15.md", "Meeting notes"},
            {"project_launch_plan_jan2025", "Launch plan"},
            {"note_Customer_Call_Mar3", "Customer Call"},
            {"reference_API-keys", "API keys"},
            {"Feedback-Loop", "Loop"},
            {"user_role", "Role"},
            {"memory-2024", "2024"},
            {"sep-12", "Sep"},
            {"2024-01-15-standup", "2024 01 15 standup"},
            {"a-b-12345", "A b 12345"},
            {"  spaced-slug with two spaces  ", "spaced-slug with two spaces"},
            {"Pricing FAQ", "Pricing FAQ"},
            {"My note.md", "My note.md"},
            {"notes", "notes"},
            {"notes.md", "notes.md"},
            {"--", "--"},
            {" _-_ ", "_-_"},
            {"", ""},
            {" \t\n", ""},
            {"fact-", "Fact"},
            {"jan_2024", "Jan"},
            {"note_memory_x", "X"},
            {"customer_call_2024_05", "Customer call"},
            {"x_\xc3\xa9t\xc3\xa9", "X \xc3\xa9t\xc3\xa9"},
            {"mem_\xc3\xa9t\xc3\xa9-plan", "\xc3\x89t\xc3\xa9 plan"},
            // A digit of another script is a date digit too.
            {"plan-\xd9\xa2\xd9\xa0", "Plan"},
        };
        for (const auto& [name, title] : rows) QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(title);
    }
    void displayTitle() {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QCOMPARE(noteDisplayTitle(name), title);
    }

    void readableText_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("front matter and links") << "---\ntitle: X\n---\nBody [[weekly-sync]] and [[a|Label ]]."
                                                << "Body Weekly sync and Label.";
        QTest::newRow("spaces before, CRLF") << "  \r\n---\r\nk: v\r\n---\r\n\r\nHello\r\n" << "Hello";
        // The first bar splits target from label, so "a|b|c" shows "b|c". An empty label makes it
        // no link at all, and the brackets stay.
        QTest::newRow("labels and non-links") << "Text [[a|b|c]] [[Target|]] [[ spaced ]]" << "Text b|c [[Target|]] spaced";
        // Without a closing line nothing is cut, yet links are still replaced.
        QTest::newRow("unclosed block keeps links replaced") << "---\nno end [[x_y]]" << "---\nno end X y";
        QTest::newRow("only front matter") << "---\na: 1\n---\n" << "";
        QTest::newRow("closed with nothing after") << "---\na: 1\n---" << "";
        // A closing line need only begin with three dashes; the rest of that line goes with it.
        QTest::newRow("closing line with more words") << "---\na\n---- end\nrest" << "rest";
        // The search for the close skips the line right after the opening. None follows, so the
        // whole body stays; in the next row a later rule does close the block.
        QTest::newRow("closing right after opening is not a close") << "---\n---\nx" << "---\n---\nx";
        QTest::newRow("closing right after opening runs to a later rule") << "---\n---\nx\n---\nafter" << "after";
        // A tab before the opening keeps the block from being recognised, unlike the spaces and
        // line break above, so it is only trimmed away.
        QTest::newRow("tab before block") << "\t---\na\n---\nb" << "---\na\n---\nb";
        QTest::newRow("blank") << " \n\t " << "";
        QTest::newRow("label keeps its line break") << "[[t|two\nlines]]" << "two\nlines";
        // Links are replaced without regard to Markdown, inside code marks too.
        QTest::newRow("inside code") << "`[[a-b]]`" << "`A b`";
    }
    void readableText() {
        QFETCH(QString, body);
        QFETCH(QString, text);
        QCOMPARE(noteReadableText(body), text);
    }

    void previewLine_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("line");
        // Headings and blank lines are passed over, then the marks are taken off the first line
        // left.
        QTest::newRow("worked example") << "# Heading\n\n  \n**Bold** `code` start\nnext" << "Bold code start";
        QTest::newRow("headings only") << "# A\n## B" << "";
        QTest::newRow("empty") << "" << "";
        // Asterisks go in pairs: each run of three loses two.
        QTest::newRow("three asterisks leave one") << "***x***" << "*x*";
        QTest::newRow("trimmed of blanks") << "\t  hello  " << "hello";
        QTest::newRow("links read as words") << "see [[weekly-sync]]" << "see Weekly sync";
    }
    void previewLine() {
        QFETCH(QString, body);
        QFETCH(QString, line);
        QCOMPARE(notePreviewLine(body), line);
    }
};

QL_TEST(TestNoteText)
#include "tst_NoteText.moc"
