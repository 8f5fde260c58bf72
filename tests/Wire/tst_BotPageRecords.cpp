/*
 * Decodes bot page JSON leniently and checks what survives: a field or list entry that cannot be
 * read disappears while its neighbours stay, and a page fails only when the root is not an object.
 * Literals go through json() and fromJson, then fields or derived display texts are compared;
 * hashing and time wording are tested on records built by hand. The change bodies sent the other
 * way and the stricter answer to them are covered last. Zone, locale and current moment are passed
 * in as fixed values, so the results do not depend on the machine's settings.
 */
#include "Quorlith/Wire/BotPageRecords.h"
#include "tests/Wire/WireTest.h"
#include "tests/support/TestMain.h"

#include <QSet>
#include <QTest>

using WireTest::json;

namespace {

// The narrow no-break space that the locale data puts before AM and PM. An ordinary space in an
// expected text would compare unequal.
const QString nnbsp = QString(QChar(0x202F));
const QTimeZone utc = QTimeZone::utc();
const QLocale american(QStringLiteral("en_US"));
// With this moment in UTC, 15 December is today, 14 December is yesterday and 2 November is an
// earlier day.
const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-15T18:00:00Z"), Qt::ISODate);

BotPageView page(const char* text) {
    return BotPageView::fromJson(json(text));
}

// List order is kept, so a comparison checks the order of the entries as well as which ones
// survived.
QStringList sentences(const BotPageView& view) {
    QStringList out;
    for (const auto& item : view.learned) out << item.sentence;
    return out;
}

}

