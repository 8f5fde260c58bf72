// The two event streams of the chat: the answer stream of one reply ("delta", "reset", "done",
// "again") and the thread event feed ("message" for every new or changed message of the workspace).

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// Serves both streams by long waiting: a handler checks the request and records where the client
// stands, then the HTTP library calls a pump function again and again for the next bytes. Each
// pump call takes the store's lock, sleeps on its condition variable until there is news or this
// interval is over, and writes after letting the lock go, so a slow client does not hold up the
// store. The position sent as the event id is what a client can hand back as "after" when it
// reconnects.
constexpr auto keepAlive = std::chrono::seconds(15);
// An answer stream that stays open this long while its reply still works is asked to reconnect.
constexpr qint64 maxAnswerStreamMs = 60 * 1000;
// A line that starts with a colon is a comment in an event stream: clients ignore it, but the
// connection sees traffic.
const QByteArray keepAliveComment = ": keep-alive\n\n";

// What one connection has been sent so far. The two counters start at the reply's values when the
// stream opens, so a rotation from before that does not send the client away again.
struct AnswerStream {
    QString business;
    QString messageId;
    qint64 position = 0;  // UTF-16 units of the reply's text the client holds
    int resets = 0;
    int rotations = 0;
    qint64 openedMs = 0;
};

struct FeedStream {
    QString business;
    qint64 last = 0;  // the highest change sent
};

bool write(httplib::DataSink& sink, const QByteArray& bytes) {
    return sink.is_writable() && sink.write(bytes.constData(), size_t(bytes.size()));
}

// Writes what the reply has that the client does not, or waits for it. Returns false to drop the connection.
bool pumpAnswer(Store& store, AnswerStream& stream, httplib::DataSink& sink) {
    QByteArray out;
    bool end = false;
    bool done = false;
    {
        std::unique_lock lock(store.mutex);
        // Set once per call, outside the loop, so wake-ups for other messages do not push the
        // keep-alive back.
        const auto wakeBy = std::chrono::steady_clock::now() + keepAlive;
        while (out.isEmpty()) {
            if (store.stopping) return false;
            // Looked up again on each pass, because waiting releases the lock and the workspace or
            // the reply may have changed or gone meanwhile.
            Workspace* ws = store.workspace(stream.business);
            const Message* reply = ws ? ws->message(stream.messageId) : nullptr;
            if (!reply) {
                // A reply that no longer exists ends the stream normally, without a "done" event.
                end = true;
                break;
            }
            const QString& body = reply->body;
            // The text was replaced, or the client claims more than there is, so a delta cannot be
            // right. With 14 units of text and a client at 20, the whole body is sent and the
            // position becomes 14.
            if (reply->resets != stream.resets || stream.position > body.size()) {
                stream.resets = reply->resets;
                stream.position = body.size();
                out += Http::sseEvent(QStringLiteral("reset"), {{QStringLiteral("body"), body}}, QString::number(stream.position));
            } else if (body.size() > stream.position) {
                // Only the missing tail is sent: a client at 10 of 14 units gets the last 4, with
                // 14 as the event id.
                const QString piece = body.mid(stream.position);
                stream.position = body.size();
                out += Http::sseEvent(QStringLiteral("delta"), {{QStringLiteral("text"), piece}}, QString::number(stream.position));
            }
            // Checked after the text, so the last piece and "done" leave in the same write. It
            // also comes before the reconnect check, so a finished reply does not send its client
            // round again.
            if (reply->state != QLatin1String("working")) {
                out += Http::sseEvent(QStringLiteral("done"), {{QStringLiteral("state"), reply->state}, {QStringLiteral("body"), body}});
                done = true;
                end = true;
            } else if (reply->rotations != stream.rotations || Http::nowMs() - stream.openedMs > maxAnswerStreamMs) {
                out += Http::sseEvent(QStringLiteral("again"), {});
                end = true;
            }
            // Must come before the wait, or events that are ready would sit until the next change.
            if (!out.isEmpty() || end) break;
            if (store.changed.wait_until(lock, wakeBy) == std::cv_status::timeout) out = keepAliveComment;
        }
    }
    // A failed write returns before the count below, so a broken connection is not counted as
    // finished.
    if (!out.isEmpty() && !write(sink, out)) return false;
    if (done) {
        // Counted once the end is written, so the count says the client was sent the whole answer.
        std::lock_guard lock(store.mutex);
        // The lock was released for the write, so the earlier pointer may be stale and the reply
        // is looked up anew.
        Workspace* ws = store.workspace(stream.business);
        if (Message* reply = ws ? ws->message(stream.messageId) : nullptr) ++reply->streamsFinished;
    }
    if (end) sink.done();
    return true;
}

