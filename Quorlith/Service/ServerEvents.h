#pragma once

#include "Quorlith/Platform/Failure.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

class API;
class QNetworkReply;

// One event of a server-sent event stream.
struct ServerEvent {
    QString name;                  // the last "event:" of the event, else "message"
    QByteArray data;               // the data lines, joined with a line feed
    std::optional<QString> id;     // the latest "id:" seen on the stream before the event
    friend bool operator==(const ServerEvent&, const ServerEvent&) = default;
};

// The line parser of an event stream. Bytes go in as they arrive; events come out as soon as their
// data forms a complete JSON object or array, without waiting for the blank line that ends an event.
// A line longer than maxLineBytes or an event's data past maxDataBytes stops it for good (overflowed):
// the stream is then not one this client can read. Work is linear in the bytes fed: whether the data
// is complete is followed byte by byte as it grows, and the full JSON parse runs once per event, when
// its outer brackets close.
class ServerEventParser {
public:
    static constexpr qsizetype maxLineBytes = qsizetype(1) * 1024 * 1024;
    static constexpr qsizetype maxDataBytes = qsizetype(8) * 1024 * 1024;

    // Appends the events completed by this chunk to `out`.
    void feed(const QByteArray& chunk, QList<ServerEvent>& out);
    // The end of the body: whatever data is pending is handed on.
    void finish(QList<ServerEvent>& out);
    // A bound was passed; nothing more comes out.
    [[nodiscard]] bool overflowed() const { return overflowed_; }
    // How many times the full JSON parse of pending data ran.
    [[nodiscard]] qsizetype jsonParses() const { return jsonParses_; }

private:
    void scan(const char* bytes, qsizetype n, QList<ServerEvent>& out);
    void line(const QByteArray& text, QList<ServerEvent>& out);
    void dispatch(QList<ServerEvent>& out);
    void clearData();
    void overflow();
    // Whether data_ is one whole JSON object or array, reading only the bytes added since the last call.
    bool dataComplete();

    // Where the outer value of the pending data stands.
    enum class Shape { none, open, closed, never };

    // The stream's first bytes, held until they show whether a byte-order mark opens it.
    QByteArray head_;
    bool headDone_ = false;
    QByteArray partial_;          // an unfinished line
    bool skipLineFeed_ = false;   // the last chunk ended with CR: a leading LF belongs to it
    QString name_ = QStringLiteral("message");
    QByteArray data_;
    std::optional<QString> id_;
    bool overflowed_ = false;
    qsizetype jsonParses_ = 0;
    // The bracket scan of data_: how far it read, the nesting outside strings, and the parse's verdict
    // once the outer value closed.
    qsizetype scanned_ = 0;
    Shape shape_ = Shape::none;
    qsizetype depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    std::optional<bool> parsed_;
};

// One open event stream of the service. It opens at once (token, request, head check) and reports
// every event with `eventReceived`; it ends once with `ended` (error() tells how). stop() cancels the
// read and closes the connection; nothing is reported after it.
class ServerEventStream final : public QObject {
    Q_OBJECT
public:
    // `lastEventId` is sent as "Last-Event-ID" when given (an empty text as an empty value).
    static ServerEventStream* open(const API& api, const QString& path, std::optional<QString> lastEventId,
                                   QObject* parent = nullptr);
    ~ServerEventStream() override;

    void stop();
    [[nodiscard]] bool isEnded() const { return ended_; }
    // The error that ended the stream (null when it ended normally): an APIError, the token store's
    // error, or a TransportError.
    [[nodiscard]] std::exception_ptr error() const { return error_; }
    // The user's sentence of that error ("" when none).
    [[nodiscard]] QString errorText() const;

Q_SIGNALS:
    void eventReceived(const ServerEvent& event);
    void ended();

private:
    explicit ServerEventStream(QObject* parent) : QObject(parent) {}
    void start(const API& api, QString path, std::optional<QString> lastEventId);
    void attach(QNetworkReply* reply);
    bool checkHead();
    void read();
    void finished();
    // Ends the stream with the network's failure, logged with what the network said.
    void failOnTheNetwork();
    void finishWith(std::exception_ptr error);

    QPointer<QNetworkReply> reply_;
    std::shared_ptr<bool> timedOut_;
    ServerEventParser parser_;
    bool headChecked_ = false;
    bool ended_ = false;
    bool stopped_ = false;
    std::exception_ptr error_;
};
