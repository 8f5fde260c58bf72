#include "Quorlith/Platform/LocalHandOff.h"

#include <QLocalSocket>
#include <QTimer>

namespace {

// Owns the socket for the one message and deletes itself once settled.
class HandOff final : public QObject {
public:
    HandOff(QByteArray message, std::function<void(bool)> done) : message_(std::move(message)), done_(std::move(done)) {
        connect(&socket_, &QLocalSocket::connected, this, [this] { socket_.write(message_); });
        connect(&socket_, &QLocalSocket::bytesWritten, this, [this] {
            if (socket_.bytesToWrite() == 0) settle(true);
        });
        connect(&socket_, &QLocalSocket::errorOccurred, this, [this] { settle(false); });
    }

    void start(const QString& path, int waitMs) {
        QTimer::singleShot(waitMs, this, [this] { settle(false); });
        // Connected from the loop, so even a refusal that Qt reports at once reaches `done` later.
        QTimer::singleShot(0, this, [this, path] { socket_.connectToServer(path); });
    }

private:
    void settle(bool sent) {
        if (settled_) return;
        settled_ = true;
        if (sent) socket_.disconnectFromServer();
        else socket_.abort();
        deleteLater();
        if (done_) done_(sent);
    }

    QLocalSocket socket_;
    QByteArray message_;
    std::function<void(bool)> done_;
    bool settled_ = false;
};

}  // namespace

namespace LocalHandOff {

void send(const QString& path, QByteArray message, int waitMs, std::function<void(bool sent)> done) {
    (new HandOff(std::move(message), std::move(done)))->start(path, waitMs);
}

}  // namespace LocalHandOff
