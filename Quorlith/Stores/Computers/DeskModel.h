#pragma once

#include "Quorlith/Platform/HostInfo.h"
#include "Quorlith/Platform/LoginItem.h"
#include "Quorlith/Stores/Computers/GrantedApp.h"
#include "Quorlith/Stores/Computers/GrantedFolder.h"
#include "Quorlith/Stores/DeskStatus.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class API;
class MacRunner;
class Permissions;
class Preferences;
class QNetworkAccessManager;
class QTimer;
class SecretStore;
class TokenStore;

// This computer as one of the bots' machines: whether and under which name it is connected to the
// service, the runner's phase, the pause switch, what the desktop lets the computer tools do, the
// folders and apps the owner granted, and the computer's own description. The screens of this
// computer, the tray and the quit question read it; connecting, disconnecting, pausing and granting
// go through it.
//
// Lives as long as the process (the context holds it): the connection (its name in the standard
// preferences, its machine token in the keyring), the grants and the pause switch outlive a sign-out.
// The job runner does not: it belongs to the account session, so the model drives the runner of the
// current session (`setRunner`) and starts it again when a new session comes. Phases reach it through
// the shell's DeskStatus, which follows the runner; the model sets DeskStatus's machine name.
//
// The connection belongs to the account (and business) that made it: only that account's sessions
// start the runner with its token. While another account is signed in, the runner stays off and the
// page says whom this computer works for; that account can still disconnect it. A connection stored
// before its account was written down is taken as the first signed-in account's.
//
// The machine token lives only in the keyring. A missing token forgets the connection; a keyring that
// answers with a failure (locked, no secret service) keeps it and tries again in 15 seconds, with one
// retry waiting at a time. Without a keyring, connecting is refused rather than keeping the token
// anywhere else.
//
// Observed fields change only through their setters, which emit `changed()` only for a new value.
class DeskModel final : public QObject {
    Q_OBJECT
public:
    enum class FilesAccess { unknown, checking, allowed, held, refused };
    using Phase = DeskStatus::Phase;

    struct Needs {
        Preferences& standard;         // this computer's keys live in the standard store, never redirected
        SecretStore& secrets;          // the machine token's keyring
        TokenStore& tokens;            // the stored sign-in and the user's access token
        QNetworkAccessManager& network;
        QUrl serviceBase;
        DeskStatus& status;            // the shell's view: phases come from there, the name goes there
        Permissions& permissions;
        LoginItem loginItem = LoginItem();
        HostInfo device = HostInfo::current();
        QString dataFolder = defaultDataFolder();  // where grants.json is written
        double retrySeconds = 15;                  // the wait before the runner start tries the keyring again
    };

    explicit DeskModel(Needs needs, QObject* parent = nullptr);
    ~DeskModel() override;

