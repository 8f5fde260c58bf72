#include "Quorlith/Service/ServerEvents.h"

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/AccessTokens.h"
#include "Quorlith/Service/Network.h"
#include "Quorlith/Service/RequestScope.h"
#include "Quorlith/Service/StreamedReply.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>

Q_DECLARE_LOGGING_CATEGORY(lcService)

namespace {

const QByteArray byteOrderMark("\xEF\xBB\xBF", 3);

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArray trimmed(const char* begin, const char* end) {
    while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;
    return QByteArray(begin, end - begin);
}

bool startsWith(const QByteArray& text, const char* prefix, qsizetype length) {
    return text.size() >= length && std::memcmp(text.constData(), prefix, size_t(length)) == 0;
}

// JSON's own blanks: any other byte outside a string is part of the value, or garbage.
bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}

void ServerEventParser::feed(const QByteArray& chunk, QList<ServerEvent>& out) {
    if (overflowed_) return;
    if (headDone_) {
        scan(chunk.constData(), chunk.size(), out);
        return;
    }
    // One UTF-8 byte-order mark at the very start of the stream is dropped, also when its bytes come
    // in separate reads; left in, it would make the first line an unknown field and lose that line.
    head_.append(chunk);
    if (head_.size() < byteOrderMark.size() && byteOrderMark.startsWith(head_)) return;
    headDone_ = true;
    const QByteArray head = std::move(head_);
    head_.clear();
    const qsizetype skip = head.startsWith(byteOrderMark) ? byteOrderMark.size() : 0;
    scan(head.constData() + skip, head.size() - skip, out);
}

void ServerEventParser::scan(const char* bytes, qsizetype n, QList<ServerEvent>& out) {
    qsizetype i = 0;
    if (skipLineFeed_ && n > 0) {
        if (bytes[0] == '\n') i = 1;
        skipLineFeed_ = false;
    }
    while (i < n && !overflowed_) {
        qsizetype j = i;
        while (j < n && bytes[j] != '\n' && bytes[j] != '\r') ++j;
        if (partial_.size() + (j - i) > maxLineBytes) return overflow();
        if (j == n) {
            partial_.append(bytes + i, n - i);
            return;
        }
        if (partial_.isEmpty()) {
            line(QByteArray::fromRawData(bytes + i, j - i), out);
        } else {
            partial_.append(bytes + i, j - i);
            const QByteArray whole = std::move(partial_);
            partial_.clear();
            line(whole, out);
        }
        if (bytes[j] == '\r') {
            if (j + 1 < n) {
                if (bytes[j + 1] == '\n') ++j;
            } else {
                skipLineFeed_ = true;
            }
        }
        i = j + 1;
    }
}

void ServerEventParser::finish(QList<ServerEvent>& out) {
    if (overflowed_) return;
    if (!headDone_) {
        // A body shorter than a byte-order mark: its bytes are read as they are.
        headDone_ = true;
        const QByteArray head = std::move(head_);
        head_.clear();
        scan(head.constData(), head.size(), out);
    }
    if (!partial_.isEmpty()) {
        const QByteArray last = std::move(partial_);
        partial_.clear();
        line(last, out);
    }
    if (!overflowed_) dispatch(out);
}

void ServerEventParser::line(const QByteArray& text, QList<ServerEvent>& out) {
    const char* begin = text.constData();
    const char* end = begin + text.size();
    if (text.isEmpty()) {
        dispatch(out);
    } else if (text.at(0) == ':') {
        // a comment
    } else if (startsWith(text, "event:", 6)) {
        if (!data_.isEmpty()) out.append(ServerEvent{name_, data_, id_});
        clearData();
        name_ = QString::fromUtf8(trimmed(begin + 6, end));
    } else if (startsWith(text, "id:", 3)) {
        const QByteArray value = trimmed(begin + 3, end);
        // An id holding a NUL could not be sent back as "Last-Event-ID": the whole field is ignored.
        if (value.contains('\0')) return;
        if (!data_.isEmpty()) dispatch(out);
        id_ = QString::fromUtf8(value);
    } else if (startsWith(text, "data:", 5)) {
        const QByteArray value = trimmed(begin + 5, end);
        if (data_.size() + 1 + value.size() > maxDataBytes) return overflow();
        if (!data_.isEmpty()) data_.append('\n');
        data_.append(value);
        if (dataComplete()) dispatch(out);
    }
    // retry lines, other fields and lines without a colon change nothing
}

