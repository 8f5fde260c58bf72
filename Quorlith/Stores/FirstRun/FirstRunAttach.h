#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

class AppModel;
class BusinessStore;
class ChatClock;
class FirstRunService;
class Preferences;
struct FirstRunAsk;
struct PendingSetup;

// Moves a setup made before sign-in into the signed-in account: the business is read, a record of
// what was made is kept for Home, the main bot gets the chosen name and look, the kept files go to the
// business profile's reader and the app model is refreshed. One per account session, one move-in at
// a time.
//
// Nothing the person gave is lost on the way: each part that arrived is taken out of the pending
// setup as it arrives, and a part that did not (the read, the bot's identity, the files) keeps the
// setup saved and ends the move-in `failed`, so "Try again" sends only what is still missing.
class FirstRunAttach final : public QObject {
    Q_OBJECT
public:
    enum class State { idle, working, failed, done };

    struct Parts {
        std::unique_ptr<FirstRunService> service;
        BusinessStore* business = nullptr;  // tells whether the files arrived
        AppModel* model = nullptr;
        Preferences* preferences = nullptr;  // the pending setup and the arrival record
        Preferences* standard = nullptr;     // the onboarded flag
        QString dataFolder;                  // the pending setup's kept copies
        ChatClock* clock = nullptr;          // null: the system clock
    };
    explicit FirstRunAttach(Parts parts, QObject* parent = nullptr);
    ~FirstRunAttach() override;

    [[nodiscard]] State state() const { return state_; }
    [[nodiscard]] bool running() const { return running_; }

    // Returns at once while a move-in runs or when no pending setup is saved.
    QCoro::Task<> moveIn();
    // "Try again": back to idle, then a new move-in.
    QCoro::Task<> retry();

    // The read built from a pending setup (links cut to four, the about trimmed, a business label).
    [[nodiscard]] static FirstRunAsk makeAsk(const PendingSetup& setup);
    // Whether a saved setup is worth moving in: the person asked to keep it, or it holds something to read.
    [[nodiscard]] static bool worthMoving(const PendingSetup& setup);

    static inline const QString fallbackBusiness = QStringLiteral("My business");

Q_SIGNALS:
    void stateChanged(FirstRunAttach::State state);

private:
    void setState(State state);
    static QCoro::Task<> run(QPointer<FirstRunAttach> self);

    Parts parts_;
    std::unique_ptr<ChatClock> ownClock_;
    State state_ = State::idle;
    bool running_ = false;
    bool readDone_ = false;  // the business read of this session's move-in arrived
};
