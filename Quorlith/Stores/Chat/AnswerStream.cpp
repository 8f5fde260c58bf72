/*
 * Follows the event stream of one reply and writes its growing text into the store, where the
 * streamed body takes precedence over the message's own body. start() takes up the text already
 * held and open() asks the service for the rest; events then extend, replace or complete it. The
 * stream's end leads to a reopening or to finish(), which tells the store and schedules this
 * object's deletion.
 */
#include "Quorlith/Stores/Chat/AnswerStream.h"

#include "Quorlith/Service/ServerEvents.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Stores/Chat/MarkdownMemo.h"
#include "Quorlith/Stores/Chat/TokenSignpost.h"
#include "Quorlith/Wire/AskWire.h"

namespace {

// Searches from the newest message back. The pointer leads into the store's list, so it must not
// be kept across a change to that list; callers copy the message before they edit it.
const AskThreadMessage* findReply(const QList<AskThreadMessage>& messages, const QString& id) {
    for (auto it = messages.crbegin(); it != messages.crend(); ++it)
        if (it->id == id) return &*it;
    return nullptr;
}

// An event that does not decode gives none, so one malformed event does not end the stream.
template <class T>
std::optional<T> decodeEvent(const QByteArray& data) {
    try {
        return T::fromJson(Json::parse(data));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

}

AnswerStream::AnswerStream(AskStore& store, QString replyId) : QObject(&store), store_(store), replyId_(std::move(replyId)) {}

AnswerStream::~AnswerStream() {
    if (stream_) stream_->stop();
}

// Tells a service that does not offer the stream from one that failed this time: status 404, 405
// or 501 counts as unavailable, while 500 or an error of another type does not.
bool AnswerStream::meansUnavailable(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const APIError& failure) {
        switch (failure.kind()) {
        case APIError::Kind::notFound:
        case APIError::Kind::notOnServer: return true;
        case APIError::Kind::server:
            return failure.status() == 404 || failure.status() == 405 || failure.status() == 501;
        default: return false;
        }
    } catch (...) {
        return false;
    }
}

QString AnswerStream::heldText() const {
    if (auto body = store_.streamBodies_.constFind(replyId_); body != store_.streamBodies_.constEnd()) return *body;
    if (const AskThreadMessage* reply = findReply(store_.messages_, replyId_)) return reply->body;
    return {};
}

void AnswerStream::start() {
    // The offset sent is the length of this text: with "Hello" held, the request says after=5 and
    // the next delta is appended behind it.
    running_ = heldText();
    open();
}

void AnswerStream::open() {
    again_ = false;
    heldShown_ = false;
    // "after" counts UTF-16 units of the text already held: where the service resumes.
    const QString path = QStringLiteral("/api/world/ask/stream?message=") + API::encodeQueryValue(replyId_) +
                         QStringLiteral("&after=") + QString::number(running_.size());
    // Deleted later, not at once, because a reopening runs inside the old stream's own ended
    // signal.
    if (stream_) stream_->deleteLater();
    stream_ = ServerEventStream::open(store_.api_, path, lastEventId_, this);
    connect(stream_, &ServerEventStream::eventReceived, this, &AnswerStream::onEvent);
    connect(stream_, &ServerEventStream::ended, this, &AnswerStream::onEnded);
}

// Unlike finish(), this does not report the end to the store.
void AnswerStream::cancel() {
    if (stream_) stream_->stop();
    state_ = State::closed;
    deleteLater();
}

void AnswerStream::onEvent(const ServerEvent& event) {
    // After finish() or cancel() the object lives on until the event loop deletes it; events
    // arriving in between must not write to the store.
    if (state_ != State::open) return;
    if (event.id) lastEventId_ = event.id;
    if (event.name == QLatin1String("delta")) {
        const std::optional<AskWire::D> delta = decodeEvent<AskWire::D>(event.data);
        if (!delta) return;
        running_ += delta->text;
        // Past what a reply shows, more words change nothing on screen: they grow the running text
        // alone (the finished reply brings them all), and the row is not drawn again for each.
        if (heldShown_) return;
        const AskThreadMessage* reply = findReply(store_.messages_, replyId_);
        if (!reply) return;  // the text waits in the running text for the next delta
        // The text on show is the streamed body, or the reply's own body before the first one.
        // With "Hel" running, a held "Helium" stays, while a held "Howdy" gives way to "Hel".
        const auto held = store_.streamBodies_.constFind(replyId_);
        const QString existing = held != store_.streamBodies_.constEnd() ? *held : reply->body;
        // Never backwards: a longer text that already begins with ours stays.
        QString text = running_.size() < existing.size() && existing.startsWith(running_) ? existing : running_;
        // What the row shows ends within the first maxShownBytes units (a unit is at least a byte); one
        // unit more tells it the rest is too long. A stream opened again resumes after the held text.
        if (text.size() > MarkdownText::maxShownBytes) {
            text.truncate(MarkdownText::maxShownBytes + 1);
            // Later deltas skip the store from here on, until a reset or a reopening lowers the
            // flag.
            heldShown_ = true;
        }
        store_.streamBodies_.insert(replyId_, text);
        AskThreadMessage copy = *reply;
        copy.body = text;
        TokenSignpost signpost;
        store_.live_->ingest(copy);
    } else if (event.name == QLatin1String("reset")) {
        const std::optional<AskWire::B> reset = decodeEvent<AskWire::B>(event.data);
        if (!reset) return;
        // A reset replaces the text and may shorten it, so the rule against going backwards is not
        // applied; later deltas append to this body.
        running_ = reset->body;
        heldShown_ = false;
        const AskThreadMessage* reply = findReply(store_.messages_, replyId_);
        if (!reply) return;
        store_.streamBodies_.insert(replyId_, reset->body);
        AskThreadMessage copy = *reply;
        copy.body = reset->body;
        TokenSignpost signpost;
        store_.live_->ingest(copy);
    } else if (event.name == QLatin1String("done")) {
        if (const std::optional<AskWire::F> done = decodeEvent<AskWire::F>(event.data)) {
            // Removed before the finished reply is applied, since a streamed body left behind
            // would still be preferred by heldText().
            store_.streamBodies_.remove(replyId_);
            if (const AskThreadMessage* reply = findReply(store_.messages_, replyId_)) {
                AskThreadMessage copy = *reply;
                // Without a body in the event the message keeps its own; without a state it
                // becomes "done".
                if (done->body) copy.body = *done->body;
                copy.state = done->state.value_or(QStringLiteral("done"));
                store_.apply({copy}, false);
            }
        }
        // Runs even if the event did not decode or the reply is not in the list, so the finished
        // message can still come from the service.
        store_.fetchNewer();
        finish(State::done);
    } else if (event.name == QLatin1String("again")) {
        // Just noted here; the reopening waits until this stream ends, and happens only if it ends
        // without an error.
        again_ = true;
    }
}

void AnswerStream::onEnded() {
    if (state_ != State::open || !stream_) return;
    const std::exception_ptr error = stream_->error();
    if (!error) {
        if (again_) {
            // Taken from the store again because the stored text can differ from the running one,
            // being cut or longer; the new offset must match what is held.
            running_ = heldText();
            open();
            return;
        }
        finish(State::closed);
        return;
    }
    // Set on the store, not on this stream, and before finish() calls streamEnded(), so the store
    // already knows when it hears of the end.
    if (meansUnavailable(error)) store_.streamUnavailable_ = true;
    finish(State::failed);
}

void AnswerStream::finish(State state) {
    // Changed before the stream is stopped, so anything the stop sets off is ignored by both
    // slots.
    state_ = state;
    if (stream_) stream_->stop();
    store_.streamEnded(replyId_);
    deleteLater();
}

#include "moc_AnswerStream.cpp"
