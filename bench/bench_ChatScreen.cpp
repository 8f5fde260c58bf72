#include "Quorlith/ChatScreen/AskView.h"
#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/Composer.h"
#include "Quorlith/ChatScreen/ComposerField.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "tests/Cards/CardFixtures.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include "Quorlith/ChatScreen/MessageRow.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QTest>

#include <algorithm>

namespace {

constexpr int chatSize = 10000;
// The chat a new message lands in.
constexpr int growingChatSize = 2000;

QList<AskThreadMessage> bigChat(int count) {
    QList<AskThreadMessage> messages;
    messages.reserve(count);
    for (int i = 1; i <= count; ++i) {
        AskThreadMessage m;
        m.id = QStringLiteral("m%1").arg(i);
        m.seq = i;
        m.role = i % 2 ? QStringLiteral("user") : QStringLiteral("assistant");
        m.kind = i % 2 ? QStringLiteral("question") : QStringLiteral("answer");
        m.body = QStringLiteral("Message number %1 with a few words of text in it, like a real chat line.").arg(i);
        m.state = i == count ? QStringLiteral("working") : QStringLiteral("done");
        m.at = m.updatedAt = QStringLiteral("2026-12-16T10:00:00Z");
        messages.append(m);
    }
    return messages;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double percentile(QList<double> values, int p) {
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, values.size() * p / 100));
}

// Counts the paints of the timeline's viewport and the area they covered.
class PaintWatch final : public QObject {
public:
    int paints = 0;
    qint64 largest = 0;  // the largest area one paint covered
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            const QRect area = static_cast<QPaintEvent*>(event)->region().boundingRect();
            largest = std::max(largest, qint64(area.width()) * area.height());
        }
        return false;
    }
};

}

