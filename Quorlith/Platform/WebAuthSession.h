#pragma once

#include "Quorlith/Platform/Failure.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// The person closed the page or pressed Cancel: not an error to show.
class WebAuthCancelled final : public Failure {
public:
    [[nodiscard]] QString text() const override { return QStringLiteral("Sign-in was cancelled."); }
};

// The page could not be opened or its answer could not be received.
class WebAuthFailed final : public Failure {
public:
    explicit WebAuthFailed(QString detail) : detail_(std::move(detail)) {}
    [[nodiscard]] QString text() const override { return detail_; }

private:
    QString detail_;
};

// A web sign-in in the system browser. The page's final redirect to "kov://auth/callback?..." makes
// the desktop start this application with that address (the scheme handler entry written here); that
// second process hands the address to the running one over a local socket in the user's private
// runtime folder and exits. A browser gives no signal when its tab is closed, so the screen offers
// Cancel, which ends the wait.
class WebAuthSession : public QObject {
    Q_OBJECT
public:
    explicit WebAuthSession(QObject* parent = nullptr);
    ~WebAuthSession() override;

    // Opens the page and waits for the callback address with the given scheme that `accepts` takes
    // (any of the scheme when none is given); an address it refuses is ignored and the wait goes on.
    // Throws WebAuthCancelled after cancel() (or when a newer sign-in replaces this one),
    // WebAuthFailed when the page cannot be opened or the answer cannot be received.
    QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme, std::function<bool(const QUrl&)> accepts = {});
    // Ends the wait of a running authenticate; nothing when none runs.
    void cancel();
    [[nodiscard]] bool waiting() const;

    // For main(): when the arguments carry an address of the sign-in callback scheme, starts handing it
    // to the running instance and returns true (this process should then exit once `done` ran, handed
    // over or not, since a callback nobody waits for is meaningless). Nothing waits: `done` runs later,
    // from the event loop. Needs a QCoreApplication.
    static bool handOffCallback(const QStringList& arguments, std::function<void()> done = {});

    // The socket the waiting instance listens on (inside the user's private runtime folder).
    [[nodiscard]] static QString handOffSocketPath();
    // Writes the desktop entry that makes this executable the handler of "kov:" addresses into
    // `applicationsFolder` (the user's applications folder when empty). Returns its path, or empty
    // when it could not be written.
    static QString writeSchemeHandlerEntry(const QString& executable, const QString& applicationsFolder = {});
    // The Exec= value of the entry: the executable quoted as desktop entries require, then "%u".
    [[nodiscard]] static QString execLine(const QString& executable);

Q_SIGNALS:
    void waitingChanged();

protected:
    // Shows the page. The application opens the system browser; a test stand-in drives the page
    // itself. Returns false when the page could not be shown.
    virtual bool openPage(const QUrl& url);
    // Registers this executable as the scheme's handler with the desktop (entry plus default).
    virtual void registerHandler();

private:
    struct Wait;
    bool listen();
    void onConnection();
    void deliver(const QByteArray& message);
    void finish(std::shared_ptr<Wait> wait);

    QLocalServer* server_ = nullptr;
    std::shared_ptr<Wait> wait_;
};