    // --- Observed fields ---
    [[nodiscard]] const std::optional<QString>& machineName() const { return machineName_; }
    [[nodiscard]] const std::optional<QString>& machineID() const { return machineID_; }
    [[nodiscard]] bool connected() const { return machineName_.has_value(); }
    [[nodiscard]] bool connecting() const { return connecting_; }
    [[nodiscard]] bool disconnecting() const { return disconnecting_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    // The runner's last phase; never `revoked` (that forgets the connection and reads `notConnected`).
    [[nodiscard]] Phase phase() const { return phase_; }
    [[nodiscard]] const QString& jobTitle() const { return jobTitle_; }
    [[nodiscard]] bool paused() const { return paused_; }
    [[nodiscard]] bool screenRecording() const { return screenRecording_; }
    [[nodiscard]] FilesAccess filesAccess() const { return filesAccess_; }
    [[nodiscard]] bool accessibility() const { return accessibility_; }
    [[nodiscard]] bool launchAtLogin() const { return launchAtLogin_; }
    [[nodiscard]] const QList<GrantedFolder>& folders() const { return folders_; }
    [[nodiscard]] const QList<GrantedApp>& apps() const { return apps_; }
    [[nodiscard]] const HostInfo& device() const { return device_; }
    [[nodiscard]] bool signedIn() const { return signedIn_; }
    [[nodiscard]] const QString& email() const { return email_; }
    [[nodiscard]] bool policyWritten() const { return policyWritten_; }
    // The account that made the connection (nothing when not connected, or not known yet).
    [[nodiscard]] const std::optional<QString>& owner() const { return owner_; }
    // Connected for an account other than the one signed in now: the runner does not start.
    [[nodiscard]] bool ownedElsewhere() const;
    // The runner's sentence while a finished job's result is neither saved nor delivered.
    [[nodiscard]] const std::optional<QString>& resultProblem() const { return resultProblem_; }

    // "Screen Recording", "Files and folders", "Accessibility": those still missing, in that order.
    [[nodiscard]] QStringList missingPermissions() const;
    // The missing permissions' names in their fixed order.
    [[nodiscard]] static QStringList missingPermissionNames(bool screenRecording, bool files, bool accessibility);
    // The highest permission mode jobs may use here ("command" when unset or unknown to the runner).
    [[nodiscard]] QString modeCap() const;
    void setModeCap(const QString& mode);
    // Whether "Open System Settings" has somewhere to go on this desktop.
    [[nodiscard]] bool canOpenPrivacyPane() const;

    // --- The runner ---
    // The runner of the current account session (null once it closes) and the business it works for.
    // A new runner is started at once when this computer is connected.
    void setRunner(MacRunner* runner, std::optional<QString> business = std::nullopt);
    [[nodiscard]] MacRunner* runner() const;
    // Whether this computer's jobs run in their fence: nothing until the runner has tried it.
    [[nodiscard]] std::optional<bool> jobsFenced() const;
    // The owner's "Run jobs without the fence" for this computer (off unless they set it; kept per
    // computer): where no fence can be made, jobs' programs run without one instead of not at all.
    [[nodiscard]] bool runsUnfenced() const;
    // Why no job's program runs while no fence can be made.
    [[nodiscard]] static QString noFenceSentence();
    void setRunsUnfenced(bool on);
    // Reads the stored sign-in (signedIn, email), then starts the runner.
    QCoro::Task<> refreshSignedIn();
    // Starts the runner with the machine token when connected, or hands a running one the new folders.
    void startRunner();
    void setPaused(bool paused);
    // Drops the local connection: the token, the name and id; the phase reads `notConnected`.
    void forgetMachine();

    // --- Connecting ---
    // Registers this computer with the service (refused while connected: disconnect first).
    QCoro::Task<> connect();
    // Stops the runner, takes the registration back (revoke, else self-revoke) and forgets it here.
    QCoro::Task<> disconnect();
    // Marks this computer as the one that gets work first; throws the request routine's failures.
    static QCoro::Task<> makePreferred(API api, QString machineName);

    // --- Permissions, open at login, grants ---
    void refreshPermissions();
    // The files probe: leaves filesAccess at allowed, held or refused. Never throws.
    QCoro::Task<> checkFilesAccess();
    void setLaunchAtLogin(bool on);
    void openPrivacyPane(const QString& anchor);
    // Starts this program again after it quits; the quit goes through the usual quit question.
    void relaunch();
    // What the pickers grant once chosen (the pickers are the screens': Computers/GrantPickers).
    void grantFolder(const QString& path);
    void grantApps(const QStringList& desktopFiles);
    void removeFolder(const GrantedFolder& folder);
    void removeApp(const GrantedApp& app);
    // Writes grants.json (silently; failures leave the old file).
    void writePolicy();
    // The grants file's text for the current fields at `now` (ISO 8601, UTC).
    [[nodiscard]] QByteArray policyText(const QDateTime& now) const;

    // The name sent to the service: ASCII letters, digits, space and ". _ : -" only, at most 80, else "Mac".
    [[nodiscard]] static QString cleanMachineName(const QString& name);
    // "$XDG_DATA_HOME/quorlith".
    [[nodiscard]] static QString defaultDataFolder();
    [[nodiscard]] QString policyPath() const;

    // The keys of this computer in the standard preferences, and its keyring item.
    static inline const QString machineKey = QStringLiteral("ql.mac.machine");
    static inline const QString machineIDKey = QStringLiteral("ql.mac.machineID");
    static inline const QString pausedKey = QStringLiteral("ql.mac.paused");
    static inline const QString foldersKey = QStringLiteral("ql.mac.folders");
    static inline const QString appsKey = QStringLiteral("ql.mac.apps");
    static inline const QString modeCapKey = QStringLiteral("ql.mac.modeCap");
    static inline const QString accountKey = QStringLiteral("ql.mac.account");
    static inline const QString businessKey = QStringLiteral("ql.mac.business");
    static inline const QString tokenItem = QStringLiteral("ql.mac.machine-token");

    // The texts of the problem line.
    static inline const QString revokedText =
        QStringLiteral("This Mac was disconnected from another device. Connect it again any time.");
    static inline const QString waitingText = QStringLiteral(
        "quorlith is waiting for the keyring to let it open this Mac's saved connection. If a keyring window is open, "
        "unlock it.");
    static inline const QString unreachableText =
        QStringLiteral("quorlith could not reach the server. Remove this Mac in Computer on your phone too.");

Q_SIGNALS:
    void changed();
    // relaunch() was asked: the application quits through its quit question and starts again.
    void relaunchRequested();

private:
    void setProblem(std::optional<QString> problem);
    void setConnecting(bool on);
    void setDisconnecting(bool on);
    void setFilesAccess(FilesAccess access);
    void setConnection(std::optional<QString> name, std::optional<QString> id);
    void setOwner(std::optional<QString> account, std::optional<QString> business);
    void followRunnerProblem();

    void followStatus();
    void saveFolders();
    void saveApps();
    void retryRunnerLater();
    QCoro::Task<> startRunnerTask();
    QCoro::Task<> selfRevoke();

    Preferences& standard_;
    SecretStore& secrets_;
    TokenStore& tokens_;
    QNetworkAccessManager& network_;
    QUrl serviceBase_;
    DeskStatus& status_;
    Permissions& permissions_;
    LoginItem loginItem_;
    QString dataFolder_;
    double retrySeconds_;

    QPointer<MacRunner> runner_;
    std::optional<QString> business_;
    QTimer* retry_ = nullptr;  // the one runner-start retry waiting (a child)
    int startGeneration_ = 0;

    std::optional<QString> machineName_;
    std::optional<QString> machineID_;
    std::optional<QString> owner_;
    std::optional<QString> ownerBusiness_;
    std::optional<QString> resultProblem_;
    QMetaObject::Connection runnerProblem_;
    QMetaObject::Connection runnerFence_;
    QMetaObject::Connection runnerFenced_;
    bool connecting_ = false;
    bool disconnecting_ = false;
    std::optional<QString> problem_;
    Phase phase_ = Phase::notConnected;
    QString jobTitle_;
    bool paused_ = false;
    bool screenRecording_ = false;
    FilesAccess filesAccess_ = FilesAccess::unknown;
    bool accessibility_ = false;
    bool launchAtLogin_ = false;
    QList<GrantedFolder> folders_;
    QList<GrantedApp> apps_;
    HostInfo device_;
    bool signedIn_ = false;
    QString email_;
    bool policyWritten_ = false;
};