// Figures of the chat screen with a 10,000-message chat open: its first paint, a key typed into the
// composer, and a streamed token's repaint; and a new message landing in a 2,000-message chat.
class BenchChatScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<AppWorld> world;
    std::unique_ptr<WindowController> window;
    AccountSession* account = nullptr;

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        world->service().on("GET", "/api/world/ask/thread",
                            FakeService::Response::json(R"({"stored":true,"messages":[],"cursor":0})"));
        account = world->signIn();
        QVERIFY(account);
        window = std::make_unique<WindowController>(world->context(), world->screenParts());
        const QString function = QString::fromLatin1(QTest::currentTestFunction());
        const int size = function == QLatin1String("newMessage") || function == QLatin1String("streamedReply") ? growingChatSize : chatSize;
        account->ask().apply(bigChat(size), false);
        QCOMPARE(account->ask().messages().size(), size);
    }
    void cleanup() {
        window.reset();
        world.reset();
    }

    void firstPaint() {
        QList<double> times;
        for (int round = 0; round < 7; ++round) {
            QElapsedTimer clock;
            clock.start();
            AskView view(*window, *account);
            view.resize(1000, 800);
            view.show();
            QCoreApplication::processEvents();
            const QPixmap picture = view.grab();
            times.append(double(clock.nsecsElapsed()) / 1e6);
            QVERIFY(!picture.isNull());
            QCOMPARE(view.timeline()->rows().shownEntries(), 40);
        }
        qInfo("first paint of the chat screen with a 10,000-message chat (build, lay out, paint): median %.1f ms, "
              "slowest %.1f ms (of 7)",
              median(times), *std::max_element(times.begin(), times.end()));
    }

    void typing() {
        AskView view(*window, *account);
        view.resize(1000, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        ComposerField* field = view.composer()->field();
        QList<double> times;
        const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog ");
        for (int i = 0; i < 400; ++i) {
            const QChar key = words.at(i % words.size());
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(field, key.toLatin1());
            // The key's whole effect: the draft stored, the composer laid out and painted.
            field->repaint();
            QCoreApplication::processEvents();
            times.append(double(clock.nsecsElapsed()) / 1e6);
        }
        QCOMPARE(view.draft().size(), 400);
        qInfo("a key typed into the composer with a 10,000-message chat open (draft kept, laid out, painted): "
              "median %.2f ms, p99 %.2f ms (of 400)",
              median(times), percentile(times, 99));
    }

    void streamedTokenRepaint() {
        AskView view(*window, *account);
        view.resize(1000, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        AskStore& store = account->ask();
        const AskThreadMessage reply = store.messages().last();
        store.live().ingest(reply);
        // Settled first: the layout and paints the ingest asked for are done before the timing.
        for (int i = 0; i < 5; ++i) {
            Q_EMIT store.live().entryChanged(reply.id);
            QTest::qWait(20);
        }
        ChatTimelineList* list = view.timeline()->list();
        const int row = view.timeline()->rows().rowOf(reply.id);
        QVERIFY(row >= 0);
        // The list shows the rows through its own model (what a screen reader says of them): its index
        // of the row, not the store's model's, is the one it knows a place for.
        const QModelIndex shown = list->model()->index(row, 0);
        list->scrollToEnd();
        QTest::qWait(50);
        QVERIFY(list->viewport()->rect().intersects(list->visualRect(shown)));
        PaintWatch watch;
        list->viewport()->installEventFilter(&watch);
        QList<double> times;
        QRect rowRect;
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer clock;
            clock.start();
            Q_EMIT store.live().entryChanged(reply.id);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            times.append(double(clock.nsecsElapsed()) / 1e6);
            rowRect = list->visualRect(shown);
        }
        list->viewport()->removeEventFilter(&watch);
        qInfo("a streamed token's repaint in a 10,000-message chat: median %.3f ms, p99 %.3f ms (of 200); %d paints, "
              "the largest covering %lld px of the viewport's %lld px (the row is %lld px)",
              median(times), percentile(times, 99), watch.paints, watch.largest,
              qint64(list->viewport()->width()) * list->viewport()->height(), qint64(rowRect.width()) * rowRect.height());
    }

    // A message arriving at the bottom of a 2,000-message chat followed at its newest row: the store's
    // merge, the list's edits (the window slides: one row off the top, one on at the bottom), the new
    // row's widget and the paint, all on the GUI thread.
    void newMessage() {
        AskView view(*window, *account);
        view.resize(1000, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        AskStore& store = account->ask();
        ChatTimelineView* timeline = view.timeline();
        QTRY_VERIFY(timeline->rowWidgetCount() > 0);
        QTest::qWait(100);
        const auto settle = [] {
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            }
        };
        settle();
        QList<double> times;
        QList<double> merges;
        int kept = 0;
        int seq = growingChatSize;
        for (int round = 0; round < 60; ++round) {
            // The newest row before the message: it stays in view and should keep its widget.
            const QString previous = QStringLiteral("m%1").arg(seq);
            const QPointer<MessageRow> before = timeline->rowWidget(previous);
            ++seq;
            AskThreadMessage m = bigChat(1).first();
            m.id = QStringLiteral("m%1").arg(seq);
            m.seq = seq;
            m.role = seq % 2 ? QStringLiteral("user") : QStringLiteral("assistant");
            m.kind = seq % 2 ? QStringLiteral("question") : QStringLiteral("answer");
            m.state = QStringLiteral("done");
            QElapsedTimer clock;
            clock.start();
            store.apply({m}, true);
            merges.append(double(clock.nsecsElapsed()) / 1e6);
            settle();
            times.append(double(clock.nsecsElapsed()) / 1e6);
            if (before && timeline->rowWidget(previous) == before.data()) ++kept;
        }
        QCOMPARE(timeline->rows().shownEntries(), 40);
        QTRY_VERIFY(timeline->rowWidget(QStringLiteral("m%1").arg(seq)));
        qInfo("a new message in a 2,000-message chat (merged, the list's window slid, its row made, laid out, painted): "
              "median %.2f ms, p99 %.2f ms (of 60), of which the store's merge and the list's edits median %.2f ms; "
              "the previous newest row kept its widget in %d of 60",
              median(times), percentile(times, 99), median(merges), kept);
    }

    // A reply of 2,000 words streamed into a 2,000-message chat at its newest row, in pieces of four
    // words, as the service sends it: a step line now and then (each a changed record), a table in the
    // middle of the words, and at the end a card and its settled pieces. Every update, from the merge
    // to the paint, is one pause of the GUI thread; the longest counts.
    void streamedReply() {
        AskView view(*window, *account);
        view.resize(1000, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        AskStore& store = account->ask();
        ChatTimelineView* timeline = view.timeline();
        QTRY_VERIFY(timeline->rowWidgetCount() > 0);
        // Three turns of the event loop, each ending in a paint: the longest turn is the longest pause
        // (the first counts from `since`, the store's merge, which runs in the turn that read the answer).
        double slice = 0;
        const auto settle = [&slice](const QElapsedTimer* since = nullptr) {
            slice = 0;
            for (int i = 0; i < 3; ++i) {
                QElapsedTimer turn;
                turn.start();
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
                slice = std::max(slice, double(i == 0 && since ? since->nsecsElapsed() : turn.nsecsElapsed()) / 1e6);
            }
        };
        settle();
        AskThreadMessage reply = bigChat(1).first();
        reply.id = QStringLiteral("reply");
        reply.seq = growingChatSize + 1;
        reply.role = QStringLiteral("assistant");
        reply.kind = QStringLiteral("answer");
        reply.state = QStringLiteral("working");
        reply.body.clear();
        store.live().setReduceMotion([] { return true; });  // every word shown as it lands
        store.apply({reply}, true);
        settle();
        QStringList words;
        for (int i = 0; i < 2000; ++i) words.append(QStringLiteral("word%1").arg(i));
        const QString table = QStringLiteral("\n\n| Item | Price | Note |\n|---|---|---|\n| Beans | 12 | fresh |\n"
                                             "| Milk | 3 | oat |\n| Cups | 40 | paper |\n\n");
        QList<double> times;
        QList<double> slices;
        int steps = 0;
        for (int at = 0; at < words.size(); at += 4) {
            reply.body += words.mid(at, 4).join(QLatin1Char(' ')) + QLatin1Char(' ');
            if (at == 1000) reply.body += table;
            if (at % 200 == 0) {
                reply.step = QStringLiteral("Step %1: reading the menu").arg(++steps);
                reply.updatedAt = QStringLiteral("2026-12-16T10:%1:00Z").arg(steps, 2, 10, QLatin1Char('0'));
            }
            QElapsedTimer clock;
            clock.start();
            store.apply({reply}, true);
            settle(&clock);
            times.append(double(clock.nsecsElapsed()) / 1e6);
            slices.append(slice);
        }
        reply.state = QStringLiteral("done");
        QJsonObject card = CardFixtures::meetingCard();
        QJsonObject create = card.value(QStringLiteral("createSurface")).toObject();
        create.insert(QStringLiteral("catalogId"), store.cardCatalogId());
        card.insert(QStringLiteral("createSurface"), create);
        reply.surfaces = {JSONValue::fromJson(card)};
        QElapsedTimer clock;
        clock.start();
        store.apply({reply}, true);
        settle(&clock);
        const double end = double(clock.nsecsElapsed()) / 1e6;
        const double endSlice = slice;
        const MessageRow* row = timeline->rowWidget(QStringLiteral("reply"));
        QVERIFY(row);
        // Where the time goes: an update late in the reply against one early in it (the answer's text
        // is laid out whole to measure its height).
        qInfo("the reply's first 100 updates median %.2f ms, its last 100 median %.2f ms",
              median(times.mid(0, 100)), median(times.mid(times.size() - 100)));
        qInfo("a 2,000-word reply streamed into a 2,000-message chat (%lld updates, %d step lines, a table; merged, set, laid "
              "out, painted, over three turns of the event loop): longest %.2f ms, p99 %.2f ms, median %.2f ms; its end with a "
              "card %.2f ms; the row drew %d records and made %d pieces; %lld card(s) shown",
              qint64(times.size()), steps, *std::max_element(times.cbegin(), times.cend()), percentile(times, 99), median(times),
              end, row->updates(), row->piecesMade(), qint64(row->cardViews().size()));
        qInfo("the same as pauses (the longest turn of the event loop per update): longest %.2f ms, p99 %.2f ms, median %.2f "
              "ms; at its end with a card %.2f ms",
              *std::max_element(slices.cbegin(), slices.cend()), percentile(slices, 99), median(slices), endSlice);
    }
};

QL_TEST(BenchChatScreen)
#include "bench_ChatScreen.moc"
