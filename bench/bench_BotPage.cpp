#include "Quorlith/Bots/BotPage.h"
#include "Quorlith/Bots/rows/VoiceSampleAudio.h"
#include "Quorlith/Bots/rows/VoiceSamplePlayer.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"
#include "Quorlith/Stores/Bots/BotPages.h"
#include "Quorlith/Wire/BotPageRecords.h"
#include "Quorlith/Wire/Json.h"
#include "tests/Bots/BotsListWorld.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPixmap>
#include <QTest>
#include <algorithm>
#include <vector>

// Figures of a bot's own page: from the page answer to a painted book at 1200x800 (figure: under
// 50 ms); a 899<->900 width switch with a page open on the right, which must build no new right page;
// and the voice orb's read of the sample player's level (figure: under 10 us a read).
namespace {

// A bot's page as the service sends it, with something in every section.
QByteArray pageAnswer(const QString& id) {
    QJsonArray learned;
    for (int i = 0; i < 8; ++i)
        learned.append(QJsonObject{{"sentence", QStringLiteral("Invoices from supplier %1 are due on the 15th").arg(i)},
                                   {"noteId", QStringLiteral("fact-invoices-%1").arg(i)},
                                   {"changedAt", QStringLiteral("2026-12-%1T09:30:00Z").arg(i + 1, 2, 10, QLatin1Char('0'))}});
    const QStringList outcomes{"done", "failed", "pending", "held", "done"};
    QJsonArray work;
    for (int i = 0; i < outcomes.size(); ++i)
        work.append(QJsonObject{{"id", QStringLiteral("w%1").arg(i)},
                                {"title", QStringLiteral("Matched March invoice %1 to its order").arg(i)},
                                {"outcome", outcomes[i]},
                                {"at", QStringLiteral("2026-12-1%1T10:00:00Z").arg(i)}});
    QJsonArray schedules{QJsonObject{{"id", "s1"}, {"words", "Every Monday at 9"}, {"cron", "0 9 * * 1"}, {"enabled", true}},
                         QJsonObject{{"id", "s2"}, {"words", "Every day at 18"}, {"cron", "0 18 * * *"}, {"enabled", false}},
                         QJsonObject{{"id", "s3"}, {"words", "On the 1st of the month"}, {"cron", "0 8 1 * *"}}};
    QJsonArray tools{QJsonObject{{"id", "gmail"}, {"name", "Gmail"}, {"since", "2026-10-01T10:00:00Z"}},
                     QJsonObject{{"id", "stripe"}, {"name", "Stripe"}},
                     QJsonObject{{"id", "xero"}, {"name", "Xero"}, {"since", "2026-11-20T10:00:00Z"}},
                     QJsonObject{{"id", "sheets"}, {"name", "Sheets"}}};
    const QJsonObject page{
        {"id", id},
        {"name", "Ledger"},
        {"purpose", "Keep the books straight and chase late invoices"},
        {"look", QJsonObject{{"shape", "round"}, {"color", "teal"}}},
        {"learned", learned},
        {"learnedCount", 20},
        {"recentWork", work},
        {"schedules", schedules},
        {"schedulesWords", "Mondays, every evening, and monthly"},
        {"tools", tools},
        {"askLevel", QJsonObject{{"id", "money_and_deletes"}, {"words", "Money and deletes"}, {"line", "I ask before I pay or delete."}}},
        {"dailyLimit", QJsonObject{{"max", 100}, {"today", 30}, {"words", "Up to 100 a day"}}},
        {"runsOn", QJsonObject{{"pick", "auto"}, {"words", "Auto"}}},
        {"computer", QJsonObject{{"name", "Studio"}}},
        {"voice", QJsonObject{{"id", "ember"}, {"name", "Ember"}, {"speed", 1.1}, {"writingStyle", "warm"}}}};
    return QJsonDocument(page).toJson(QJsonDocument::Compact);
}

struct Figures {
    std::vector<double> values;
    void add(double ms) { values.push_back(ms); }
    [[nodiscard]] double median() {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    }
    [[nodiscard]] double worst() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// Lays out and shows what is waiting (widgets added to a shown layout appear through queued calls), then
// paints the whole page into a pixmap.
QPixmap painted(QWidget& widget) {
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::sendPostedEvents();
    return widget.grab();
}

// A decoder that hands back a loaded envelope and an output that plays at once; the orb's clock is the
// bench's to move.
class EnvelopeAudio final : public VoiceSampleAudio {
public:
    qint64 played = 0;
    void decode(QByteArray, std::function<void(std::optional<DecodedSample>)> done) override {
        DecodedSample sample;
        sample.envelope.resize(1500);  // 30 s
        for (size_t i = 0; i < sample.envelope.size(); ++i) sample.envelope[i] = -float(i % 60);
        done(std::move(sample));
    }
    bool play(const DecodedSample&, std::function<void()>) override { return true; }
    void stop() override {}
    [[nodiscard]] qint64 playedMs() const override { return played; }
};

}  // namespace

class BenchBotPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // From the answer's arrival to the painted book: decoding, then the store's change through the page's
    // rebuild, layout and paint. Each round opens a bot not seen before, so its store starts empty.
    void answerToPaintedBook() {
        BotsListWorld bots;
        QVERIFY(bots.account);
        Figures decode, paint, whole;
        for (int round = 0; round < 15; ++round) {
            const QString id = QStringLiteral("ledger%1").arg(round);
            const QByteArray body = pageAnswer(id);
            bots.service().on(QStringLiteral("GET"), QStringLiteral("/api/world/bots/") + id, FakeService::Response::json(body));

            QElapsedTimer clock;
            clock.start();
            const BotPageView decoded = BotPageView::fromJson(Json::parse(body));
            decode.add(clock.nsecsElapsed() / 1e6);
            QCOMPARE(decoded.learned.size(), 8);

            BotPageStore& store = bots.account->botPages().store(id);
            QElapsedTimer fromAnswer;
            QElapsedTimer fromShow;
            // Connected before the page, so it runs before the page's own rebuild on the same change.
            auto started = connect(&store, &BotPageStore::changed, this, [&] {
                if (store.page() && !fromAnswer.isValid()) fromAnswer.start();
            });
            BotPage page(*bots.account, bots.kit(), bots.router, id, [] {});
            page.resize(1200, 800);
            bool done = false;
            QPixmap shot;
            auto finished = connect(&store, &BotPageStore::changed, this, [&] {
                if (!store.page() || done) return;
                done = true;
                shot = painted(page);
                paint.add(fromAnswer.nsecsElapsed() / 1e6);
                whole.add(fromShow.nsecsElapsed() / 1e6);
            });
            fromShow.start();
            page.show();
            QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
            disconnect(started);
            disconnect(finished);
            QVERIFY(page.wide());
            QCOMPARE(shot.size(), QSize(1200, 800) * shot.devicePixelRatio());
            // To look at the book: QL_BENCH_SHOT_DIR names a folder of one's own for the first round's picture.
            if (const QString dir = qEnvironmentVariable("QL_BENCH_SHOT_DIR"); round == 0 && !dir.isEmpty())
                shot.save(QDir(dir).filePath(QStringLiteral("bench_BotPage_book.png")));
        }
        const double decodeMedian = decode.median();
        const double paintMedian = paint.median();
        qInfo("answer to painted book at 1200x800 over %zu rounds: decode median %.2f ms (worst %.2f), rebuild + layout + "
              "paint median %.2f ms (worst %.2f): %.2f ms in all (figure: under 50 ms); from show() over the local "
              "server median %.2f ms (worst %.2f)",
              paint.values.size(), decodeMedian, decode.worst(), paintMedian, paint.worst(), decodeMedian + paintMedian,
              whole.median(), whole.worst());
    }

