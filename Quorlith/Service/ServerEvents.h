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
class ServerEventParser {
public:
    // Appends the events completed by this chunk to `out`.
    void feed(const QByteArray& chunk, QList<ServerEvent>& out);
    // The end of the body: whatever data is pending is handed on.
    void finish(QList<ServerEvent>& out);

private:
    void scan(const char* bytes, qsizetype n, QList<ServerEvent>& out);
    void line(const QByteArray& text, QList<ServerEvent>& out);
    void dispatch(QList<ServerEvent>& out);

    // The stream's first bytes, held until they show whether a byte-order mark opens it.
    QByteArray head_;
    bool headDone_ = false;
    QByteArray partial_;          // an unfinished line
    bool skipLineFeed_ = false;   // the last chunk ended with CR: a leading LF belongs to it
    QString name_ = QStringLiteral("message");
    QByteArray data_;
    std::optional<QString> id_;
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
    void finishWith(std::exception_ptr error);

    QPointer<QNetworkReply> reply_;
    std::shared_ptr<bool> timedOut_;
    ServerEventParser parser_;
    bool headChecked_ = false;
    bool ended_ = false;
    bool stopped_ = false;
    std::exception_ptr error_;
};
