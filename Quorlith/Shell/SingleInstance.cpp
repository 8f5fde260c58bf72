#include "Quorlith/Shell/SingleInstance.h"

#include "Quorlith/Platform/LocalHandOff.h"
#include "Quorlith/Platform/WebAuthSession.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInstance, "com.kovsolutions.quorlith.instance")

namespace {

const QByteArray activateWish = "activate\n";
const QByteArray quickAskWish = "quick-ask\n";
constexpr int waitMs = 1500;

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
    if (server_->listen(socketPath())) return true;
    // A socket left by an instance that crashed: nobody answered handOff, so it is stale.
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
