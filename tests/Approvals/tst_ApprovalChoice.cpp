/*
 * Checks how an approval turns into answer buttons and how a decision reads afterwards. The
 * table-driven slots pair a `_data` function with a body that runs once per row, covering outcome
 * texts, button words and the ranking of a question's options. Ranking goes in two steps:
 * `ApprovalChoice::choices` gives each option a rank, then `ApprovalChoice::split` sorts the
 * ranked list into visible buttons and a menu. The last test runs a choice against the fake
 * service and watches for the link it opens.
 */
#include "Quorlith/Views/ApprovalChoice.h"
#include "Quorlith/Wire/ApprovalRecords.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

namespace {

// Builds the payload of an approval that asks something. The options keep the order of the list,
// which matters because ranks are handed out by position. An empty list still yields a `decision`
// with an empty `options` array, and that gives no choices at all instead of the stock ones.
QJsonObject question(const QList<std::pair<QString, QString>>& options) {
    QJsonArray list;
    for (const auto& [id, label] : options) list.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("label"), label}});
    return {{QStringLiteral("decision"), QJsonObject{{QStringLiteral("question"), QStringLiteral("What now?")}, {QStringLiteral("options"), list}}}};
}

// Flattens labels and ranks into one string, such as "A=primary, B=secondary", so a single
// comparison covers order, labels and ranks.
QString ranks(const QList<ApprovalChoice>& choices) {
    QStringList out;
    for (const ApprovalChoice& c : choices) {
        // Indexed by the numeric value of the rank, so the names must stay in the order of the
        // enum; a rank added there needs a name here, or the lookup reads past the array.
        const char* names[] = {"primary", "secondary", "extra", "menu"};
        out << c.label + QLatin1Char('=') + QLatin1String(names[int(c.rank)]);
    }
    return out.join(QStringLiteral(", "));
}

QStringList labels(const QList<ApprovalChoice>& choices) {
    QStringList out;
    for (const ApprovalChoice& c : choices) out << c.label;
    return out;
}

// A choice made by hand, for testing `split` and `isDestructive` without going through `choices`.
// Only id, label and rank are set, so it isn't meant to be run.
ApprovalChoice ranked(const QString& label, ApprovalChoice::Rank rank) {
    ApprovalChoice choice;
    choice.id = label;
    choice.label = label;
    choice.rank = rank;
    return choice;
}

}

// One `world` serves all the slots and there is no `init()` to renew it between them, so a test
// that registers a reply on its service must not upset those that run later.
class TestApprovalChoice : public QObject {
    Q_OBJECT
    ApprovalWorld world;

private Q_SLOTS:
    void outcomeOfStatus_data() {
        QTest::addColumn<QString>("status");  // "-": none
        QTest::addColumn<QString>("answer");  // "-": none
        QTest::addColumn<QString>("word");    // "": no outcome
        QTest::addColumn<QString>("sentence");
        QTest::newRow("none") << "-" << "-" << "" << "";
        QTest::newRow("approved") << "approved" << "-" << "Approved" << "Approved";
        // Status matching is case-sensitive: "approved" gives an outcome, "Approved" gives none.
        QTest::newRow("capital A is no outcome") << "Approved" << "-" << "" << "";
        QTest::newRow("denied") << "denied" << "-" << "Skipped" << "Skipped";
        QTest::newRow("rejected") << "rejected" << "-" << "Skipped" << "Skipped";
        QTest::newRow("not_now") << "not_now" << "-" << "Later" << "Later";
        QTest::newRow("deferred") << "deferred" << "-" << "Later" << "Later";
        QTest::newRow("expired") << "expired" << "-" << "Ran out" << "Ran out with no answer. Nothing was done.";
        QTest::newRow("answered without text") << "answered" << "-" << "Answered" << "Answered";
        // With an answer text the short word is that text itself, and only the sentence puts
        // "Answered: " before it; the row above shows the fallback when the text is absent.
        QTest::newRow("answered") << "answered" << "Send the invoice" << "Send the invoice" << "Answered: Send the invoice";
        QTest::newRow("pending") << "pending" << "-" << "" << "";
    }
    void outcomeOfStatus() {
        QFETCH(QString, status);
        QFETCH(QString, answer);
        QFETCH(QString, word);
        QFETCH(QString, sentence);
        // A QString column can't hold "absent", so "-" stands for it and becomes nullopt here. An
        // empty string would instead reach `fromStatus` as a text that is present.
        auto opt = [](const QString& s) { return s == QLatin1String("-") ? std::nullopt : std::optional(s); };
        const std::optional<ApprovalOutcome> outcome = ApprovalOutcome::fromStatus(opt(status), opt(answer));
        // An empty `word` column means that no outcome is expected. Those rows end at the return
        // below, before the optional is dereferenced.
        QCOMPARE(outcome.has_value(), !word.isEmpty());
        if (!outcome) return;
        QCOMPARE(outcome->word(), word);
        QCOMPARE(outcome->words(std::nullopt), sentence);
    }

