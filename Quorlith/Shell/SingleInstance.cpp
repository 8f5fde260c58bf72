#include "Quorlith/Shell/SingleInstance.h"

#include "Quorlith/Platform/LocalHandOff.h"
#include "Quorlith/Platform/WebAuthSession.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "com.kovsolutions.quorlith.instance")

namespace {

const QByteArray activateWish = "activate\n";
const QByteArray quickAskWish = "quick-ask\n";
constexpr int waitMs = 1500;

// Whether a program listens on the socket now. A connection to a local socket is settled at once (taken
// or refused), so this asks without waiting.
bool answers(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.size() >= qsizetype(sizeof address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A listener whose queue is full (EAGAIN) still answers; a stale socket refuses.
    const bool listening = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return listening;
}

}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() {
    // Beside the sign-in hand-off, in the same private folder.
    return QFileInfo(WebAuthSession::handOffSocketPath()).path() + QStringLiteral("/app.sock");
}

void SingleInstance::handOff(const QStringList& arguments, std::function<void(bool handedOff)> done) {
    LocalHandOff::send(socketPath(), arguments.contains(QStringLiteral("--quick-ask")) ? quickAskWish : activateWish, waitMs,
                       std::move(done));
}

bool SingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    // Another start that won the race listens there: it is the instance, and this start is not. (Asked
    // first: made for the user alone, the socket is moved into place over whatever is there.)
    if (answers(socketPath())) {
        answeredElsewhere_ = true;
        qCInfo(lcInstance) << "another instance answers on the socket";
        return false;
    }
    if (server_->listen(socketPath())) return true;
    // A socket left by an instance that crashed: nothing answers on it, so it is stale.
    QLocalServer::removeServer(socketPath());
    if (server_->listen(socketPath())) return true;
    qCWarning(lcInstance) << "cannot listen for later starts:" << server_->errorString();
    return false;
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One short line; anything longer or unknown is ignored.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64) socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(64);
            if (line == quickAskWish) Q_EMIT quickAskRequested();
            else if (line == activateWish) Q_EMIT activateRequested();
            socket->disconnectFromServer();
        });
    }
}

#include "moc_SingleInstance.cpp"