    // 20 switches between 899 and 900 with a row's page open on the right: the same right page stays
    // (hidden while narrow), none is built, and each switch is laid out and painted.
    void narrowAndWideKeepTheRightPage() {
        BotsListWorld bots;
        QVERIFY(bots.account);
        const QString id = QStringLiteral("ledger");
        bots.service().on(QStringLiteral("GET"), QStringLiteral("/api/world/bots/") + id, FakeService::Response::json(pageAnswer(id)));
        BotPage page(*bots.account, bots.kit(), bots.router, id, [] {});
        page.resize(900, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(page.store().page());
        QTRY_VERIFY(page.wide());
        page.openRightPage(QStringLiteral("botpage.schedules"));
        QWidget* const right = page.rightPage();
        QVERIFY(right);
        painted(page);

        auto rightPages = [&page] {
            int count = 0;
            for (QWidget* child : page.findChildren<QWidget*>())
                if (child->objectName().startsWith(QStringLiteral("botpage.right.")) && child->objectName() != QStringLiteral("botpage.right.back"))
                    ++count;
            return count;
        };
        const int before = rightPages();
        QCOMPARE(before, 1);
        Figures switches;
        int built = 0;
        for (int i = 0; i < 20; ++i) {
            const bool wide = i % 2 == 1;
            QElapsedTimer clock;
            clock.start();
            page.resize(wide ? 900 : 899, 800);
            // The window system hands the new size over as an event.
            while (page.wide() != wide && clock.elapsed() < 2000) QCoreApplication::processEvents();
            painted(page);
            switches.add(clock.nsecsElapsed() / 1e6);
            QCOMPARE(page.wide(), wide);
            if (page.rightPage() != right) ++built;
            QCOMPARE(right->isVisible(), wide);
        }
        built += rightPages() - before;
        QCOMPARE(built, 0);
        qInfo("899<->900, 20 switches with a page open on the right: %d right pages built (figure: 0); per switch "
              "(resize, layout, paint) median %.2f ms, worst %.2f ms",
              built, switches.median(), switches.worst());
    }

    // The orb reads the level on every frame: a lookup in the envelope made when the sample was decoded.
    void levelRead() {
        TestNet net;
        FixedTokens tokens;
        FakeService service;
        service.on(QStringLiteral("GET"), QStringLiteral("/api/world/ask/voices/ember/sample"),
                   FakeService::Response{200, QByteArray("RIFF"), "audio/wav"});
        EnvelopeAudio audio;
        VoiceSamplePlayer player(net.api(service.base(), &tokens), audio);
        player.toggle(QStringLiteral("ember"), QStringLiteral("Ledger"));
        QTRY_COMPARE(player.playing(), std::optional<QString>(QStringLiteral("ember")));

        constexpr int reads = 1000000;
        volatile double sink = 0;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < reads; ++i) {
            audio.played = (qint64(i) * 7) % 30000;
            sink = sink + player.level();
        }
        const double perRead = double(clock.nsecsElapsed()) / reads;
        QVERIFY(sink > 0);
        qInfo("level: %d reads with a loaded 30 s envelope, %.1f ns a read (figure: under 10 us)", reads, perRead);
        player.stop();
        net.endOpenRequests();
    }
};

QL_TEST(BenchBotPage)
#include "bench_BotPage.moc"
