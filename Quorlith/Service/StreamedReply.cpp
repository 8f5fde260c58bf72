/*
 * Sends one GET over its own socket and turns the bytes that come back into a network reply. The
 * socket's signals drive it: once the connection stands the request is written, and what arrives
 * is gathered in input_, which parse() consumes stage by stage. Body bytes move on to body_, where
 * readData() hands them to the reader. The reply ends through bodyEnded() or fail(); both cut the
 * socket off before finished() goes out, and a reply already finished is not ended again. Slots
 * may delete the reply during a signal, hence the QPointer checks after emitting.
 */
#include "Quorlith/Service/StreamedReply.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

constexpr int maxTrailerLineCount = 64;

bool isFieldBlank(char c) { return c == ' ' || c == '\t'; }

// Strips spaces and tabs from both ends only, so a stray CR or other control byte stays in and can
// still make the field invalid. Text of nothing but blanks becomes empty.
QByteArray trimmedField(QByteArray text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isFieldBlank(text.at(begin))) ++begin;
    while (end > begin && isFieldBlank(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}

// A header a person or the service could have put a line break into would write a header of its own.
bool safeInHeader(const QByteArray& text) {
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

// Reads the hex size of a chunk in either case, without sign, prefix or blanks: "1a" gives 1, then
// 1 * 16 + 10 = 26. Empty text or any other character gives nothing, which parse() treats as a
// broken answer.
std::optional<qint64> chunkSizeOf(const QByteArray& text) {
    // Fifteen hex digits stay well inside 64 bits; no real chunk comes near.
    if (text.isEmpty() || text.size() > 15) return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

// Reads a Content-Length of digits only. Eighteen digits are at most 999999999999999999, which
// fits a qint64, so the sum cannot overflow. A header sent twice arrives here joined as "5, 5" and
// is refused for its comma.
std::optional<qint64> lengthOf(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 18) return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Translates the socket's error into the reply's own set of codes. An error without a counterpart
// here becomes UnknownNetworkError, so a failure always carries a code other than NoError.
QNetworkReply::NetworkError replyErrorOf(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError: return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError: return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError: return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError: return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyConnectionTimeoutError: return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyAuthenticationRequiredError: return QNetworkReply::ProxyAuthenticationRequiredError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

}

// Begins connecting and returns; the outcome is told through signals. The socket is made before
// the request is checked because fail() uses socket_ without a null test, also for a request that
// is never sent.
StreamedReply::StreamedReply(const QNetworkRequest& request, QNetworkAccessManager* manager) : QNetworkReply(manager) {
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    // Unbuffered, so QIODevice keeps no second copy of the body: a read goes straight to
    // readData(), and body_ alone holds what is waiting.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const bool encrypted = request.url().scheme() == QLatin1String("https");
    if (encrypted) {
        auto* socket = new QSslSocket(this);
        socket->setSslConfiguration(request.sslConfiguration());
        // The request waits for encrypted, not connected: at connected the TLS handshake is still
        // to come.
        connect(socket, &QSslSocket::encrypted, this, &StreamedReply::start);
        socket_ = socket;
    } else {
        socket_ = new QTcpSocket(this);
        connect(socket_, &QAbstractSocket::connected, this, &StreamedReply::start);
    }
    socket_->setProxy(manager->proxy());
    connect(socket_, &QAbstractSocket::readyRead, this, &StreamedReply::received);
    connect(socket_, &QAbstractSocket::disconnected, this, &StreamedReply::closed);
    connect(socket_, &QAbstractSocket::errorOccurred, this, &StreamedReply::socketFailed);

    const QUrl url = request.url();
    bool safe = url.scheme() == QLatin1String("http") || encrypted;
    // Names and values are both checked, since start() pastes them into the request text as they
    // are. One bad header refuses the whole request.
    for (const QByteArray& name : request.rawHeaderList()) safe = safe && safeInHeader(name) && safeInHeader(request.rawHeader(name));
    if (!safe || url.host().isEmpty()) {
        // Reported from the event loop, as every reply's end is.
        QMetaObject::invokeMethod(
            this, [this] { fail(ProtocolInvalidOperationError, QStringLiteral("The request cannot be sent.")); }, Qt::QueuedConnection);
        return;
    }
    // A port in the URL wins; otherwise it is 443 for https and 80 for http.
    const quint16 port = quint16(url.port(encrypted ? 443 : 80));
    if (encrypted) static_cast<QSslSocket*>(socket_)->connectToHostEncrypted(url.host(), port);
    else socket_->connectToHost(url.host(), port);
}

StreamedReply::~StreamedReply() {
    if (socket_) {
        // Cut off first, because abort() can emit disconnected at once and closed() would then run
        // on a reply being destroyed. The socket itself is deleted as a child.
        socket_->disconnect(this);
        socket_->abort();
    }
}

// Builds the request line and headers from the URL. The fragment is left out, and an empty path
// becomes "/", as the request line needs a target.
void StreamedReply::start() {
    const QUrl url = request().url();
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    // QUrl gives an IPv6 host without brackets; they are put back so its colons aren't taken for a
    // port. Host ::1 with port 8080 becomes "[::1]:8080".
    if (host.contains(':')) host = '[' + host + ']';
    const bool encrypted = url.scheme() == QLatin1String("https");
    if (url.port() != -1 && url.port() != (encrypted ? 443 : 80)) host += ':' + QByteArray::number(url.port());

    QByteArray out = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const QByteArray& name : request().rawHeaderList()) out += name + ": " + request().rawHeader(name) + "\r\n";
    // The body as the service wrote it, and one answer per connection.
    out += "Accept-Encoding: identity\r\nConnection: close\r\n\r\n";
    socket_->write(out);
}

void StreamedReply::received() {
    if (isFinished()) return;
    input_.append(socket_->readAll());
    parse();
}

// Nothing means either that the line is still incomplete or that fail() has run; the caller
// returns in both cases. The bound counts the bytes before the LF, a CR included, and is tested
// without an LF too, so an endless line cannot pile up in input_.
std::optional<QByteArray> StreamedReply::takeLine(qsizetype bound) {
    const qsizetype end = input_.indexOf('\n');
    if (end < 0) {
        if (input_.size() > bound) fail(ProtocolFailure, QStringLiteral("The server sent something unreadable."));
        return std::nullopt;
    }
    if (end > bound) {
        fail(ProtocolFailure, QStringLiteral("The server sent something unreadable."));
        return std::nullopt;
    }
    QByteArray line = input_.left(end);
    input_.remove(0, end + 1);
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

// Runs until the input is used up or the reply ends, and picks up at stage_ with the next bytes,
// so an answer may be split anywhere. "5\r\nhello\r\n0\r\n\r\n" goes chunkSize (5), chunkData,
// chunkEnd, chunkSize (0), trailers, done. Each fail() is followed by a return, since its signals
// may have deleted the reply.
void StreamedReply::parse() {
    QPointer<StreamedReply> self(this);
    int trailers = 0;
    while (self && !isFinished()) {
        switch (stage_) {
        case Stage::head: {
            // The head ends at its first empty line.
            qsizetype end = input_.indexOf("\r\n\r\n");
            qsizetype skip = 4;
            const qsizetype bare = input_.indexOf("\n\n");
            // Whichever empty line comes first ends the head. Looking for CRLF pairs alone could
            // run past a head with bare LFs into the body.
            if (bare >= 0 && (end < 0 || bare < end)) {
                end = bare;
                skip = 2;
            }
            if (end < 0) {
                if (input_.size() > maxHeadBytes) fail(ProtocolFailure, QStringLiteral("The server sent something unreadable."));
                return;
            }
            // A head can arrive whole in one read, so its length is checked here as well as while
            // it is incomplete.
            if (end > maxHeadBytes) {
                fail(ProtocolFailure, QStringLiteral("The server sent something unreadable."));
                return;
            }
            QByteArray head = input_.left(end);
            input_.remove(0, end + skip);
            // False means the reply has ended or is gone, so no member may be touched. True after
            // an interim answer leaves the stage at head, and the loop looks for the next one.
            if (!parseHead(std::move(head))) return;
            break;
        }
        case Stage::chunkSize: {
            const std::optional<QByteArray> line = takeLine(maxChunkLineBytes);
            if (!line) return;
            const qsizetype extension = line->indexOf(';');
            // An extension after ';' is ignored: "1a;x=y" is a chunk of 26 bytes.
            const std::optional<qint64> size = chunkSizeOf(trimmedField(extension < 0 ? *line : line->left(extension)));
            if (!size) {
                fail(ProtocolFailure, QStringLiteral("The server sent something unreadable."));
                return;
            }
            remaining_ = *size;
            // A chunk of size zero carries no data; it marks the end of the body, with only
            // trailer lines to follow.
            stage_ = remaining_ == 0 ? Stage::trailers : Stage::chunkData;
            break;
        }
        case Stage::chunkData:
        case Stage::sized: {
            if (input_.isEmpty()) return;
            // Takes no more than belongs to this chunk or body; the rest of the input stays for
            // the next stage.
            const qsizetype take = qsizetype(std::min<qint64>(remaining_, input_.size()));
            QByteArray bytes = input_.left(take);
            input_.remove(0, take);
            remaining_ -= take;
            const bool chunk = stage_ == Stage::chunkData;
            // Input, count and stage are all brought up to date before deliver(), because its
            // readyRead runs the reader's code, which may abort or delete the reply.
            if (remaining_ == 0) stage_ = chunk ? Stage::chunkEnd : Stage::done;
            deliver(std::move(bytes));
            if (self && stage_ == Stage::done) bodyEnded();
            break;
        }
        case Stage::chunkEnd: {
            // Only the line break that closes the chunk's data may stand here. Anything else means
            // that the stated size and the data disagree.
            const std::optional<QByteArray> line = takeLine(2);
            if (!line) return;
            if (!line->isEmpty()) {
                fail(ProtocolFailure, QStringLiteral("The server sent something unreadable."));
                return;
            }
            stage_ = Stage::chunkSize;
            break;
        }
        case Stage::trailers: {
            const std::optional<QByteArray> line = takeLine(maxChunkLineBytes);
            if (!line) return;
            // The empty line ends the trailers, and with them the body. Trailer fields before it
            // are read past and not added to the reply's headers.
            if (line->isEmpty()) {
                stage_ = Stage::done;
                bodyEnded();
                return;
            }
            if (++trailers > maxTrailerLineCount) {
                fail(ProtocolFailure, QStringLiteral("The server sent something unreadable."));
                return;
            }
            break;
        }
        case Stage::untilClose:
            if (input_.isEmpty()) return;
            // input_ is emptied before the reader is told, so the same bytes cannot be delivered
            // twice.
            deliver(std::exchange(input_, QByteArray()));
            break;
        case Stage::done: return;
        }
    }
}

// Checks the status line, stores the headers and picks the stage that will read the body. Returns
// true when parse() should go on, false when the reply has ended or been deleted.
bool StreamedReply::parseHead(QByteArray head) {
    const QList<QByteArray> lines = head.split('\n');
    QByteArray status = lines.first();
    if (status.endsWith('\r')) status.chop(1);
    // "HTTP/1.1 200 OK"
    const QList<QByteArray> parts = status.split(' ');
    bool numeric = false;
    // A code that isn't three characters long becomes 0 and is refused below, along with one that
    // is no number.
    const int code = parts.size() >= 2 && parts.at(1).size() == 3 ? parts.at(1).toInt(&numeric) : 0;
    if (!status.startsWith("HTTP/1.") || !numeric || code < 100) {
        fail(ProtocolFailure, QStringLiteral("The server sent something unreadable."));
        return false;
    }
    // An interim answer (100 Continue and the like) is followed by the real one.
    if (code < 200 && code != 101) return true;

    QList<std::pair<QByteArray, QByteArray>> fields;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r')) line.chop(1);
        const qsizetype colon = line.indexOf(':');
        // Refuses a line without a colon or with an empty name, and one that starts with a blank,
        // the old way of continuing the previous field.
        if (colon <= 0 || isFieldBlank(line.at(0))) {
            fail(ProtocolFailure, QStringLiteral("The server sent something unreadable."));
            return false;
        }
        const QByteArray name = line.left(colon);
        const QByteArray value = trimmedField(line.mid(colon + 1));
        bool merged = false;
        // Repeated fields are joined in order whatever their case, so "gzip" and "chunked" in two
        // Transfer-Encoding lines become "gzip, chunked" and the last coding is still found.
        for (auto& [known, values] : fields)
            if (known.compare(name, Qt::CaseInsensitive) == 0) {
                values += ", " + value;
                merged = true;
            }
        if (!merged) fields.append({name, value});
    }
    std::optional<QByteArray> transferEncoding;
    std::optional<QByteArray> contentLength;
    for (const auto& [name, value] : fields) {
        setRawHeader(name, value);
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) transferEncoding = value.toLower();
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) contentLength = value;
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) setHeader(QNetworkRequest::ContentTypeHeader, value);
    }
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, code);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, parts.mid(2).join(' '));

    // The order decides: 204 and 304 have no body whatever their headers say, and
    // Transfer-Encoding outranks Content-Length. With neither header, only the close tells the
    // end.
    if (code == 204 || code == 304) {
        stage_ = Stage::done;
    } else if (transferEncoding) {
        // Chunked when it is the last coding; any other coding runs until the connection closes.
        stage_ = trimmedField(transferEncoding->split(',').last()) == "chunked" ? Stage::chunkSize : Stage::untilClose;
    } else if (contentLength) {
        const std::optional<qint64> size = lengthOf(*contentLength);
        if (!size) {
            fail(ProtocolFailure, QStringLiteral("The server sent something unreadable."));
            return false;
        }
        remaining_ = *size;
        stage_ = remaining_ == 0 ? Stage::done : Stage::sized;
    } else {
        stage_ = Stage::untilClose;
    }
    // The status, headers and stage are set by now, so a slot can read them. It may also abort or
    // delete the reply, which the next test catches.
    QPointer<StreamedReply> self(this);
    Q_EMIT metaDataChanged();
    if (!self || isFinished()) return false;
    // An answer without a body ends here: parse() returns on empty input and would otherwise wait
    // for bytes that never come.
    if (stage_ == Stage::done) {
        bodyEnded();
        return false;
    }
    return true;
}

