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
#include <fcntl.h>
#include <sys/file.h>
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

SingleInstance::~SingleInstance() {
    if (lockFd_ >= 0) ::close(lockFd_);
}

QString SingleInstance::socketPath() {
    // Beside the sign-in hand-off, in the same private folder.
    return QFileInfo(WebAuthSession::handOffSocketPath()).path() + QStringLiteral("/app.sock");
}

QString SingleInstance::lockPath() {
    return QFileInfo(socketPath()).path() + QStringLiteral("/app.lock");
}

void SingleInstance::handOff(const QStringList& arguments, std::function<void(bool handedOff)> done) {
    LocalHandOff::send(socketPath(), arguments.contains(QStringLiteral("--quick-ask")) ? quickAskWish : activateWish, waitMs,
                       std::move(done));
}

bool SingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    // Two starts at once would both find nobody answering and both listen (made for the user alone, the
    // socket is moved into place over whatever is there). The lock, held for the process's life and let
    // go by the kernel however it ends, lets one of them through; the other hands its wish over.
    const QByteArray lockName = QFile::encodeName(lockPath());
    lockFd_ = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(lockFd_);
        lockFd_ = -1;
        if (held) {
            answeredElsewhere_ = true;
            qCInfo(lcInstance) << "another instance holds the start lock";
            return false;
        }
    }
    if (lockFd_ < 0) qCWarning(lcInstance) << "cannot take the start lock:" << std::strerror(errno);
    // Another instance that listens there is the instance, and this start is not.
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
