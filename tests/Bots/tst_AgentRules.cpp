// What the bot detail screens decide from records alone: the figures, the log and history marks, the
// rename rule and bodies, the events opener's routing and the notice's lines and link.

#include "Quorlith/Bots/AgentFigures.h"
#include "Quorlith/Bots/AgentHistoryModel.h"
#include "Quorlith/Bots/AgentLogModel.h"
#include "Quorlith/Bots/AgentNotesPane.h"
#include "Quorlith/Bots/EventOpener.h"
#include "Quorlith/Bots/NoticeDetailView.h"
#include "Quorlith/Stores/Bots/BotIdentityOps.h"
#include "tests/Bots/AgentDetailFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace AgentDetailFixture;
using Tint = AgentFigures::Tint;

// QTest keeps table cells as QVariant, so Tint has to be a metatype before addColumn and QFETCH
// can carry it.
Q_DECLARE_METATYPE(AgentFigures::Tint)

class TestAgentRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test. The expected texts are US English and several of the calls
    // below take no locale, so the default is pinned to keep the machine's own settings from
    // changing results.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void confirmationsTile_data() {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<QString>("note");
        // A false verifiedRecorded beats the count: the 5 is ignored and the tile has no value,
        // just its placeholder.
        QTest::newRow("not recorded") << QJsonObject{{"verifiedRecorded", false}, {"verifiedToday", 5}} << "Not tracked" << false
                                      << "This bot does not log confirmations yet";
        // 3.7 shows as 3, so the count is cut and not rounded, which would give 4. The flag is
        // missing here, and a missing flag does not hide the count.
        QTest::newRow("fraction dropped") << QJsonObject{{"verifiedToday", 3.7}} << "3" << true << "Read back from the records";
        // Five digits stay together even under the US locale pinned above, unlike the money on the
        // spend tile.
        QTest::newRow("no grouping") << QJsonObject{{"verifiedRecorded", true}, {"verifiedToday", 12345}} << "12345" << true
                                     << "Read back from the records";
        // The placeholder matches the not recorded row but the note differs: a missing flag is not
        // read as false.
        QTest::newRow("no count") << QJsonObject{} << "Not tracked" << false << "Read back from the records";
    }
    void confirmationsTile() {
        QFETCH(QJsonObject, fields);
        QFETCH(QString, shown);
        QFETCH(bool, hasValue);
        QFETCH(QString, note);
        const AgentFigures::Tile tile = AgentFigures::confirmations(agentOf("a", fields));
        // The tile keeps a real value apart from its placeholder. This line checks whichever one
        // would be read, and the next one checks which of the two it was.
        QCOMPARE(tile.value.value_or(tile.placeholder), shown);
        QCOMPARE(tile.value.has_value(), hasValue);
        QCOMPARE(tile.note, note);
        QCOMPARE(tile.tint, Tint::green);
    }

    void spendTile_data() {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("note");
        QTest::addColumn<Tint>("tint");
        // The tint is worked out even when the spend is unknown: 40 of 50 is 80 percent, so the
        // tile is orange although no amount is shown.
        QTest::newRow("unknown spend still colours") << QJsonObject{{"spendKnown", false}, {"spentMonthUsd", 40}, {"budgetMonthlyUsd", 50}}
                                                     << "No spend yet" << "Budget $50" << Tint::orange;
        // 45 of 50 is exactly 90 percent and stays orange, so red starts strictly above that
        // limit. The spend is written with cents, the budget without.
        QTest::newRow("exactly 90 percent") << QJsonObject{{"spendKnown", true}, {"spentMonthUsd", 45}, {"budgetMonthlyUsd", 50}}
                                            << "$45.00" << "Budget $50" << Tint::orange;
        // 45.5 of 50 is 91 percent, just past the limit, so the tile turns red.
        QTest::newRow("above 90 percent") << QJsonObject{{"spendKnown", true}, {"spentMonthUsd", 45.5}, {"budgetMonthlyUsd", 50}}
                                          << "$45.50" << "Budget $50" << Tint::red;
        // 35 of 50 is exactly 70 percent and is still blue, so the orange band also starts
        // strictly above its limit.
        QTest::newRow("exactly 70 percent") << QJsonObject{{"spendKnown", true}, {"spentMonthUsd", 35}, {"budgetMonthlyUsd", 50}}
                                            << "$35.00" << "Budget $50" << Tint::blue;
        // A budget of zero is a set budget, so the note names it, but no share can be taken of it:
        // a spend of 3 leaves the tile blue and not red.
        QTest::newRow("zero budget") << QJsonObject{{"spendKnown", true}, {"spentMonthUsd", 3}, {"budgetMonthlyUsd", 0}} << "$3.00"
                                     << "Budget $0" << Tint::blue;
        // With no budget there is nothing to measure against, so the tint stays blue. The amount
        // is grouped by the locale passed in.
        QTest::newRow("no budget") << QJsonObject{{"spendKnown", true}, {"spentMonthUsd", 1234.5}} << "$1,234.50" << "No budget set"
                                   << Tint::blue;
    }
    void spendTile() {
        QFETCH(QJsonObject, fields);
        QFETCH(QString, shown);
        QFETCH(QString, note);
        QFETCH(Tint, tint);
        const AgentFigures::Tile tile = AgentFigures::spend(agentOf("a", fields), QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(tile.value.value_or(tile.placeholder), shown);
        QCOMPARE(tile.note, note);
        QCOMPARE(tile.tint, tint);
    }

    void scheduleAndTrippedRows() {
        const QJsonObject guard{{"text", "3 of 30 actions today"}, {"tripped", "Stopped: too many emails"}};
        // A schedule that is present but empty still wins over the guard's text. The fallback
        // depends on the field being missing, not on it being blank.
        QCOMPARE(AgentFigures::scheduleLine(agentOf("a", {{"schedule", ""}, {"guard", guard}})), std::optional<QString>(""));
        QCOMPARE(AgentFigures::scheduleLine(agentOf("a", {{"guard", guard}})), std::optional<QString>("3 of 30 actions today"));
        // The tripped text does not stand in for a schedule; it comes out through trippedLine
        // instead, so a stopped guard without a text gives no schedule row.
        QCOMPARE(AgentFigures::scheduleLine(agentOf("a", {{"guard", QJsonObject{{"tripped", "Stopped"}}}})), std::nullopt);
        QCOMPARE(AgentFigures::trippedLine(agentOf("a", {{"guard", QJsonObject{{"tripped", "Stopped"}}}})), std::optional<QString>("Stopped"));
        QCOMPARE(AgentFigures::trippedLine(agentOf("a", {{"guard", QJsonObject{{"text", "fine"}}}})), std::nullopt);
    }

    void logIcons_data() {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("actionClass");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<Tint>("tint");
        // The outcome is looked at before the action class, so a handoff that failed or is still
        // pending shows its trouble or its wait instead of the branch sign.
        QTest::newRow("failed beats handoff") << "failed" << "handoff" << "exclamationmark.circle.fill" << Tint::red;
        QTest::newRow("pending beats handoff") << "pending" << "handoff" << "circle.dotted" << Tint::blue;
        QTest::newRow("handoff") << "done" << "handoff" << "arrow.triangle.branch" << Tint::green;
        // Outcomes are matched by exact case. "Failed" is not "failed", so it lands on the green
        // tick used for other outcomes.
        QTest::newRow("capital Failed") << "Failed" << "mail.read" << "checkmark.circle.fill" << Tint::green;
    }
    void logIcons() {
        QFETCH(QString, outcome);
        QFETCH(QString, actionClass);
        QFETCH(QString, symbol);
        QFETCH(Tint, tint);
        const auto icon = AgentLogModel::icon(eventOf({{"outcome", outcome}, {"actionClass", actionClass}}));
        QCOMPARE(icon.symbol.toString(), symbol);
        QCOMPARE(icon.tint, tint);
    }

    void logRows() {
        AgentLogModel model;
        // The time texts are worked out against this moment, so it is fixed in UTC instead of
        // being left to the clock.
        model.setNow(QDateTime(QDate(2026, 3, 1), QTime(11, 0), Qt::UTC));
        model.setEvents({eventOf({{"estimatedCostUsd", 0.004}, {"detail", QJsonArray{"one", "two"}}}),
                         eventOf({{"at", "not a time"}, {"estimatedCostUsd", 1.5}}), eventOf()});
        QCOMPARE(model.rowCount(), 3);
        // A cost of 0.004 rounds to $0.00 and is still shown: a known tiny cost differs from the
        // third event, which has no cost and gives an empty text.
        QCOMPARE(model.index(0).data(AgentLogModel::CostRole).toString(), QStringLiteral("$0.00"));
        QCOMPARE(model.index(0).data(AgentLogModel::DetailRole).toStringList(), (QStringList{"one", "two"}));
        QVERIFY(!model.index(0).data(AgentLogModel::TimeRole).toString().isEmpty());
        QCOMPARE(model.index(1).data(AgentLogModel::TimeRole).toString(), QString());  // unreadable time: empty
        QCOMPARE(model.index(1).data(AgentLogModel::CostRole).toString(), QStringLiteral("$1.50"));
        QCOMPARE(model.index(2).data(AgentLogModel::CostRole).toString(), QString());
        // An event without detail gives an empty list, so a reader of this role needs no separate
        // case for it.
        QVERIFY(model.index(2).data(AgentLogModel::DetailRole).toStringList().isEmpty());
    }

    void decisionWords_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("approved") << "approved" << "Approved" << "checkmark.circle.fill";
        // The word is not just the status with a capital: a rejected approval reads as Skipped.
        QTest::newRow("rejected") << "rejected" << "Skipped" << "minus.circle";
        QTest::newRow("expired") << "expired" << "Expired" << "minus.circle";
        QTest::newRow("cancelled") << "cancelled" << "Cancelled" << "minus.circle";
        // The word and the mark treat case differently. "Approved" gives the right word, but the
        // tick needs the exact lower-case "approved", so the mark falls to the minus sign.
        QTest::newRow("capital Approved") << "Approved" << "Approved" << "minus.circle";
        // A status without a word of its own is capitalised word by word with the rest lowered, so
        // "timed OUT" becomes "Timed Out".
        QTest::newRow("two words") << "timed OUT" << "Timed Out" << "minus.circle";
    }
    void decisionWords() {
        QFETCH(QString, status);
        QFETCH(QString, word);
        QFETCH(QString, symbol);
        QCOMPARE(AgentHistoryModel::decisionWord(status), word);
        QCOMPARE(AgentHistoryModel::mark(status).symbol.toString(), symbol);
    }

    void historyTimeFallsBackToAsked() {
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        // No decidedAt is passed for this one, so its time has to come from when it was asked. The
        // other was decided an hour before now, and the two texts must differ.
        const Approval asked = Approval::fromJson(approvalJson("a", "expired"));
        const Approval decided = Approval::fromJson(approvalJson("b", "approved", {{"decidedAt", "2026-03-01T11:00:00Z"}}));
        QVERIFY(!AgentHistoryModel::timeText(asked, now).isEmpty());
        QVERIFY(AgentHistoryModel::timeText(asked, now) != AgentHistoryModel::timeText(decided, now));
        // When the asked time cannot be read either, the text is empty; no raw "soon" reaches the
        // screen.
        QCOMPARE(AgentHistoryModel::timeText(Approval::fromJson(approvalJson("c", "expired", {{"createdAt", "soon"}})), now), QString());
    }

    void renameRule_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");  // "" when refused
        // 24 is the longest name taken. One letter more is refused outright, not cut to fit.
        QTest::newRow("24 letters") << QString(24, 'a') << QString(24, 'a');
        QTest::newRow("25 letters") << QString(25, 'a') << "";
        QTest::newRow("spaces only") << "   " << "";
        // Outer spaces, tabs and line breaks go before the length is judged; the space inside the
        // name stays.
        QTest::newRow("trimmed first") << "\n  Penny Lane \t\n" << "Penny Lane";
        // The family emoji is one character to a reader but eight UTF-16 units in a QString. 23
        // letters plus the emoji count as 24 and pass, while QString::size would give 31 and
        // refuse the name.
        QTest::newRow("emoji count once") << QString(23, 'a') + QString::fromUtf8("👩‍👩‍👧") << QString(23, 'a') + QString::fromUtf8("👩‍👩‍👧");
    }
    void renameRule() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QCOMPARE(BotIdentityOps::acceptedName(typed).value_or(QString()), sent);
    }

    void renameBodyAndRemovalPath() {
        AgentIdentityOverride previous;
        previous.color = "teal";
        previous.shape = "cloud";
        // The head is set here but must not appear in the body; the colour and shape are sent
        // along with the new name.
        previous.head = "cat";
        QCOMPARE(BotIdentityOps::renameBody("finance", "Penny", previous),
                 (QJsonObject{{"key", "finance"}, {"name", "Penny"}, {"color", "teal"}, {"shape", "cloud"}}));
        // With no previous look the colour and shape keys are left out altogether, not sent as
        // null or empty.
        QCOMPARE(BotIdentityOps::renameBody("finance", "Penny", std::nullopt), (QJsonObject{{"key", "finance"}, {"name", "Penny"}}));
        QCOMPARE(BotIdentityOps::letGoPath("hire-1"), QStringLiteral("/api/world/hires/hire-1/let-go"));
        // Slash, question mark and hash are percent-encoded, so the id stays one path segment and
        // cannot begin a query or a fragment.
        QCOMPARE(BotIdentityOps::letGoPath("a/b?c#d"), QStringLiteral("/api/world/hires/a%2Fb%3Fc%23d/let-go"));
        // Dots are not changed by percent-encoding, so an id of ".." needs its own handling or the
        // path would climb to its parent.
        QVERIFY(!BotIdentityOps::letGoPath("..").contains(QStringLiteral("/../")));
    }

    void noteBody() {
        QCOMPARE(AgentNotesPane::body("\n  Call Sam \n\n"), (QJsonObject{{"text", "Call Sam"}}));
        // 1500 characters with the accented one last. The cut at 1000 keeps the front of the note,
        // so what remains is plain x.
        const QString long1500 = QString(1499, 'x') + QString::fromUtf8("é");
        QCOMPARE(AgentNotesPane::body(long1500).value("text").toString(), QString(1000, 'x'));
    }

    void looksLikeBotID_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("bot");
        QTest::newRow("hire") << "hire-42" << true;
        // The "hire-" prefix is matched by case, whereas the uuid rows below pass in either case.
        QTest::newRow("Hire") << "Hire-42" << false;
        QTest::newRow("uuid lower") << "3f2504e0-4f89-11d3-9a0c-0305e82c3301" << true;
        QTest::newRow("uuid upper") << "3F2504E0-4F89-11D3-9A0C-0305E82C3301" << true;
        // Braces and missing dashes are refused, so the bare 8-4-4-4-12 form is required; the
        // short group row has seven digits where eight belong.
        QTest::newRow("uuid braces") << "{3f2504e0-4f89-11d3-9a0c-0305e82c3301}" << false;
        QTest::newRow("uuid short group") << "3f2504e-4f89-11d3-9a0c-0305e82c3301" << false;
        QTest::newRow("uuid no dashes") << "3f2504e04f8911d39a0c0305e82c3301" << false;
        // In a regular expression a plain $ also matches before a final line break, so the match
        // has to cover the whole text for this row to fail.
        QTest::newRow("uuid and a line") << "3f2504e0-4f89-11d3-9a0c-0305e82c3301\n" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("word") << "newsletter" << false;
    }
    void looksLikeBotID() {
        QFETCH(QString, id);
        QFETCH(bool, bot);
        QCOMPARE(EventOpener::looksLikeBotID(id), bot);
    }

    void noticeBodyLines() {
        // The "body:" prefix is found in any case, the text after it is trimmed, and a line left
        // empty is dropped. Lines with another prefix are skipped.
        QCOMPARE(NoticeDetailView::bodyLines(QStringList{"BODY: word", "body:", "title: other", "body:   two words  "}),
                 (QStringList{"word", "two words"}));
        // Trimming touches the ends only: both tabs go, the line break in the middle stays.
        QCOMPARE(NoticeDetailView::bodyLines(QStringList{"body:\tkeeps\nbreaks\t"}), (QStringList{"keeps\nbreaks"}));
        QVERIFY(NoticeDetailView::bodyLines(std::nullopt).isEmpty());
    }

    void noticeSourceLink_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("shown");
        QTest::newRow("https") << "https://example.com/report" << true;
        QTest::newRow("http") << "http://example.com/report" << false;
        // QUrl lowers the scheme as it parses, so asking it for the scheme would let this row
        // through. The text itself has to start with a lower-case https.
        QTest::newRow("HTTPS") << "HTTPS://example.com/report" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        // The scheme is right but a space cannot stand in a host name, so the prefix alone does
        // not make a link.
        QTest::newRow("not a link") << "https://exa mple.com" << false;
    }
    void noticeSourceLink() {
        QFETCH(QString, link);
        QFETCH(bool, shown);
        QCOMPARE(NoticeDetailView::sourceLink(link).has_value(), shown);
        QVERIFY(!NoticeDetailView::sourceLink(std::nullopt));
    }
};

// The class has Q_OBJECT inside a .cpp, so its moc file is included right after this line; without
// it the class would not link.
QL_TEST(TestAgentRules)
#include "tst_AgentRules.moc"