    void sentenceWithATime() {
        // Local time, and an expected text built with `decisionTimeText`, keep the comparison
        // independent of the machine's time zone and locale.
        const QDateTime at = QDateTime(QDate(2026, 3, 1), QTime(9, 41), Qt::LocalTime);
        const QString time = decisionTimeText(at);
        QCOMPARE(ApprovalOutcome::answered(QStringLiteral("Send the invoice")).words(at), QStringLiteral("Answered: Send the invoice, ") + time);
        QCOMPARE(ApprovalOutcome::approved().words(at), QStringLiteral("Approved, ") + time);
        // Running out is the one outcome here that drops the time it is given.
        QCOMPARE(ApprovalOutcome::expired().words(at), QStringLiteral("Ran out with no answer. Nothing was done."));
        // A decision's time reads to the minute, whatever the locale's own short pattern carries.
        const QDateTime late = QDateTime(QDate(2026, 3, 1), QTime(13, 22, 21), Qt::LocalTime);
        // The seconds are 21 because those digits don't occur in 13:22 or 1:22, so finding them
        // would mean that seconds were printed.
        QVERIFY2(!decisionTimeText(late).contains(QStringLiteral("21")), qPrintable(decisionTimeText(late)));
        QVERIFY2(!decisionAuditLine(QStringLiteral("Approved"), std::nullopt, late, std::nullopt).contains(QStringLiteral(":21")),
                 qPrintable(decisionAuditLine(QStringLiteral("Approved"), std::nullopt, late, std::nullopt)));
    }

