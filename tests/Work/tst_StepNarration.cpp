/*
 * Pins the wording rules of StepNarration, mostly with tables whose rows hold an input and the
 * exact text expected. A step's kind is worked out first, from its own `kind` or else from its
 * text, and the live line, the done line and the symbol are checked against the same step. The
 * later tests cover lists: which steps are shown, how they are summed up, and how a finished
 * answer's lines or tool uses become steps again. "Juno" is passed wherever a function wants the
 * main bot's name.
 */
#include "Quorlith/Work/StepNarration.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace StepNarration;

namespace {

// Leaving out `kind` means nullopt, which makes stepKind read the text. An empty string would be a
// kind of its own, so the default matters.
Step step(const QString& text, std::optional<QString> kind = std::nullopt, std::optional<QString> tool = std::nullopt) {
    Step made;
    made.text = text;
    made.kind = std::move(kind);
    made.tool = std::move(tool);
    return made;
}

// The text stays empty, so whatever phrase comes out is owed to the kind alone.
Step ofKind(const char* kind) { return step({}, QString::fromLatin1(kind)); }

}  // namespace

// The narration of steps: kinds read from the text (with their traps), the chatter filter, the phrases,
// detail lines, symbols and summaries, the steps of a finished answer, and the reply echo test.
class TestStepNarration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void narrates_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("live");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("symbol");
        // The same verb gives two kinds: "Opened" followed by an address is "web", followed by a
        // file name it is "read".
        QTest::newRow("opened address") << step("Opened https://example.com") << "web" << "Reading a page" << "Read a page" << "globe";
        QTest::newRow("opened file") << step("Opened notes.txt") << "read" << "Reading" << "Read a file" << "doc.text";
        // Whole words are not required: the "Ran" in "Random" is enough for "bash", and the "Read"
        // in "Ready" below for "read". Matching on word borders would change both rows.
        QTest::newRow("random is ran") << step("Random thoughts") << "bash" << "Running a command" << "Ran a command" << "terminal";
        QTest::newRow("ready is read") << step("Ready to go") << "read" << "Reading" << "Read a file" << "doc.text";
        // A given kind is kept as it is and compared with case, so "Read" misses the phrases of
        // "read" and gets the general tool ones.
        QTest::newRow("capital Read is other") << step("", QStringLiteral("Read")) << "Read" << "Using a tool" << "Used a tool" << "terminal";
        // The service name is the middle part of the tool name: "mcp__google_drive__search" gives
        // "google_drive", shown as "Google Drive".
        QTest::newRow("mcp drive") << step("", QStringLiteral("mcp"), QStringLiteral("mcp__google_drive__search")) << "mcp"
                                   << "Using Google Drive" << "Used Google Drive" << "puzzlepiece.extension";
        // The step's own words win only while it runs; the done line goes back to the service
        // name, "crm" shown as "Crm".
        QTest::newRow("mcp words win live") << step("Looking up the invoice", QStringLiteral("mcp"), QStringLiteral("mcp__crm__find"))
                                            << "mcp" << "Looking up the invoice" << "Used Crm" << "puzzlepiece.extension";
        // Text that looks like a shell command is not shown as the live line; the general phrase
        // stands in, and the done line names the tool.
        QTest::newRow("command text") << step("git status && git diff", QStringLiteral("other"), QStringLiteral("shell")) << "other"
                                      << "Using a tool" << "Used shell" << "terminal";
        QTest::newRow("updated") << step("Updated the menu") << "edit" << "Editing" << "Edited a file" << "pencil.line";
        QTest::newRow("created") << step("Created a draft") << "write" << "Editing" << "Wrote a file" << "pencil.line";
        QTest::newRow("grep") << step("grep -r beans") << "search" << "Searching" << "Searched" << "magnifyingglass";
        QTest::newRow("fetched") << step("Fetched the feed") << "web" << "Reading a page" << "Read a page" << "globe";
        QTest::newRow("task") << ofKind("task") << "task" << "Messaging a bot" << "Messaged a bot" << "person.2";
        QTest::newRow("computer") << ofKind("computer") << "computer" << "Working on the screen" << "Worked on the screen"
                                  << "cursorarrow.click.2";
        QTest::newRow("tool named for the main bot") << step("", QStringLiteral("other"), QStringLiteral("Zev")) << "other"
                                                     << "Using a tool" << "Used Juno" << "terminal";
        // Leading blank lines are skipped and the first line with text is trimmed, so "more" never
        // shows.
        QTest::newRow("other first line") << step("\n  Thinking it over  \nmore") << "other" << "Thinking it over" << "Used a tool"
                                          << "terminal";
    }
    void narrates() {
        QFETCH(Step, step);
        QFETCH(QString, kind);
        QCOMPARE(stepKind(step), kind);
        QFETCH(QString, live);
        QCOMPARE(liveLine(step), live);
        QFETCH(QString, done);
        QCOMPARE(doneLine(step, QStringLiteral("Juno")), done);
        QFETCH(QString, symbol);
        QCOMPARE(stepSymbol(step).toString(), symbol);
    }

    // The number appears from two files on; a single file gives the same phrase as a step without
    // a file list.
    void readsFiles() {
        Step read = ofKind("read");
        read.files = QStringList{QStringLiteral("a")};
        QCOMPARE(doneLine(read, QStringLiteral("Juno")), QStringLiteral("Read a file"));
        read.files = QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QCOMPARE(doneLine(read, QStringLiteral("Juno")), QStringLiteral("Read 2 files"));
    }

    void chatter_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("chatter");
        QTest::newRow("working ellipsis") << step(QStringLiteral("Working\u2026")) << true;
        Step withOutput = step(QStringLiteral("Working\u2026"));
        // Same text as the row above, so the output alone is what saves this step from being
        // filtered.
        withOutput.output = QStringLiteral("done");
        QTest::newRow("with output") << withOutput << false;
        QTest::newRow("started.") << step("Started.") << true;
        // An opening "started" is not enough: this line says more than the short "Started." above
        // and stays visible.
        QTest::newRow("long started") << step("started the build of the whole project for you") << false;
        // Spaces around the text and the dots behind it don't keep a line from counting as
        // chatter.
        QTest::newRow("still") << step("  Still at it...") << true;
        QTest::newRow("working with") << step("Working with Ledger") << true;
        QTest::newRow("empty") << step("") << true;
        QTest::newRow("real") << step("Read the menu") << false;
    }
    void chatter() {
        QFETCH(Step, step);
        QFETCH(bool, chatter);
        QCOMPARE(isChatter(step), chatter);
    }

    void visible() {
        Step child = step("Read a");
        // "Read a" would show by its text, just as "Read b" does; having a parent is what hides
        // it. The thinking step and the bare "Working" drop out as well, which leaves two of five,
        // in their old order.
        child.parent = 1;
        const QList<Step> steps{step("Read b"), child, ofKind("think"), step("Working"), step("Ran tests")};
        const QList<Step> shown = visibleSteps(steps);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).text, QStringLiteral("Read b"));
        QCOMPARE(shown.at(1).text, QStringLiteral("Ran tests"));
        QVERIFY(visibleSteps({}).isEmpty());
    }

    void details() {
        // The own words when they differ from the phrase, else the input unless it is JSON, else the file.
        Step edit = step("Edited a file", QStringLiteral("edit"));
        // The text equals the done phrase for "edit" and the input is JSON, so both are passed
        // over and the diff's path is used, cut to its last part: "src/a.txt" gives "a.txt".
        edit.input = QStringLiteral("{\"path\": \"src/a.txt\"}");
        edit.diff = HomeJobLive::Step::Diff{QStringLiteral("src/a.txt"), 1, 0, QStringLiteral("+x")};
        QCOMPARE(detailLine(edit, std::nullopt, QStringLiteral("Juno")), std::optional<QString>(QStringLiteral("a.txt")));
        Step bash = step("", QStringLiteral("bash"));
        // Only the first line of an input is taken.
        bash.input = QStringLiteral("npm test\nmore");
        QCOMPARE(detailLine(bash, std::nullopt, QStringLiteral("Juno")), std::optional<QString>(QStringLiteral("npm test")));
        QCOMPARE(detailLine(step("Read the menu", QStringLiteral("read")), QStringLiteral("Reading"), QStringLiteral("Juno")),
                 std::optional<QString>(QStringLiteral("Read the menu")));
        // With no words, input or file the result is nullopt rather than an empty string, so a
        // caller can tell that there is no line to show.
        QCOMPARE(detailLine(ofKind("search"), std::nullopt, QStringLiteral("Juno")), std::nullopt);
    }

    void summaries_data() {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("summary");
        QTest::newRow("empty") << QList<Step>{} << "0 steps";
        // Steps of one kind are gathered even when they are apart, and the groups keep the order
        // of first appearance: mcp at 1 and 4 makes 2 tools, read at 2, 3 and 5 makes 3 files,
        // then 1 command. Only the first group gets a capital.
        QTest::newRow("mixed") << QList<Step>{ofKind("mcp"), ofKind("read"), ofKind("read"), ofKind("mcp"), ofKind("read"), ofKind("bash")}
                               << "Used 2 tools, read 3 files, ran 1 command";
        QTest::newRow("computer") << QList<Step>{ofKind("computer")} << "Worked on the screen 1 time";
        QTest::newRow("search first") << QList<Step>{ofKind("search"), ofKind("search"), ofKind("web")} << "Searched 2 times, read 1 page";
        // A "think" step, hidden by visibleSteps, still counts as a tool here, so the caller
        // decides which steps to pass.
        QTest::newRow("think is a tool") << QList<Step>{ofKind("think"), ofKind("edit")} << "Used 1 tool, edited 1 file";
    }
    void summaries() {
        QFETCH(QList<Step>, steps);
        QFETCH(QString, summary);
        QCOMPARE(stepsSummary(steps), summary);
    }

    void finishedFromLines() {
        // Lines and logos are paired by position. A plain name such as "google-calendar" is taken
        // as the service and written into a tool name with "used" as its last part.
        const QList<Step> steps = finishedSteps({QStringLiteral("Looked at the calendar"), QStringLiteral("Looked at the site")},
                                                {QStringLiteral("google-calendar"), QStringLiteral("https://x.test/logo.png")}, {});
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps.at(0).kind, std::optional<QString>(QStringLiteral("mcp")));
        QCOMPARE(steps.at(0).tool, std::optional<QString>(QStringLiteral("mcp__google-calendar__used")));
        QCOMPARE(steps.at(0).status, std::optional<QString>(QStringLiteral("done")));
        QVERIFY(steps.at(0).at.isEmpty());
        // A logo that is an address says nothing of a server: the kind comes from the words.
        QCOMPARE(steps.at(1).kind, std::nullopt);
        QCOMPARE(stepKind(steps.at(1)), QStringLiteral("read"));
        QCOMPARE(steps.at(1).n, 1);
    }

    void finishedFromUses() {
        const auto use = [](std::optional<QString> connector, const char* name, const char* verb) {
            return ToolStep{std::move(connector), QStringLiteral("send"), QString::fromLatin1(name), {}, QString::fromLatin1(verb)};
        };
        // Four uses make three steps: the second "Mail" differs from the first only in its verb
        // and adds none. The first one's verb is kept, trimmed to "Sent it".
        const QList<Step> steps = finishedSteps({}, {}, {use(std::nullopt, "Mail", " Sent it "), use(std::nullopt, "Mail", ""),
                                                         use(QStringLiteral("my__crm"), "Chat", ""),
                                                         use(std::nullopt, "Google Drive", "")});
        QCOMPARE(steps.size(), 3);
        QCOMPARE(steps.at(0).text, QStringLiteral("Sent it"));
        QCOMPARE(steps.at(0).tool, std::optional<QString>(QStringLiteral("mcp__mail__send")));
        // `n` follows the resulting steps, not the uses: "Chat" is the third use but gets 1.
        QCOMPARE(steps.at(1).n, 1);
        QCOMPARE(steps.at(1).text, QStringLiteral("Used Chat"));
        // A double underscore separates the parts of a tool name, so the one inside "my__crm"
        // shrinks to a single one. Without a connector the name serves, in lower case and with
        // hyphens for spaces.
        QCOMPARE(steps.at(1).tool, std::optional<QString>(QStringLiteral("mcp__my_crm__send")));
        QCOMPARE(steps.at(2).tool, std::optional<QString>(QStringLiteral("mcp__google-drive__send")));
        QCOMPARE(doneLine(steps.at(2), QStringLiteral("Juno")), QStringLiteral("Used Google Drive"));
    }

    void echo_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("echoed");
        QTest::newRow("said") << "Build failed: missing key" << "The build failed - missing key." << true;
        QTest::newRow("not said") << "Build failed: missing key" << "All done." << false;
        // Once the punctuation is gone nothing is left to look for, and an empty search text must
        // not count as found.
        QTest::newRow("punctuation only") << "...!?" << "...!?" << false;
        QTest::newRow("empty reply") << "Build failed" << "" << false;
        // The alphabet and "0123" make exactly 30 characters, so the rest of the error is ignored.
        // Case and the space before "0123" in the reply don't matter either.
        QTest::newRow("first 30 count") << "abcdefghijklmnopqrstuvwxyz0123 and then it went wrong"
                                        << "We saw ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123, nothing more." << true;
        QTest::newRow("said with the main bot's name") << "Ask Zev about the key" << "Juno about the key: it is gone." << true;
        // The reply departs from the error at the 30th character, "4" instead of "3", which is
        // still inside the compared part.
        QTest::newRow("differs within 30") << "abcdefghijklmnopqrstuvwxyz012345" << "abcdefghijklmnopqrstuvwxyz0124" << false;
    }
    void echo() {
        QFETCH(QString, error);
        QFETCH(QString, reply);
        QFETCH(bool, echoed);
        QCOMPARE(isEchoed(error, reply, QStringLiteral("Juno")), echoed);
    }
};

QL_TEST(TestStepNarration)
#include "tst_StepNarration.moc"