// Touches no member after the signal, because the reader may delete the reply in it. Bytes not
// read at once stay in body_.
void StreamedReply::deliver(QByteArray bytes) {
    body_.append(bytes);
    Q_EMIT readyRead();
}

// The good end: no error is set. The socket is disconnected from the reply first, so that closing
// it isn't taken for the server's close.
void StreamedReply::bodyEnded() {
    if (isFinished()) return;
    stage_ = Stage::done;
    socket_->disconnect(this);
    socket_->abort();
    end();
}

void StreamedReply::closed() {
    if (isFinished()) return;
    // What arrived with the close is read first.
    input_.append(socket_->readAll());
    parse();
    if (isFinished()) return;
    // Only a body without a stated end is complete at the close. With a Content-Length of 10 and 7
    // bytes received, the stage is still sized with 3 remaining, and the reply fails.
    if (stage_ == Stage::untilClose) {
        bodyEnded();
        return;
    }
    fail(RemoteHostClosedError, QStringLiteral("The connection closed before the end of the answer."));
}

void StreamedReply::socketFailed() {
    if (isFinished()) return;
    // The socket reports the server's close as an error too. It goes to closed(), since for some
    // answers that is the regular end.
    if (socket_->error() == QAbstractSocket::RemoteHostClosedError) {
        closed();
        return;
    }
    const NetworkError code = replyErrorOf(socket_->error());
    // Said as the manager's own replies say it, so a refused certificate reads alike in every log.
    fail(code, code == SslHandshakeFailedError ? QStringLiteral("SSL handshake failed: ") + socket_->errorString()
                                               : socket_->errorString());
}

