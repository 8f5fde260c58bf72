/*
 * Runs one browser sign-in at a time and carries its answer from one process to another.
 * authenticate() listens on a local socket, registers the scheme handler, opens the page and
 * suspends on the future of a shared Wait. The process started with the callback address sends it
 * through handOffCallback(); onConnection() reads it up to the newline and deliver() checks it
 * against the current Wait. An answer, a cancel and a page that fails to open all end in finish(),
 * which closes the server and resolves the future.
 */
#include "Quorlith/Platform/WebAuthSession.h"

#include "Quorlith/Platform/DesktopEntry.h"
#include "Quorlith/Platform/LocalHandOff.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <qcoro/qcorofuture.h>

Q_LOGGING_CATEGORY(lcWebAuth, "com.kovsolutions.quorlith.webauth")

namespace {

const QString scheme = QStringLiteral("kov");
const QString handlerEntryName = QStringLiteral("com.kovsolutions.quorlith.url-handler.desktop");
// A callback address is short; anything longer is not one.
constexpr qsizetype messageLimit = 16 * 1024;
constexpr int handOffWaitMs = 2000;

bool isCallbackArgument(const QString& argument) {
    return argument.startsWith(scheme + QLatin1Char(':'), Qt::CaseInsensitive);
}

// Falls back to the cache folder when the system names no runtime folder. Permissions are set on
// each call, so a folder that already stood with wider ones is narrowed too.
QString privateFolder() {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString folder = runtime + QStringLiteral("/quorlith");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

}

// The state of one authenticate() call. The suspended coroutine holds its own reference, so it can
// still read the outcome after finish() has cleared wait_.
struct WebAuthSession::Wait {
    Wait() {
        future = promise.future();
        promise.start();
    }
    QPromise<void> promise;
    QFuture<void> future;
    QString scheme;
    std::function<bool(const QUrl&)> accepts;
    QUrl callback;
    bool cancelled = false;
    bool done = false;
};

WebAuthSession::WebAuthSession(QObject* parent) : QObject(parent) {}

WebAuthSession::~WebAuthSession() {
    // A pending authenticate() would otherwise stay suspended on a future that nobody finishes.
    cancel();
}

bool WebAuthSession::waiting() const { return wait_ != nullptr; }

QString WebAuthSession::handOffSocketPath() { return privateFolder() + QStringLiteral("/signin.sock"); }

QCoro::Task<QUrl> WebAuthSession::authenticate(QUrl url, QString callbackScheme, std::function<bool(const QUrl&)> accepts) {
    // One page at a time: a newer sign-in ends the wait of an older one.
    cancel();
    // Checked before the socket and the handler are touched, so a refused address leaves nothing
    // to undo.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        throw WebAuthFailed(QStringLiteral("the sign-in page is not a web address"));
    // Listening comes before the page opens, so even an immediate answer finds the socket.
    if (!listen()) throw WebAuthFailed(QStringLiteral("could not listen for the sign-in answer"));
    registerHandler();

    auto wait = std::make_shared<Wait>();
    wait->scheme = callbackScheme;
    wait->accepts = std::move(accepts);
    wait_ = wait;
    Q_EMIT waitingChanged();
    if (!openPage(url)) {
        finish(wait);
        throw WebAuthFailed(QStringLiteral("could not open the sign-in page"));
    }
    // After resuming only the local `wait` is read: wait_ is empty by then or belongs to a newer
    // sign-in.
    co_await wait->future;
    if (wait->cancelled || !wait->callback.isValid()) throw WebAuthCancelled();
    co_return QUrl(wait->callback);
}

void WebAuthSession::cancel() {
    if (!wait_) return;
    // Must be set before finish() resolves the future, since the resumed coroutine reads it to
    // decide whether to throw.
    wait_->cancelled = true;
    finish(wait_);
}

// Takes the pointer by value: callers pass wait_ itself, and with a reference the reset below
// would empty the argument before its promise is finished.
void WebAuthSession::finish(std::shared_ptr<Wait> wait) {
    if (!wait || wait->done) return;
    wait->done = true;
    if (wait_ == wait) {
        wait_.reset();
        // Nobody waits any more: stop listening, so a late answer finds no one.
        if (server_) server_->close();
        Q_EMIT waitingChanged();
    }
    // Comes last, so that whoever resumes on the future finds this wait already detached from the
    // session.
    wait->promise.finish();
}

bool WebAuthSession::listen() {
    if (server_ && server_->isListening()) return true;
    if (!server_) {
        server_ = new QLocalServer(this);
        // Has to be set before listen() to take effect on the socket; it limits access to the same
        // user.
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &WebAuthSession::onConnection);
    }
    const QString path = handOffSocketPath();
    if (server_->listen(path)) return true;
    // A socket file left by a process that ended is removed; a live one belongs to another window
    // of ours that is signing in right now.
    QLocalSocket probe;
    // Connecting tells a live listener from a leftover file. It blocks this thread for at most 200
    // ms.
    probe.connectToServer(path);
    if (probe.waitForConnected(200)) {
        qCWarning(lcWebAuth) << "another instance is waiting for a sign-in answer";
        return false;
    }
    QLocalServer::removeServer(path);
    if (server_->listen(path)) return true;
    qCWarning(lcWebAuth) << "cannot listen for the sign-in answer:" << server_->errorString();
    return false;
}

