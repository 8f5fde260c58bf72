#pragma once

#include <QByteArray>
#include <QNetworkReply>

#include <optional>

class QAbstractSocket;
class QNetworkAccessManager;

// A GET whose body is read over its own HTTP/1.1 connection, so that the reader knows where the body
// ends: after the last chunk of a chunked body, at the length of a sized one, at the close of one with
// neither. A connection that closes before that end is an error (RemoteHostClosedError), wherever it
// was cut. Qt's own reply cannot be told apart here: a chunked body cut between two chunks often
// finishes without an error, so a dropped event stream would read as one the service closed.
//
// It is a QNetworkReply, a child of the manager, so everything that watches replies (the idle timeout,
// a request scope, a test that ends open requests) treats it as any other. The application's proxy
// and the system's certificate checks apply as for the manager's own replies; redirects are not
// followed (the head's status is reported as it came).
class StreamedReply final : public QNetworkReply {
    Q_OBJECT
public:
    // Limits on what the service sends before the body: past them the answer is not one this client
    // can read.
    static constexpr qsizetype maxHeadBytes = 64 * 1024;
    static constexpr qsizetype maxChunkLineBytes = 1024;

    StreamedReply(const QNetworkRequest& request, QNetworkAccessManager* manager);
    ~StreamedReply() override;

    void abort() override;
    [[nodiscard]] qint64 bytesAvailable() const override;
    [[nodiscard]] bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    enum class Stage { head, chunkSize, chunkData, chunkEnd, trailers, sized, untilClose, done };

    void start();
    void received();
    void parse();
    bool parseHead(QByteArray head);
    // One line ending in LF (a CR before it dropped) from the unread input, or nothing yet.
    std::optional<QByteArray> takeLine(qsizetype bound);
    void deliver(QByteArray bytes);
    void bodyEnded();
    void socketFailed();
    void closed();
    void fail(NetworkError code, const QString& text);
    void end();

    QAbstractSocket* socket_ = nullptr;
    QByteArray input_;       // bytes read from the socket, not yet parsed
    QByteArray body_;        // body bytes not yet read by the reply's reader
    Stage stage_ = Stage::head;
    qint64 remaining_ = 0;   // of the current chunk, or of a sized body
};