// The first outcome stands; later calls do nothing. The error is set before any signal, and
// errorOccurred goes out before finished, unless a slot deleted the reply in between. Body bytes
// already received stay readable.
void StreamedReply::fail(NetworkError code, const QString& text) {
    if (isFinished()) return;
    stage_ = Stage::done;
    socket_->disconnect(this);
    socket_->abort();
    setError(code, text);
    QPointer<StreamedReply> self(this);
    Q_EMIT errorOccurred(code);
    if (self) end();
}

// Marked finished before the signal, so a slot that reads to the end gets -1 from readData(), not
// 0.
void StreamedReply::end() {
    setFinished(true);
    Q_EMIT finished();
}

// Ends the reply within the call, signals included. On a finished reply it has no effect.
void StreamedReply::abort() { fail(OperationCanceledError, QStringLiteral("Operation canceled")); }

qint64 StreamedReply::bytesAvailable() const { return body_.size() + QNetworkReply::bytesAvailable(); }

// Hands out the oldest bytes first: with "hello" waiting and room for 4, it returns 4 and leaves
// "o". With nothing to give, 0 means more may come and -1 that the reply is over; bytes left after
// the end are still handed out before the -1.
qint64 StreamedReply::readData(char* data, qint64 maxSize) {
    const qint64 n = std::min<qint64>(maxSize, body_.size());
    if (n == 0) return isFinished() ? -1 : 0;
    std::memcpy(data, body_.constData(), size_t(n));
    body_.remove(0, qsizetype(n));
    return n;
}

#include "moc_StreamedReply.cpp"