void WebAuthSession::onConnection() {
    // One signal can stand for several queued connections, so the queue is drained.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            // A message may arrive in pieces: "kov:a" and then "b\n" are delivered together as
            // "kov:ab".
            buffer->append(socket->readAll());
            if (buffer->size() > messageLimit) {
                socket->abort();
                return;
            }
            const qsizetype end = buffer->indexOf('\n');
            if (end < 0) return;
            deliver(buffer->left(end));
            socket->disconnectFromServer();
        });
    }
}

void WebAuthSession::deliver(const QByteArray& message) {
    if (!wait_) return;
    // Strict parsing refuses malformed text, where the tolerant mode would try to repair it.
    const QUrl callback(QString::fromUtf8(message.trimmed()), QUrl::StrictMode);
    // Only an address of the scheme we wait for ends the wait; anything else is ignored.
    if (!callback.isValid() || callback.scheme().compare(wait_->scheme, Qt::CaseInsensitive) != 0) {
        qCInfo(lcWebAuth) << "ignored a hand-off that is not a sign-in answer";
        return;
    }
    // An address of the scheme that is not this wait's answer (another page's, an older attempt's)
    // neither ends nor fails it.
    if (wait_->accepts && !wait_->accepts(callback)) {
        qCInfo(lcWebAuth) << "ignored a callback that does not answer this sign-in";
        return;
    }
    wait_->callback = callback;
    finish(wait_);
}

bool WebAuthSession::handOffCallback(const QStringList& arguments, std::function<void()> done) {
    QString callback;
    // Index 0 is the program itself. With several matching arguments the last one is sent.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (isCallbackArgument(arguments.at(i))) callback = arguments.at(i);
    if (callback.isEmpty()) return false;
    const QByteArray message = callback.toUtf8() + '\n';
    if (message.size() > messageLimit) {
        // Nothing is sent for an overlong address, but `done` still runs from the event loop, so
        // the caller exits the same way. The limit counts the newline, as the receiver's check
        // does.
        if (done) QTimer::singleShot(0, std::move(done));
        return true;
    }
    LocalHandOff::send(handOffSocketPath(), message, handOffWaitMs, [done = std::move(done)](bool sent) {
        if (!sent) qCInfo(lcWebAuth) << "no window is waiting for a sign-in answer";
        if (done) done();
    });
    return true;
}

bool WebAuthSession::openPage(const QUrl& url) { return QDesktopServices::openUrl(url); }

QString WebAuthSession::execLine(const QString& executable) { return DesktopEntry::execLine(executable, QStringLiteral("%u")); }

QString WebAuthSession::writeSchemeHandlerEntry(const QString& executable, const QString& applicationsFolder) {
    // A line break in the path would end the Exec line early and start another line of the entry.
    if (executable.isEmpty() || executable.contains(QLatin1Char('\n')) || executable.contains(QLatin1Char('\r')))
        return {};
    QString folder = applicationsFolder;
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
    const QString path = folder + QLatin1Char('/') + handlerEntryName;
    const QByteArray content = QStringLiteral(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=quorlith\n"
        "Exec=%1\n"
        "NoDisplay=true\n"
        "Terminal=false\n"
        "MimeType=x-scheme-handler/kov;\n").arg(execLine(executable)).toUtf8();
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return path;
    existing.close();
    // The old entry is replaced only at commit(), so a failed write leaves it whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        qCWarning(lcWebAuth) << "could not write the scheme handler entry" << path;
        return {};
    }
    return path;
}

void WebAuthSession::registerHandler() {
    const QString entry = writeSchemeHandlerEntry(QCoreApplication::applicationFilePath());
    if (entry.isEmpty()) return;
    // Make it the default handler of the scheme; the argument list goes to the program as it is.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!tool.isEmpty())
        QProcess::startDetached(tool, {QStringLiteral("default"), handlerEntryName, QStringLiteral("x-scheme-handler/kov")});
}

#include "moc_WebAuthSession.cpp"