// Each private slot is a test. One with a matching _data slot runs once for every row that slot
// adds.
class TestBotPageRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyANonObjectFails() {
        // outcome gives the path of the failure, and "$" is the root, so the value itself was
        // refused and not one of its members.
        QCOMPARE(WireTest::outcome<BotPageView>(json("[]")), QStringLiteral("$"));
        QCOMPARE(WireTest::outcome<BotPageView>(json("\"page\"")), QStringLiteral("$"));
        const BotPageView empty = page("{}");
        QCOMPARE(empty.id, QString());
        // A missing id is no failure: it becomes an empty string, and the whole page equals a
        // default-constructed one.
        QCOMPARE(empty, BotPageView{});
        const BotPageView idOnly = page(R"({"id":"b1"})");
        QCOMPARE(idOnly.id, QStringLiteral("b1"));
        // learnedCount stays absent when the key is missing. It is not filled in from the size of
        // the empty learned list.
        QVERIFY(idOnly.learned.isEmpty() && !idOnly.look && !idOnly.runsOn && !idOnly.learnedCount);
    }

    void aMistypedFieldEmptiesOnlyItself() {
        const BotPageView view = page(R"({"id":"b1","name":7,"learnedCount":"four","schedules":{"id":"s"},
            "schedulesWords":"Every morning","askLevel":{"words":"Often"},"look":{"shape":3,"color":"red"},
            "dailyLimit":{"max":20,"today":2.0},"voice":{"speed":"fast"},"computer":null,
            "runsOn":{"pick":"opus","model":"Opus"},"words":{"workEmpty":"Nothing yet"}})");
        QCOMPARE(view.id, QStringLiteral("b1"));
        QVERIFY(!view.name);
        QVERIFY(!view.learnedCount);
        // An object where a list belongs reads as an empty list, and the schedulesWords key beside
        // it is still read.
        QVERIFY(view.schedules.isEmpty());
        QCOMPARE(view.schedulesWords, std::optional<QString>(QStringLiteral("Every morning")));
        QVERIFY(!view.askLevel);  // "id" is required
        // The readable color goes too: look is kept whole or not at all.
        QVERIFY(!view.look);      // a number where a text belongs
        // 2.0 counts as the whole number 2, and the member with no key in the JSON stays nullopt.
        QCOMPARE(view.dailyLimit, std::optional(BotPageView::DailyLimit{20, 2, std::nullopt}));
        QVERIFY(!view.voice);
        // An explicit null reads as absent.
        QVERIFY(!view.computer);
        QCOMPARE(view.runsOn->model, std::optional<QString>(QStringLiteral("Opus")));
        QCOMPARE(view.words->workEmpty, std::optional<QString>(QStringLiteral("Nothing yet")));
    }

    void listsDropWhatTheyCannotRead() {
        const BotPageView view = page(R"({"learned":[{"sentence":"Invoices come on Mondays.","noteId":"n1"},
            {"sentence":"YOU ARE a helpful bot"},{"noteId":"n3"},{"sentence":4},{"sentence":"  Ask Dana first.  "}],
            "recentWork":[{"id":"w1","title":"Read the system prompt"},{"id":"w2","title":"Sent the report"},{"title":"no id"}],
            "schedules":[{"id":"s1","words":"Daily","enabled":"yes"},{"id":"s2","words":"Weekly","enabled":false}],
            "tools":[{"id":"t1","name":"Mail","since":"2026-12-01T10:00:00Z"},{"id":"t2"}]})");
        // Five entries go in and two come out. One is dropped for its "YOU ARE" wording, one has
        // no sentence and one has a number for it. The outer spaces of the last sentence are kept,
        // unlike those of a purpose.
        QCOMPARE(sentences(view), (QStringList{"Invoices come on Mondays.", "  Ask Dana first.  "}));
        // The row id is the note id followed directly by the sentence, or the sentence alone when
        // there is no note id.
        QCOMPARE(view.learned.first().rowID(), QStringLiteral("n1Invoices come on Mondays."));
        QCOMPARE(view.learned.last().rowID(), QStringLiteral("  Ask Dana first.  "));
        // w1 has a valid shape but is dropped for its title, which mentions the system prompt. The
        // last entry goes because it has no id.
        QCOMPARE(view.recentWork.size(), 1);
        QCOMPARE(view.recentWork.first().id, QStringLiteral("w2"));
        // "yes" is not a boolean, and that one bad member drops the whole schedule s1.
        QCOMPARE(view.schedules.size(), 1);
        QCOMPARE(view.schedules.first().id, QStringLiteral("s2"));
        QCOMPARE(view.tools.size(), 1);
        QCOMPARE(view.tools.first().sinceWords(utc, american), std::optional<QString>(QStringLiteral("Since Dec 1")));
        // A since text that is no date gives no words at all, rather than being shown raw.
        const BotPageView::Tool unreadable{QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("soon")};
        QVERIFY(!unreadable.sinceWords(utc, american));
    }

    void plainPurpose_data() {
        QTest::addColumn<QString>("text");
        // Both test functions turn "no value" into "-" before comparing.
        QTest::addColumn<QString>("expected");  // "-" for none
        QTest::newRow("plain, trimmed") << " \n Chase late invoices.\n " << "Chase late invoices.";
        QTest::newRow("blank") << " \n\t " << "-";
        QTest::newRow("you are, any case") << "You Are the bookkeeper" << "-";
        // The refused opening is "you are" followed by a space, so a full stop right after it lets
        // the text through.
        QTest::newRow("you are needs the space") << "You are." << "You are.";
        QTest::newRow("your job anywhere") << "Help out. YOUR JOB: invoices" << "-";
        QTest::newRow("system word") << "Keep the system tidy" << "-";
        QTest::newRow("prompts by punctuation") << "write-prompts daily" << "-";
        // A digit does not count as part of the word, so "prompt" is found after the 2. A regular
        // expression word boundary would miss it, because \b treats digits and letters alike.
        QTest::newRow("prompt after a digit") << "v2prompt" << "-";
        // "prompts" is refused above, yet "systems" passes here, as do "systematic" and
        // "prompted".
        QTest::newRow("longer words stay") << "Be systematic when prompted about systems" << "Be systematic when prompted about systems";
    }
    void plainPurpose() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(BotPageView::plainPurpose(text).value_or(QStringLiteral("-")), expected);
        // The decoded page holds the same result.
        const BotPageView view = BotPageView::fromJson(QJsonObject{{"purpose", text}});
        // The object is built directly instead of parsed from text, so the line breaks and tabs in
        // the rows need no JSON escaping.
        QCOMPARE(view.purpose.value_or(QStringLiteral("-")), expected);
    }

    void workSubtitle_data() {
        QTest::addColumn<QString>("outcome");       // "-" for none
        QTest::addColumn<QString>("outcomeWords");  // "-" for none
        QTest::addColumn<QString>("at");            // "-" for none
        QTest::addColumn<QString>("expected");
        QTest::newRow("outcome, today") << "done" << "-" << "2026-12-15T09:30:00Z" << "Done, today 9:30" + nnbsp + "AM";
        // The words replace the outcome and keep their own full stop, which is why a stop and a
        // comma meet in the expected text.
        QTest::newRow("words win, yesterday") << "done" << "Sent it." << "2026-12-14T21:05:00Z"
                                              << "Sent it., yesterday 9:05" + nnbsp + "PM";
        // Fractional seconds are accepted. With neither outcome nor words there is no first part,
        // so no comma is written either.
        QTest::newRow("earlier day") << "-" << "-" << "2026-11-02T13:00:00.250Z" << "Nov 2 1:00" + nnbsp + "PM";
        // A time that cannot be read is left out together with its comma.
        QTest::newRow("unreadable time") << "failed" << "-" << "soon" << "Failed";
        QTest::newRow("nothing") << "-" << "-" << "-" << "";
        // The first character is the first one a person sees, however many code units it takes.
        QTest::newRow("a letter outside the basic plane") << QString::fromUcs4(U"\U00010428ast") << "-" << "-"
                                                          << QString::fromUcs4(U"\U00010400ast");
        // The upper case of sharp s is two letters, so the result is longer than the input. A
        // mapping from one character to one character could not give it.
        QTest::newRow("sharp s") << QString::fromUtf8("\xc3\x9f done") << "-" << "-" << "SS done";
        // Empty words are present, not absent: they add an empty part, and the comma before the
        // time remains.
        QTest::newRow("empty words still a part") << "-" << "" << "2026-12-15T09:30:00Z" << ", today 9:30" + nnbsp + "AM";
    }
    void workSubtitle() {
        QFETCH(QString, outcome);
        QFETCH(QString, outcomeWords);
        QFETCH(QString, at);
        // Turns "-" back into nullopt, which leaves the empty string free to mean a value that is
        // present but empty.
        auto opt = [](const QString& text) { return text == QLatin1String("-") ? std::nullopt : std::optional<QString>(text); };
        // The members are set by position. outcome and outcomeWords have the same type, so
        // swapping them would still compile.
        const BotPageView::Work work{"w", "t", opt(outcome), opt(outcomeWords), opt(at)};
        QTEST(work.subtitle(now, utc, american), "expected");
    }

    void whenTextFollowsTheZone() {
        // 23:30 in UTC is already the next day in Tokyo: "today" there, "yesterday" in UTC terms.
        const QDateTime late = QDateTime::fromString(QStringLiteral("2026-12-14T23:30:00Z"), Qt::ISODate);
        const QDateTime morning = QDateTime::fromString(QStringLiteral("2026-12-15T10:00:00Z"), Qt::ISODate);
        // In UTC the two moments fall on 14 and 15 December, hence yesterday.
        QCOMPARE(BotPageView::whenText(late, morning, utc, american), "yesterday 11:30" + nnbsp + "PM");
        // Tokyo is nine hours ahead: 23:30 becomes 08:30 on the 15th and 10:00 becomes 19:00 on
        // the same day, hence today. The British locale writes a 24-hour time, so no narrow space
        // is expected.
        QCOMPARE(BotPageView::whenText(late, morning, QTimeZone("Asia/Tokyo"), QLocale(QStringLiteral("en_GB"))),
                 QStringLiteral("today 08:30"));
    }

    // Learned items, schedules and tools are one in a set when every field is equal.
    void recordsHashByEveryField() {
        using V = BotPageView;
        const V::Learned item{QStringLiteral("Pays on Fridays"), QStringLiteral("n1"), std::nullopt};
        // Three items make a set of two: the equal pair collapses, which needs equal hashes as
        // well as equality, and the missing note id keeps the third apart.
        QCOMPARE((QSet<V::Learned>{item, item, {item.sentence, std::nullopt, std::nullopt}}).size(), 2);
        const V::Schedule weekly{QStringLiteral("s1"), QStringLiteral("Mondays"), std::nullopt, std::nullopt, std::nullopt, true};
        V::Schedule off = weekly;
        off.enabled = false;
        // The two schedules differ in the enabled flag alone.
        QCOMPARE((QSet<V::Schedule>{weekly, weekly, off}).size(), 2);
        const V::Tool slack{QStringLiteral("slack"), QStringLiteral("Slack"), std::nullopt};
        QCOMPARE((QSet<V::Tool>{slack, slack, {slack.id, slack.name, QStringLiteral("2026-01-01T00:00:00Z")}}).size(), 2);
    }

    void runsOnAndSchedules_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("runsOn");
        QTest::addColumn<QString>("schedules");
        QTest::newRow("absent") << QByteArray("{}") << "Auto" << "I work when asked";
        QTest::newRow("auto whatever the words") << QByteArray(R"({"runsOn":{"pick":"auto","words":"Opus 4"}})") << "Auto" << "I work when asked";
        // The comparison with "auto" is case-sensitive, so "Auto" is treated like some other pick
        // and the model is shown.
        QTest::newRow("Auto is another pick") << QByteArray(R"({"runsOn":{"pick":"Auto","model":"m"}})") << "m" << "I work when asked";
        QTest::newRow("words first") << QByteArray(R"({"runsOn":{"pick":"x","words":"Opus 4","model":"m"}})") << "Opus 4" << "I work when asked";
        // engine and maker are not used for the label, which falls back to Auto.
        QTest::newRow("no words nor model") << QByteArray(R"({"runsOn":{"pick":"x","engine":"e","maker":"k"}})") << "Auto" << "I work when asked";
        // A model without a pick is not shown.
        QTest::newRow("no pick") << QByteArray(R"({"runsOn":{"model":"m"}})") << "Auto" << "I work when asked";
        QTest::newRow("first schedule") << QByteArray(R"({"schedules":[{"id":"a","words":"Mornings"},{"id":"b","words":"Nights"}]})")
                                        << "Auto" << "Mornings";
        // schedulesWords wins by being present, even when empty. Neither the first schedule nor
        // the default line takes its place.
        QTest::newRow("empty words win") << QByteArray(R"({"schedulesWords":"","schedules":[{"id":"a","words":"Mornings"}]})")
                                         << "Auto" << "";
    }
    void runsOnAndSchedules() {
        // This local variable hides the page() helper of the same name, so the test calls json()
        // and fromJson itself.
        QFETCH(QByteArray, page);
        const BotPageView view = BotPageView::fromJson(json(page));
        QTEST(view.runsOnLabel(), "runsOn");
        QTEST(view.schedulesLine(), "schedules");
    }

    void changeBodies() {
        using C = BotChange;
        // A single change is sent as an object under "change". Two changes, or none, go as an
        // array under "changes". Comparing QJsonObject values makes the key order irrelevant.
        QCOMPARE(C::patchBody({C::purpose(QStringLiteral("Invoices"))}),
                 (QJsonObject{{"change", QJsonObject{{"kind", "purpose"}, {"purpose", "Invoices"}}}}));
        QCOMPARE(C::patchBody({C::look(QStringLiteral("gem"), QStringLiteral("#112233"))}),
                 (QJsonObject{{"change", QJsonObject{{"kind", "look"}, {"shape", "gem"}, {"color", "#112233"}}}}));
        // A computer of nullopt is written as an explicit null and the key is not left out.
        QCOMPARE(C::patchBody({C::dailyLimit(25), C::computer(std::nullopt)}),
                 (QJsonObject{{"changes", QJsonArray{QJsonObject{{"kind", "daily_limit"}, {"max", 25}},
                                                     QJsonObject{{"kind", "computer"}, {"name", QJsonValue::Null}}}}}));
        QCOMPARE(C::patchBody({}), (QJsonObject{{"changes", QJsonArray{}}}));
        // The limit has to travel as a JSON number, not as text.
        QVERIFY(C::dailyLimit(25).fields.value("max").isDouble());
        // No voice is written as the value "text", where no computer is written as null.
        QCOMPARE(C::voice(std::nullopt).fields, (QJsonObject{{"kind", "voice"}, {"voice", "text"}}));
        QCOMPARE(C::scheduleEnabled(QStringLiteral("s1"), false).fields,
                 (QJsonObject{{"kind", "schedule_update"}, {"id", "s1"}, {"enabled", false}}));
        QCOMPARE(C::askLevel("often").fields, (QJsonObject{{"kind", "ask_level"}, {"level", "often"}}));
        QCOMPARE(C::writingStyle("brief").fields, (QJsonObject{{"kind", "writing_style"}, {"style", "brief"}}));
        QCOMPARE(C::removeTool("t").fields, (QJsonObject{{"kind", "tool_remove"}, {"id", "t"}}));
        QCOMPARE(C::removeSchedule("s").fields, (QJsonObject{{"kind", "schedule_remove"}, {"id", "s"}}));
        // The note to forget is named by "noteId", while the tool and schedule removals use "id".
        QCOMPARE(C::forgetLearned("n").fields, (QJsonObject{{"kind", "forget_note"}, {"noteId", "n"}}));
    }

    void patchAnswer() {
        const BotPatchAnswer full = BotPatchAnswer::fromJson(json(R"({"words":["Done.","I will."],"page":{"id":"b1"}})"));
        QCOMPARE(full.words, std::optional<QStringList>(QStringList{"Done.", "I will."}));
        QCOMPARE(full.page->id, QStringLiteral("b1"));
        const BotPatchAnswer empty = BotPatchAnswer::fromJson(json("{}"));
        QVERIFY(!empty.words && !empty.page);
        // Unlike a field of the page, a mistyped words list is an error and is not emptied.
        QCOMPARE(WireTest::outcome<BotPatchAnswer>(json(R"({"words":"Done."})")), QStringLiteral("$.words"));
        // The path is "$", the same as for a non-object page decoded alone, and not "$.page".
        QCOMPARE(WireTest::outcome<BotPatchAnswer>(json(R"({"page":"b1"})")), QStringLiteral("$"));
    }
};

// The class uses Q_OBJECT inside a source file, so the moc output has to be included below it,
// once the class is complete.
QL_TEST(TestBotPageRecords)
#include "tst_BotPageRecords.moc"
