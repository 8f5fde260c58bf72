/*
 * Keeps one event stream open for the store and hands it the messages that decode. The request is
 * built from the position reached, events move that position forward, and the way a stream ends
 * decides between reopening at once, retrying later and giving up. The position and the live and
 * unavailable flags sit in the store, so they outlast a single feed, and the poll loop picks its
 * interval by the live flag.
 */
#include "Quorlith/Stores/Chat/ThreadFeed.h"

#include "Quorlith/Service/ServerEvents.h"
#include "Quorlith/Stores/Chat/AnswerStream.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatClock.h"

namespace {

// A decimal integer: an optional sign, then digits only, within 64 bits.
std::optional<qint64> decimal(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    qsizetype start = (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-')) ? 1 : 0;
    if (start == text.size()) return std::nullopt;
    // toLongLong alone would accept white space around the number, so the characters are checked
    // first and it only has to judge the range: "+12" gives 12, " 12" gives none.
    for (qsizetype i = start; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

}

ThreadFeed::ThreadFeed(AskStore& store) : QObject(&store), store_(store) {}

ThreadFeed::~ThreadFeed() {
    if (stream_) stream_->stop();
}

void ThreadFeed::start() {
    // Must come before open, which puts this number into the request: with 25 streamed and 40
    // already in the store, the stream asks for what follows 40.
    store_.streamCursor_ = std::max(store_.streamCursor_, store_.cursor_);
    open();
}

void ThreadFeed::stop() {
    ++wait_;
    // Set before the stream is stopped, so an end or event it still reports is ignored.
    state_ = State::ended;
    if (stream_) {
        stream_->stop();
        stream_->deleteLater();
        stream_.clear();
    }
}

void ThreadFeed::open() {
    ++wait_;
    if (state_ == State::ended) return;
    if (store_.eventsUnavailable_) {
        state_ = State::unavailable;
        return;
    }
    state_ = State::opening;
    if (stream_) stream_->deleteLater();
    stream_ = ServerEventStream::open(store_.api_, QStringLiteral("/api/world/ask/events?after=") +
                                                       QString::number(store_.streamCursor_),
                                      lastEventId_, this);
    connect(stream_, &ServerEventStream::eventReceived, this, &ThreadFeed::onEvent);
    connect(stream_, &ServerEventStream::ended, this, &ThreadFeed::onEnded);
}

void ThreadFeed::onEvent(const ServerEvent& event) {
    if (state_ == State::ended) return;
    store_.eventsLive_ = true;
    state_ = State::live;
    if (event.id) {
        lastEventId_ = event.id;
        // The position only moves forward: at 50, an id of "57" raises it and "42" does not. An id
        // that is no number is still kept as the last event id.
        if (const auto position = decimal(*event.id)) store_.streamCursor_ = std::max(store_.streamCursor_, *position);
    }
    if (event.name != QLatin1String("message")) return;
    AskThreadMessage message;
    try {
        message = AskThreadMessage::fromJson(Json::parse(event.data));
    } catch (const DecodingError&) {
        return;
    }
    // The message's own number counts too, so the position also advances on events without an id.
    store_.streamCursor_ = std::max(store_.streamCursor_, message.seq);
    store_.takeFeedMessage(std::move(message));
}

void ThreadFeed::onEnded() {
    if (state_ == State::ended || !stream_) return;
    const std::exception_ptr error = stream_->error();
    if (!error) {
        // A normal close: open again at once, from the position reached.
        store_.eventsLive_ = false;
        state_ = State::opening;
        const quint64 wait = ++wait_;
        store_.clock_.after(0, this, [this, wait] {
            if (wait == wait_) open();
        });
        return;
    }
    if (AnswerStream::meansUnavailable(error)) {
        store_.eventsUnavailable_ = true;
        store_.eventsLive_ = false;
        state_ = State::unavailable;
        return;
    }
    // The live flag keeps its value until the retry fires; a short break does not change the
    // polling interval at once.
    state_ = State::waiting;
    const quint64 wait = ++wait_;
    store_.clock_.after(retryMs, this, [this, wait] {
        if (wait != wait_) return;
        store_.eventsLive_ = false;
        open();
    });
}

#include "moc_ThreadFeed.cpp"