void ServerEventParser::dispatch(QList<ServerEvent>& out) {
    if (!data_.isEmpty()) out.append(ServerEvent{name_, data_, id_});
    name_ = QStringLiteral("message");
    clearData();
}

void ServerEventParser::clearData() {
    data_.clear();
    scanned_ = 0;
    shape_ = Shape::none;
    depth_ = 0;
    inString_ = escaped_ = false;
    parsed_.reset();
}

void ServerEventParser::overflow() {
    overflowed_ = true;
    partial_.clear();
    clearData();
}

bool ServerEventParser::dataComplete() {
    // Brackets are counted outside strings only. A value whose brackets have not closed, one that
    // does not open with "{" or "[", or one followed by more than blanks cannot parse; the parser
    // itself judges only a value whose outer brackets closed, once, as no later data can mend it.
    const char* bytes = data_.constData();
    for (; scanned_ < data_.size() && shape_ != Shape::never; ++scanned_) {
        const char c = bytes[scanned_];
        switch (shape_) {
        case Shape::none:
            if (c == '{' || c == '[') {
                shape_ = Shape::open;
                depth_ = 1;
            } else if (!isJsonBlank(c)) {
                shape_ = Shape::never;
            }
            break;
        case Shape::open:
            if (inString_) {
                if (escaped_) escaped_ = false;
                else if (c == '\\') escaped_ = true;
                else if (c == '"') inString_ = false;
            } else if (c == '"') {
                inString_ = true;
            } else if (c == '{' || c == '[') {
                ++depth_;
            } else if ((c == '}' || c == ']') && --depth_ == 0) {
                shape_ = Shape::closed;
            }
            break;
        case Shape::closed:
            if (!isJsonBlank(c)) shape_ = Shape::never;
            break;
        case Shape::never: break;
        }
    }
    if (shape_ != Shape::closed) return false;
    if (!parsed_) {
        ++jsonParses_;
        QJsonParseError error;
        QJsonDocument::fromJson(data_, &error);
        parsed_ = error.error == QJsonParseError::NoError;
    }
    return *parsed_;
}

ServerEventStream* ServerEventStream::open(const API& api, const QString& path, std::optional<QString> lastEventId,
                                           QObject* parent) {
    auto* stream = new ServerEventStream(parent);
    stream->start(api, path, std::move(lastEventId));
    return stream;
}

ServerEventStream::~ServerEventStream() {
    stopped_ = true;
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

QString ServerEventStream::errorText() const {
    if (!error_) return {};
    try {
        std::rethrow_exception(error_);
    } catch (const Failure& failure) {
        return failure.text();
    } catch (...) {
        return {};
    }
}

void ServerEventStream::start(const API& api, QString path, std::optional<QString> lastEventId) {
    [](QPointer<ServerEventStream> self, API api, QString path, std::optional<QString> lastEventId) -> QCoro::Task<> {
        std::optional<QString> token;
        try {
            token = co_await api.tokens()->validAccessToken();
        } catch (...) {
            if (self && !self->stopped_) self->finishWith(std::current_exception());
            co_return;
        }
        if (!self || self->stopped_) co_return;
        if (!api.open()) {
            self->finishWith(std::make_exception_ptr(APIError::network()));
            co_return;
        }
        if (!token) {
            self->finishWith(std::make_exception_ptr(APIError::noSession()));
            co_return;
        }
        const auto url = Network::resolve(api.base(), path);
        if (!url) {
            self->finishWith(std::make_exception_ptr(APIError::badResponse()));
            co_return;
        }
        QNetworkRequest request = Network::request(*url);
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        request.setRawHeader("X-QL-Cards", "chat.v1");
        request.setRawHeader("Accept", "text/event-stream");
        if (lastEventId) request.setRawHeader("Last-Event-ID", lastEventId->toUtf8());
        if (const auto& business = api.business(); business && !business->isEmpty())
            request.setRawHeader("x-quorlith-business", business->toUtf8());
        // Read over a connection of its own, which knows where the body ends: a feed cut between two
        // chunks is a failure even when Qt's own reply would finish it without an error.
        QNetworkReply* reply = new StreamedReply(request, api.network());
        if (api.links().scope) api.links().scope->track(reply);
        self->attach(reply);
    }(this, api, std::move(path), std::move(lastEventId));
}

void ServerEventStream::attach(QNetworkReply* reply) {
    reply_ = reply;
    timedOut_ = std::make_shared<bool>(false);
    Network::armIdleTimeout(reply, 300, timedOut_);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (!headChecked_) checkHead();
    });
    connect(reply, &QNetworkReply::readyRead, this, &ServerEventStream::read);
    connect(reply, &QNetworkReply::finished, this, &ServerEventStream::finished);
}