    void buttonWord_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("word");
        QTest::newRow("outer blanks") << "  Not now " << "Later";
        QTest::newRow("maybe later") << "Maybe later" << "Later";
        QTest::newRow("OK") << "OK" << "Done";
        QTest::newRow("open in app") << "Open in App" << "Take a look";
        // The full phrase wins over the shortening of labels that begin with "approve", which
        // would have given "Approve".
        QTest::newRow("approve and send") << "Approve and send" << "Send";
        QTest::newRow("request changes") << "Request changes" << "Change";
        QTest::newRow("approve payment") << "Approve payment" << "Approve";
        // The shortest label the prefix rule can cut: "approve " takes eight characters, and one
        // more follows. Without a blank after the word, as in "Approve." below, the label stays
        // whole.
        QTest::newRow("nine characters") << "approve x" << "Approve";
        QTest::newRow("approve alone") << "Approve" << "Approve";
        QTest::newRow("no blank after") << "Approve." << "Approve.";
        QTest::newRow("no-break spaces are blanks") << QStringLiteral("\u00a0Got it\u2009") << "Done";
        QTest::newRow("line break is no blank") << "\nok" << "\nok";
        // Outer blanks are ignored only for matching. A label that matches nothing comes back
        // exactly as it was, blanks included.
        QTest::newRow("kept untrimmed") << " Send invoice " << " Send invoice ";
    }
    void buttonWord() {
        QFETCH(QString, label);
        QFETCH(QString, word);
        QCOMPARE(ApprovalChoice::buttonWord(label), word);
    }

    void dismissiveAndDestructive() {
        // The id alone is enough here, as the label "Tomorrow" says nothing dismissive. In the
        // next check it is the label that counts, and "mute" is found even inside "Commute".
        QVERIFY(ApprovalChoice::isDismissive(QStringLiteral("snooze-1d"), QStringLiteral("Tomorrow")));
        QVERIFY(ApprovalChoice::isDismissive(QStringLiteral("x"), QStringLiteral("Commute plan")));
        QVERIFY(!ApprovalChoice::isDismissive(QStringLiteral("send"), QStringLiteral("Send now")));
        // The place of the word matters: "Decline" opens its label and counts, while "delete"
        // after "Please" does not.
        QVERIFY(ranked(QStringLiteral("Decline the offer"), ApprovalChoice::Rank::extra).isDestructive());
        QVERIFY(!ranked(QStringLiteral("Please delete"), ApprovalChoice::Rank::extra).isDestructive());
    }

    void rankingOfAQuestion_data() {
        QTest::addColumn<QStringList>("options");  // id:label
        QTest::addColumn<QString>("ranks");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("menu");
        // Dismissive options go to the menu without using up a rank, so "Archive", fourth in the
        // list, is still the secondary one.
        QTest::newRow("mixed") << QStringList{"reply:Reply now", "mute:Mute this thread", "later:Send later", "archive:Archive"}
                               << "Reply now=primary, Mute this thread=menu, Send later=menu, Archive=secondary"
                               << QStringList{"Reply now", "Archive"} << QStringList{"Mute this thread", "Send later"};
        // With nothing but dismissive options the first is promoted to primary, so the question
        // still has a button.
        QTest::newRow("all dismissive") << QStringList{"ignore:Ignore", "notnow:Not now"} << "Ignore=primary, Not now=menu"
                                        << QStringList{"Ignore"} << QStringList{"Not now"};
        // Two extras are too many to show, so both C and D move to the menu. With three options,
        // as in the next row, the single extra stays a button.
        QTest::newRow("four plain") << QStringList{"a:A", "b:B", "c:C", "d:D"} << "A=primary, B=secondary, C=extra, D=extra"
                                    << QStringList{"A", "B"} << QStringList{"C", "D"};
        QTest::newRow("three plain") << QStringList{"a:A", "b:B", "c:C"} << "A=primary, B=secondary, C=extra"
                                     << QStringList{"A", "B", "C"} << QStringList{};
        QTest::newRow("no options") << QStringList{} << "" << QStringList{} << QStringList{};
    }
    void rankingOfAQuestion() {
        QFETCH(QStringList, options);
        QFETCH(QString, ranks);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, menu);
        QList<std::pair<QString, QString>> pairs;
        // The id ends at the first colon and everything after it is the label, so a label may
        // itself contain colons.
        for (const QString& option : options) pairs.append({option.section(QLatin1Char(':'), 0, 0), option.section(QLatin1Char(':'), 1)});
        const QList<ApprovalChoice> choices = ApprovalChoice::choices(approvalOf(QStringLiteral("apr-1"), question(pairs)), world.actions, {});
        // The `::` is needed because the fetched column `ranks` hides the function of the same
        // name.
        QCOMPARE(::ranks(choices), ranks);
        for (const ApprovalChoice& c : choices) {
            // Even a dismissive option such as "Not now" counts as an answer carrying its label;
            // only the stock choice of that name defers.
            QCOMPARE(c.outcome, ApprovalOutcome::answered(c.label));
            QVERIFY(c.resolves && !c.systemImage);
        }
        const ApprovalChoice::Split split = ApprovalChoice::split(choices);
        QCOMPARE(labels(split.buttons), buttons);
        QCOMPARE(labels(split.menu), menu);
    }

    // A second primary is dropped altogether, appearing neither as a button nor in the menu. P1
    // also moves ahead of B, which came first in the list: buttons follow rank before position.
    void onlyTheFirstPrimaryIsOffered() {
        const ApprovalChoice::Split split = ApprovalChoice::split(
            {ranked(QStringLiteral("B"), ApprovalChoice::Rank::secondary), ranked(QStringLiteral("P1"), ApprovalChoice::Rank::primary),
             ranked(QStringLiteral("P2"), ApprovalChoice::Rank::primary)});
        QCOMPARE(labels(split.buttons), (QStringList{QStringLiteral("P1"), QStringLiteral("B")}));
        QVERIFY(split.menu.isEmpty());
    }

    void stockChoices() {
        QList<ApprovalChoice> choices = ApprovalChoice::choices(approvalOf(QStringLiteral("apr-7")), world.actions, {});
        QCOMPARE(ranks(choices), QStringLiteral("Approve=primary, Skip=secondary, Not now=menu"));
        // Stock ids join the action and the approval's id, which keeps them distinct between
        // approvals.
        QCOMPARE(choices.at(0).id, QStringLiteral("approve-apr-7"));
        QCOMPARE(choices.at(1).id, QStringLiteral("skip-apr-7"));
        QCOMPARE(choices.at(2).id, QStringLiteral("later-apr-7"));
        QVERIFY(!choices.at(0).systemImage);
        QCOMPARE(choices.at(2).systemImage, std::optional(SymbolName("moon.zzz")));
        QCOMPARE(choices.at(1).outcome, ApprovalOutcome::skipped());
        QCOMPARE(choices.at(2).outcome, ApprovalOutcome::deferred());
        const ApprovalChoice::Split split = ApprovalChoice::split(choices);
        QCOMPARE(labels(split.buttons), (QStringList{QStringLiteral("Approve"), QStringLiteral("Skip")}));
        QCOMPARE(labels(split.menu), QStringList{QStringLiteral("Not now")});

        // The option marked `primary` names the approving choice, although "Other" is listed
        // before it.
        const QJsonObject card{{QStringLiteral("finding"), QStringLiteral("f")},
                               {QStringLiteral("options"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("a")}, {QStringLiteral("label"), QStringLiteral("Other")}},
                                                                      QJsonObject{{QStringLiteral("id"), QStringLiteral("b")}, {QStringLiteral("label"), QStringLiteral("Send invoice")}, {QStringLiteral("primary"), true}}}}};
        choices = ApprovalChoice::choices(approvalOf(QStringLiteral("apr-7"), {{QStringLiteral("card"), card}, {QStringLiteral("dangerous"), true}}), world.actions, {});
        QCOMPARE(choices.at(0).label, QStringLiteral("Send invoice"));
        QCOMPARE(ApprovalChoice::buttonWord(choices.at(0).label), QStringLiteral("Send invoice"));
        // The plain approval above had no image on its first choice; this payload, with its card
        // and `dangerous` set, does.
        QCOMPARE(choices.at(0).systemImage, std::optional(SymbolName("faceid")));
    }

    // A choice's action is the approval operation: an answer opens the link it brings back.
    void answerChoiceOpensItsLink() {
        // The link sits inside a sentence, so the test also covers picking it out of the words.
        // The reply has to be in place before the choice is run.
        world.service.on(QStringLiteral("POST"), QStringLiteral("/api/world/approvals/apr-1/answer"),
                         FakeService::Response::json("{\"incident\":{\"words\":\"Scheduled: https://example.com/mail/1\"}}"));
        QList<QUrl> opened;
        // The callback holds `opened` by reference, so the list must outlive the run; awaiting the
        // result below ensures that.
        const QList<ApprovalChoice> choices = ApprovalChoice::choices(
            approvalOf(QStringLiteral("apr-1"), question({{QStringLiteral("spring"), QStringLiteral("Spring")}})), world.actions,
            [&opened](QUrl url) { opened << url; });
        const auto result = await(choices.first().run());
        // Checked first, since a failed QVERIFY leaves the test before `result.value` is
        // dereferenced.
        QVERIFY(result.ok());
        QVERIFY(!result.value->problem);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/mail/1"))});
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included after the
// definition.
QL_TEST(TestApprovalChoice)
#include "tst_ApprovalChoice.moc"