// Sends messages whose change number is above the last one sent. A message that changed twice
// between two passes goes out once, in its newest form. This stream has no end of its own: it runs
// until a write fails, the workspace is gone or the store stops.
bool pumpFeed(Store& store, FeedStream& stream, httplib::DataSink& sink) {
    QByteArray out;
    {
        std::unique_lock lock(store.mutex);
        const auto wakeBy = std::chrono::steady_clock::now() + keepAlive;
        while (out.isEmpty()) {
            if (store.stopping) return false;
            Workspace* ws = store.workspace(stream.business);
            if (!ws) return false;
            std::vector<const Message*> changed;
            for (const Message& message : ws->messages)
                if (message.change > stream.last) changed.push_back(&message);
            // Rising order keeps the event ids rising, so a client cut off midway can resume from
            // the last id it saw.
            std::sort(changed.begin(), changed.end(), [](const Message* a, const Message* b) { return a->change < b->change; });
            // Keeps the newest 200. Of 250 changed messages the 50 oldest are skipped, and the
            // position moves past them as well.
            if (changed.size() > 200) changed.erase(changed.begin(), changed.end() - 200);
            for (const Message* message : changed) {
                out += Http::sseEvent(QStringLiteral("message"), message->toJson(), QString::number(message->change));
                stream.last = message->change;
            }
            if (!out.isEmpty()) break;
            if (store.changed.wait_until(lock, wakeBy) == std::cv_status::timeout) out = keepAliveComment;
        }
    }
    return write(sink, out);
}

// Empty text counts as 0, while "12x" or "-1" is refused. On false the error has already been
// sent, so the caller just returns.
bool readCount(Call& call, const char* key, qint64& value) {
    bool ok = true;
    const QString text = call.query(key);
    value = text.isEmpty() ? 0 : text.toLongLong(&ok);
    if (ok && value >= 0) return true;
    Http::sendError(call.res, 400, QStringLiteral("\"%1\" must be a whole number.").arg(QLatin1String(key)));
    return false;
}

void openStream(Call& call) {
    call.res.status = 200;
    call.res.set_header("Cache-Control", "no-cache");
}

}

void addStreamRoutes(Router& router, Services& services) {
    Store& store = services.store;

    router.add("GET", QStringLiteral("/api/world/ask/stream"), Guard::User, [&store](Call& call) {
        const QString messageId = call.query("message");
        qint64 after = 0;
        if (messageId.isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("Name the reply with \"message\"."));
        if (!readCount(call, "after", after)) return;
        Message* reply = call.workspace->message(messageId);
        if (!reply) return Http::sendError(call.res, 404, QStringLiteral("No stream."));
        ++reply->streamsOpened;
        // Shared ownership, because the provider runs after this handler has returned and its
        // calls must all see the same position.
        auto stream = std::make_shared<AnswerStream>(
            AnswerStream{call.workspace->businessId, messageId, after, reply->resets, reply->rotations, Http::nowMs()});
        openStream(call);
        call.res.set_chunked_content_provider(
            "text/event-stream", [&store, stream](size_t, httplib::DataSink& sink) { return pumpAnswer(store, *stream, sink); });
    });

    router.add("GET", QStringLiteral("/api/world/ask/events"), Guard::User, [&store](Call& call) {
        qint64 after = 0;
        if (!readCount(call, "after", after)) return;
        // A client without a position starts from now, not from the whole history.
        const qint64 counter = call.workspace->counter;
        // A position ahead of the counter is pulled back to it; otherwise a client at 500 with the
        // counter at 120 would hear nothing until the counter passed 500. A client at 100 first
        // gets what changed after 100.
        auto stream = std::make_shared<FeedStream>(FeedStream{call.workspace->businessId, after > 0 ? std::min(after, counter) : counter});
        openStream(call);
        call.res.set_chunked_content_provider(
            "text/event-stream", [&store, stream](size_t, httplib::DataSink& sink) { return pumpFeed(store, *stream, sink); });
    });
}
