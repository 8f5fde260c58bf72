/*
 * Pins down the helpers that turn text, dates and links from a service into what the user reads:
 * rewording around a bot name, ISO timestamps read and rewritten, and addresses moved to the
 * current host. Most tests are tables, a _data slot feeding the slot of the same name row by row.
 * Tests whose wording hangs on the process's time zone or default locale hold an EnglishUTC object
 * for their duration. Expected links are built from the same host functions the helpers expose, so
 * those rows follow a change of the built-in addresses.
 */
#include "Quorlith/Wire/ServerText.h"
#include "Quorlith/Wire/LocaleText.h"
#include "tests/support/TestMain.h"

#include <QTest>

// Lets an optional string be a table column, as trusted_data needs to tell an absent address from
// an empty one.
Q_DECLARE_METATYPE(std::optional<QString>)

// The locale and zone every date expectation here is written for.
struct EnglishUTC {
    // TZ and the default locale belong to the whole process, so this object must outlive the calls
    // under test. tzset makes the C library take up the new TZ; setting the variable alone may
    // leave the old zone in use.
    EnglishUTC() {
        savedZone = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Runs on early exit too: a failed QCOMPARE or QVERIFY returns from the test slot, and the
    // destructor still undoes the change for the tests that follow.
    ~EnglishUTC() {
        // qgetenv gives an empty array when TZ was not set, so an empty value means removing the
        // variable rather than writing it back.
        if (savedZone.isEmpty()) qunsetenv("TZ");
        else qputenv("TZ", savedZone);
        tzset();
        // The earlier default locale is not saved; the system locale takes its place. This also
        // clears whatever locale a test set after construction.
        QLocale::setDefault(QLocale::system());
    }
    QByteArray savedZone;
};

class TestServerTextHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void tidy_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // A text that is just this name becomes the bot's name, while the same name inside a
        // sentence stays, as the row "Zev inside a text" shows. "Ask Zev" is replaced wherever it
        // stands.
        QTest::newRow("exactly Zev") << "Zev" << "Nova";
        QTest::newRow("Ask Zev anywhere") << "Try Ask Zev today" << "Try Nova today";
        QTest::newRow("listening") << "Zev is listening now" << "Listening now";
        QTest::newRow("CDT word") << "at 9:00 CDT." << "at 9:00 CT.";
        // The abbreviation is replaced as a whole word: the full stop after it in the row above
        // ends the word, the X here does not.
        QTest::newRow("CDT inside a word") << "CDTX stays" << "CDTX stays";
        QTest::newRow("what should") << "What should Zev do?" << "What should I do?";
        QTest::newRow("Zev inside a text") << "Zev wrote this" << "Zev wrote this";
        QTest::newRow("nothing to do") << "Plain words" << "Plain words";
    }
    void tidy() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(tidyServerText(text, QStringLiteral("Nova")), expected);
    }

    void trimSpacesAndTabs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both ends") << " \t a  b\t " << "a  b";
        // Trimming stops at the first character that is neither space nor tab. The line breaks are
        // the outermost characters, so the spaces behind them stay as well.
        QTest::newRow("line breaks stay") << "\n a \r\n" << "\n a \r\n";
        QTest::newRow("other white space stays") << QStringLiteral("\u00a0a\u2003") << QStringLiteral("\u00a0a\u2003");
        QTest::newRow("only blanks") << " \t\t " << "";
        QTest::newRow("empty") << "" << "";
    }
    void trimSpacesAndTabs() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The leading :: is needed: inside the class the plain name finds this slot, which hides
        // the global function.
        QCOMPARE(::trimSpacesAndTabs(text), expected);
    }

    void tidyBeforeTheBotsAreKnown() { QCOMPARE(tidyServerText(QStringLiteral("Zev"), defaultMainBotName), QStringLiteral("quorlith")); }

    void firstPerson_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The opening words go and the first remaining letter is raised, turning a request to the
        // bot into a task title. The next two rows add that the text after the first line break is
        // dropped and that raising works beyond ASCII, ä to Ä.
        QTest::newRow("ask to") << "Ask Zev to send the quote" << "Send the quote";
        QTest::newRow("ask to, second line dropped") << "Ask Zev to check mail\nthen more" << "Check mail";
        QTest::newRow("ask to, non-ASCII first letter") << "Ask Zev to ändern" << "Ändern";
        QTest::newRow("let") << "Let Zev handle it" << "Let me handle it";
        // The verb is matched in any case but copied as written, so only the name after it changes
        // to "me".
        QTest::newRow("LET keeps its case") << "LET Zev handle it" << "LET me handle it";
        QTest::newRow("is") << "Zev is busy" << "I am busy";
        QTest::newRow("possessive") << "Zev's notes" << "my notes";
        // U+2019 is the curly apostrophe; it must count as a possessive just as the plain one
        // does.
        QTest::newRow("typographic possessive") << QString::fromUtf8("Zev\u2019s notes") << "my notes";
        QTest::newRow("Ops will") << "Ops will call" << "I will call";
        QTest::newRow("Ops can") << "Ops can wait" << "I can wait";
        QTest::newRow("Ops alone") << "Thanks from Ops" << "Thanks from I";
        QTest::newRow("lower-case ops untouched") << "ops is fine" << "ops is fine";
        // The padding comes back untouched, and the name is replaced neither by "I" nor by the
        // bot's name.
        QTest::newRow("exactly Zev, padded") << "  Zev\t" << "  Zev\t";
        QTest::newRow("exactly Ask Zev") << "Ask Zev" << "Nova";
    }
    void firstPerson() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(firstPersonText(text, QStringLiteral("Nova")), expected);
    }

    void friendly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Both stamps in one text are rewritten and the full stop after the second survives.
        // Seconds and the fraction .250 are dropped from the result.
        QTest::newRow("two timestamps")
            << "From 2025-12-15T15:04:05Z to 2025-12-16T09:30:00.250+00:00."
            << "From Mon, Dec 15, 3:04 PM to Tue, Dec 16, 9:30 AM.";
        QTest::newRow("nine fraction digits") << "At 2025-12-15T15:04:05.123456789Z" << "At Mon, Dec 15, 3:04 PM";
        // 17:04 at +0200 is 15:04 UTC, shown as 3:04 PM because the test runs with TZ set to UTC.
        QTest::newRow("offset without colon") << "At 2025-12-15T17:04:05+0200" << "At Mon, Dec 15, 3:04 PM";
        QTest::newRow("no zone, not matched") << "At 2025-12-15T15:04:05" << "At 2025-12-15T15:04:05";
        QTest::newRow("no seconds, left as written") << "At 2025-12-15T15:04Z" << "At 2025-12-15T15:04Z";
        // The shape is that of a timestamp, but there is no month 13 or day 40; text that gives no
        // date must stay as written rather than vanish.
        QTest::newRow("impossible date left") << "At 2025-13-40T15:04:05Z" << "At 2025-13-40T15:04:05Z";
        QTest::newRow("former host rewritten")
            << "See https://APP.quorlith.kovsolutions.com/x" << "See https://app.quorlith.invalid/x";
        // Matching is case-sensitive here: neither the lower-case t and z of the stamp nor the
        // lower-case "ask zev" is rewritten.
        QTest::newRow("no capital T") << "ask zev at 2025-12-15t15:04:05z" << "ask zev at 2025-12-15t15:04:05z";
    }
    // One date form per locale: a date in a service's text reads as the locale's other short dates
    // do, the bare C locale (no language set) included.
    void friendlyDatesMatchTheLocalesOtherDates() {
        // Fixes the zone to UTC, in which monthDay is also asked below. Its English default is
        // replaced on each turn of the loop, and its destructor clears the last one.
        EnglishUTC utc;
        const QDateTime moment(QDate(2025, 12, 27), QTime(15, 4), Qt::UTC);
        for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::English, QLocale::UnitedKingdom)}) {
            // friendlyText is handed no locale, so the default is the way to choose one.
            QLocale::setDefault(locale);
            const QString text = friendlyText(QStringLiteral("At 2025-12-27T15:04:05Z"), defaultMainBotName);
            // Looks for the month and day as a part of the text, so weekday and time may surround
            // them. The message names the locale, since one loop covers all three.
            QVERIFY2(text.contains(LocaleText::monthDay(moment, locale, QTimeZone::utc())), qPrintable(locale.name() + ": " + text));
        }
    }
    void friendly() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The expected texts are American and in UTC; without this object they would hang on the
        // settings of the machine.
        EnglishUTC english;
        QCOMPARE(friendlyText(text, defaultMainBotName), expected);
    }

    void friendlyCacheKeysByBotName() {
        EnglishUTC english;
        const QString text = QStringLiteral("Ask Zev at 2025-12-15T15:04:05Z");
        // One cache serves all three calls. The second call repeats the first and must give the
        // same text; the third has the same text but another bot name, so a cache keyed by the
        // text alone would answer "Nova" instead of "Orion".
        FriendlyTextCache cache;
        const QString nova = QStringLiteral("Nova");
        QCOMPARE(cache.text(text, nova), friendlyText(text, nova));
        QCOMPARE(cache.text(text, nova), QStringLiteral("Nova at Mon, Dec 15, 3:04 PM"));
        QCOMPARE(cache.text(text, QStringLiteral("Orion")), QStringLiteral("Orion at Mon, Dec 15, 3:04 PM"));
    }

    void parseDates() {
        // QDateTime compares instants, so these checks fix the moment but not which zone the
        // result carries.
        QCOMPARE(parseISODate(QStringLiteral("2025-03-01T10:20:30Z")),
                 std::optional(QDateTime(QDate(2025, 3, 1), QTime(10, 20, 30), Qt::UTC)));
        QCOMPARE(parseISODate(QStringLiteral("2025-03-01T10:20:30.123Z")),
                 std::optional(QDateTime(QDate(2025, 3, 1), QTime(10, 20, 30, 123), Qt::UTC)));
        // 12:20:30 at +02:00 is 10:20:30 UTC: the offset is subtracted from the written time.
        QCOMPARE(parseISODate(QStringLiteral("2025-03-01T12:20:30+02:00")),
                 std::optional(QDateTime(QDate(2025, 3, 1), QTime(10, 20, 30), Qt::UTC)));
        // No value, a null string and near misses (no seconds, a space for the T, no zone) all
        // give nullopt. A missing zone is not taken to mean UTC or local time.
        QVERIFY(!parseISODate(std::nullopt));
        QVERIFY(!parseISODate(QString()));
        QVERIFY(!parseISODate(QStringLiteral("2025-03-01T10:20Z")));
        QVERIFY(!parseISODate(QStringLiteral("2025-03-01 10:20:30Z")));
        QVERIFY(!parseISODate(QStringLiteral("2025-03-01T10:20:30")));
    }

    // The hand-written reader against the forms the service writes and the near misses around them;
    // the milliseconds agree with the date-time wherever one is read.
    void parseDateForms_data() {
        QTest::addColumn<QString>("text");
        // An invalid QDateTime marks a row that must be refused; parseDateForms turns it into
        // nullopt for both readers.
        QTest::addColumn<QDateTime>("expected");  // invalid: unreadable
        const auto utc = [](int h, int m, int s, int ms = 0) { return QDateTime(QDate(2025, 3, 1), QTime(h, m, s, ms), Qt::UTC); };
        QTest::newRow("one fraction digit") << "2025-03-01T10:20:30.5Z" << utc(10, 20, 30, 500);
        // The digits past the third are cut, not rounded: .123999999 gives 123 ms, where rounding
        // would give 124. Nine digits are the most accepted; ten make the whole text unreadable.
        QTest::newRow("nine fraction digits, cut to the millisecond") << "2025-03-01T10:20:30.123999999Z" << utc(10, 20, 30, 123);
        QTest::newRow("ten fraction digits") << "2025-03-01T10:20:30.1234567890Z" << QDateTime();
        QTest::newRow("a dot without digits") << "2025-03-01T10:20:30.Z" << QDateTime();
        QTest::newRow("zone without a colon") << "2025-03-01T12:20:30+0200" << utc(10, 20, 30);
        // A zone behind UTC is added: 18:50:30 plus 5:30 is 00:20:30 on the next day, which is
        // March 1 as 2025 has no February 29.
        QTest::newRow("zone behind, across midnight") << "2025-02-28T18:50:30-05:30" << QDateTime(QDate(2025, 3, 1), QTime(0, 20, 30), Qt::UTC);
        QTest::newRow("zone hours out of range") << "2025-03-01T10:20:30+24:00" << QDateTime();
        QTest::newRow("zone minutes out of range") << "2025-03-01T10:20:30+01:60" << QDateTime();
        QTest::newRow("zone cut short") << "2025-03-01T10:20:30+02" << QDateTime();
        QTest::newRow("no such day") << "2025-02-30T10:20:30Z" << QDateTime();
        // Hour 24 is refused, not read as midnight of the next day.
        QTest::newRow("hour 24") << "2025-03-01T24:00:00Z" << QDateTime();
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC);
        // This is -1 ms from the epoch, a valid result. A plain number with -1 standing for
        // failure could not tell it from an unreadable date, which the optional does.
        QTest::newRow("before the epoch") << "1969-12-31T23:59:59.999Z" << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
        QTest::newRow("text after the zone") << "2025-03-01T10:20:30Zx" << QDateTime();
        QTest::newRow("lower-case t") << "2025-03-01t10:20:30Z" << QDateTime();
        // U+0663 is the Arabic-Indic digit three. QChar::isDigit accepts it, so the reader has to
        // test for 0 to 9 itself.
        QTest::newRow("a digit that is not ASCII") << QStringLiteral("2025-03-01T10:20:3\u0663Z") << QDateTime();
    }
    void parseDateForms() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QCOMPARE(parseISODate(text), expected.isValid() ? std::optional(expected) : std::nullopt);
        // Two functions read the same text, so the same rows hold them to the same answer,
        // refusals included.
        QCOMPARE(parseISOMilliseconds(text), expected.isValid() ? std::optional(expected.toMSecsSinceEpoch()) : std::nullopt);
    }

    void relativeWords_data() {
        // The column type must match exactly, hence qint64 around every number; a plain int would
        // not be accepted.
        QTest::addColumn<qint64>("secondsFromNow");
        QTest::addColumn<QString>("expected");
        QTest::newRow("now") << qint64(0) << "now";
        QTest::newRow("3 hours ago") << qint64(-3 * 3600) << "3 hours ago";
        QTest::newRow("1 minute ago") << qint64(-60) << "1 minute ago";
        QTest::newRow("yesterday") << qint64(-26 * 3600) << "yesterday";
        // The extra minute puts the moment just past 48 hours, on June 3 at 12:01 UTC.
        QTest::newRow("in 2 days") << qint64(2 * 86400 + 60) << "in 2 days";
        QTest::newRow("last week") << qint64(-8 * 86400) << "last week";
    }
    void relativeWords() {
        QFETCH(qint64, secondsFromNow);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
        // A UTC date-time is written with a trailing Z and without a fraction, a form that
        // parseISODate reads.
        const QString stamp = now.addSecs(secondsFromNow).toString(Qt::ISODate);
        QCOMPARE(relativeDateText(stamp, now), expected);
        QCOMPARE(relativeDateText(std::nullopt, now), QString());
    }

    void shortDateTime() {
        // With the zone set to UTC, the date of now below is also today's local date.
        EnglishUTC english;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // A moment earlier today (or now, just after midnight) shows only the time.
        const QDateTime earlier = now.time() > QTime(0, 5) ? now.addSecs(-120) : now;
        // Two minutes back at 00:01 would be 23:59 of the day before and would show a date, so in
        // the first five minutes of the day now itself is used.
        const QString today = shortDateTimeText(earlier.toString(Qt::ISODate));
        QCOMPARE(today, LocaleText::timeOfDay(earlier.time()));
        // On another date, month and day come before the time; the year is left out, even for
        // 2020.
        QCOMPARE(shortDateTimeText(QStringLiteral("2020-02-03T16:05:00Z")), QStringLiteral("Feb 3, 4:05 PM"));
        QCOMPARE(shortDateTimeText(QStringLiteral("not a date")), QString());
    }
};

class TestServiceLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void builtInAddresses() {
        QCOMPARE(appBaseURL().scheme(), QStringLiteral("https"));
        QCOMPARE(appBaseURL().host(), appHostName());
        QCOMPARE(hostedMCPEndpoint().path(), QStringLiteral("/api/mcp"));
        // Checked before the list is indexed: a failed QCOMPARE returns from the slot, so the next
        // line cannot read past a shorter list.
        QCOMPARE(legacyServiceHosts().size(), 3);
        // The first host is a subdomain of the second. Replacing the shorter one first would leave
        // the longer one's leading label standing before the new host; replaceHosts tests this.
        QVERIFY(legacyServiceHosts()[0].endsWith(QLatin1Char('.') + legacyServiceHosts()[1]));
        // With the leading dot, a suffix match begins at a label boundary, so a host that merely
        // ends in the same letters does not match.
        QVERIFY(previewHostSuffix().startsWith(QLatin1Char('.')));
    }

    void canonical_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected");
        const QString former = legacyServiceHosts()[1];
        const QString app = appHostName();
        // The scheme becomes https and the port 8443 goes, while path, query and fragment stay.
        QTest::newRow("former host with port, path and query")
            << "http://" + former + ":8443/inbox?x=1#top" << "https://" + app + "/inbox?x=1#top";
        QTest::newRow("former host in capitals") << "https://" + former.toUpper() + "/a" << "https://" + app + "/a";
        QTest::newRow("user information kept") << "https://me@" + former + "/a" << "https://me@" + app + "/a";
        QTest::newRow("deployment host") << "https://branch-7" + previewHostSuffix() + "/p" << "https://" + app + "/p";
        // The suffix must end the host. Here another domain follows it, so the link belongs
        // elsewhere and comes back unchanged.
        QTest::newRow("suffix only inside the host")
            << "https://x" + previewHostSuffix() + ".example.org/p" << "https://x" + previewHostSuffix() + ".example.org/p";
        QTest::newRow("other host") << "https://example.org/p" << "https://example.org/p";
        QTest::newRow("mail link") << "mailto:someone@example.org" << "mailto:someone@example.org";
    }
    void canonical() {
        QFETCH(QString, link);
        QFETCH(QString, expected);
        QCOMPARE(canonicalAppURL(QUrl(link)).toString(), expected);
    }

    void replaceHosts() {
        const QString longer = legacyServiceHosts()[0];
        QCOMPARE(replaceLegacyDomains("Open " + longer + "/x"), "Open " + appHostName() + "/x");
        // The domain after an @ is a mail address, not a link to the app, and rewriting it would
        // send mail elsewhere.
        QCOMPARE(replaceLegacyDomains(QStringLiteral("Write to team@") + legacyDomain()),
                 QStringLiteral("Write to team@") + legacyDomain());
        QCOMPARE(replaceLegacyDomains(QStringLiteral("nothing here")), QStringLiteral("nothing here"));
    }

    void trusted_data() {
        QTest::addColumn<std::optional<QString>>("address");
        QTest::addColumn<QString>("expected");
        const QString builtIn = hostedMCPEndpoint().toString();
        QTest::newRow("current https") << std::optional<QString>("https://mcp.example.org/api/mcp") << "https://mcp.example.org/api/mcp";
        QTest::newRow("absent") << std::optional<QString>() << builtIn;
        QTest::newRow("http") << std::optional<QString>("http://mcp.example.org/api/mcp") << builtIn;
        // QUrl lowers the scheme when parsing, so a refusal here means that the text is compared
        // as written.
        QTest::newRow("HTTPS written in capitals") << std::optional<QString>("HTTPS://mcp.example.org/x") << builtIn;
        QTest::newRow("former host") << std::optional<QString>("https://" + legacyServiceHosts()[2] + "/api/mcp") << builtIn;
        QTest::newRow("deployment host") << std::optional<QString>("https://a" + previewHostSuffix() + "/mcp") << builtIn;
        QTest::newRow("not a URL") << std::optional<QString>("just words") << builtIn;
        // The scheme fits but the host is empty, so the scheme alone is not enough to keep an
        // address.
        QTest::newRow("no host") << std::optional<QString>("https:///path") << builtIn;
    }
    void trusted() {
        QFETCH(std::optional<QString>, address);
        QFETCH(QString, expected);
        QCOMPARE(trustedServiceLink(address), expected);
    }

    void makerNames_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        // Known ids are found in any case. The rows for mistral and lm studio show the first
        // letter of each word raised.
        QTest::newRow("GROK") << "GROK" << "xAI";
        QTest::newRow("codex") << "codex" << "OpenAI";
        QTest::newRow("mistral") << "mistral" << "Mistral";
        QTest::newRow("lm studio") << "lm studio" << "Lm Studio";
        QTest::newRow("openai-compatible") << "openai-compatible" << "Custom server";
    }
    void makerNames() {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(makerDisplayName(id), expected);
    }
};

// Both classes declare Q_OBJECT in a .cpp, so their moc output has to be included at the end,
// after the class definitions.
QL_TEST(TestServerTextHelpers)
QL_TEST(TestServiceLinks)
#include "tst_ServerTextHelpers.moc"
