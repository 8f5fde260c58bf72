#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QLocalServer;

// One running application per user. A second start hands its wish to the first over a local socket in
// the user's private runtime folder (mode 0700, so no other user can reach it) and exits: plainly
// starting again brings the main window to the front, "--quick-ask" shows the quick-ask panel (the
// command to bind to a key where no global hot key can be grabbed).
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands the wish over, without waiting: `done` gets true when a running instance took it (this
    // process should then exit), false when none answers. Called later, from the event loop.
    static void handOff(const QStringList& arguments, std::function<void(bool handedOff)> done);
    // In the first: listens for later starts. False when the socket cannot be made, or when another
    // instance answers on it (two starts in a race: answeredElsewhere() then says so, and this start
    // hands its wish over and ends). A socket is taken over only when nothing answers on it.
    bool listen();
    [[nodiscard]] bool answeredElsewhere() const { return answeredElsewhere_; }

    [[nodiscard]] static QString socketPath();
    // Held by the instance from listen() to its end, so that of two starts at once only one listens.
    [[nodiscard]] static QString lockPath();

Q_SIGNALS:
    void activateRequested();
    void quickAskRequested();

private:
    void onConnection();

    QLocalServer* server_ = nullptr;
    bool answeredElsewhere_ = false;
    int lockFd_ = -1;
};