bool ServerEventStream::checkHead() {
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return false;  // no head yet
    headChecked_ = true;
    const int code = status.toInt();
    const QByteArray type = reply_->rawHeader("Content-Type");
    std::optional<APIError> refusal;
    if (code == 401) refusal = APIError::unauthorized();
    else if (code == 404) refusal = APIError::notFound(Fallback::noStream);
    else if (code >= 200 && code <= 299 && type.contains("text/event-stream")) refusal = std::nullopt;
    else if (code == 200) refusal = APIError::server(501, Fallback::noStream);
    else refusal = APIError::server(code, Fallback::noStream);
    if (!refusal) return true;
    finishWith(std::make_exception_ptr(*refusal));
    return false;
}

void ServerEventStream::read() {
    if (ended_ || stopped_ || !reply_) return;
    if (!headChecked_ && !checkHead()) return;
    QList<ServerEvent> events;
    parser_.feed(reply_->readAll(), events);
    QPointer<ServerEventStream> guard(this);
    for (const ServerEvent& event : events) {
        Q_EMIT eventReceived(event);
        if (!guard || stopped_) return;  // a listener stopped or deleted the stream
    }
    if (parser_.overflowed()) {
        qCWarning(lcService).noquote() << "an event stream passed its line or data bound and was closed";
        finishWith(std::make_exception_ptr(APIError::badResponse()));
    }
}

void ServerEventStream::failOnTheNetwork() {
    // The person reads one general sentence; the log keeps what the network said (a refused
    // certificate's reason among it). Never the query: it may carry a value of the person's.
    const QString said = *timedOut_ ? QStringLiteral("no data in time") : reply_->errorString();
    qCWarning(lcService).noquote() << QStringLiteral("event stream from %1 failed: %2")
                                          .arg(reply_->url().toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo), said);
    finishWith(std::make_exception_ptr(TransportError(reply_->errorString(), *timedOut_)));
}

void ServerEventStream::finished() {
    if (ended_ || stopped_ || !reply_) return;
    const bool isHttp = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (!isHttp) {
        failOnTheNetwork();
        return;
    }
    if (!headChecked_ && !checkHead()) return;
    read();
    if (ended_ || stopped_) return;
    if (reply_->error() != QNetworkReply::NoError) {
        // A read that broke off (dropped connection, idle timeout): pending data is not handed on.
        failOnTheNetwork();
        return;
    }
    QList<ServerEvent> events;
    parser_.finish(events);
    QPointer<ServerEventStream> guard(this);
    for (const ServerEvent& event : events) {
        Q_EMIT eventReceived(event);
        if (!guard || stopped_) return;
    }
    finishWith(nullptr);
}

void ServerEventStream::stop() {
    if (stopped_) return;
    stopped_ = true;
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_.clear();
    }
}

void ServerEventStream::finishWith(std::exception_ptr error) {
    if (ended_) return;
    ended_ = true;
    error_ = std::move(error);
    if (reply_) {
        reply_->disconnect(this);
        if (!reply_->isFinished()) reply_->abort();
        reply_->deleteLater();
        reply_.clear();
    }
    Q_EMIT ended();
}

#include "moc_ServerEvents.cpp"
