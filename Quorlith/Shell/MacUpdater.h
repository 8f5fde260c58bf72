#pragma once

#include <QAction>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// A software-update framework as the wrapper uses it: start an updater, watch whether a check can be
// started, ask for a check on the user's behalf. Debian has none to offer (the package manager updates
// the application), so this build carries none; a build that brings one must verify what it downloads
// against the signing key before running it.
class UpdateFramework {
public:
    virtual ~UpdateFramework() = default;
    // Starts the updater: nothing on success, else the error's description.
    virtual std::optional<QString> start() = 0;
    // Calls `report` with the current can-check value at once and with every later value, from any thread.
    virtual void watchCanCheck(std::function<void(bool)> report) = 0;
    virtual void checkForUpdates() = 0;
};

// The application's thin layer over the update framework. It starts the updater once, and only when
// the build's configuration holds a real public signing key ("QLUpdatePublicKey": present, not empty,
// not the placeholder), then mirrors whether a check can be started into `canCheck`. Without a key,
// or when starting fails, both flags stay false for the whole run and "Check for Updates…" stays
// disabled.
class MacUpdater final : public QObject {
    Q_OBJECT
public:
    // The configuration key of the public signing key, and the text a fresh configuration holds there.
    static inline const char* const keyEntry = "QLUpdatePublicKey";
    static inline const QString placeholderKey = QStringLiteral("PASTE-THE-UPDATE-SIGNING-KEY-HERE!");
    static inline const QString startFailurePrefix = QStringLiteral("quorlith updates did not start: ");

    // `framework` none: this platform has none. `key` none: the build's configuration.
    explicit MacUpdater(std::unique_ptr<UpdateFramework> framework = {},
                        std::function<std::optional<QString>()> key = {}, QObject* parent = nullptr);
    ~MacUpdater() override;

    [[nodiscard]] bool canCheck() const { return canCheck_; }
    [[nodiscard]] bool ready() const { return ready_; }

    // Starts the updater when the key is set and it has not started yet; a failure leaves one line in
    // the log and the flags false.
    void start();
    // Asks for a check on the user's behalf; nothing unless started.
    void checkNow();

    // Whether the configured key is a real one.
    [[nodiscard]] bool keyIsSet() const;
    [[nodiscard]] static bool updaterKeyIsSet(const std::optional<QString>& key);

Q_SIGNALS:
    void changed();

private:
    void setCanCheck(bool canCheck);

    std::unique_ptr<UpdateFramework> framework_;
    std::function<std::optional<QString>()> key_;
    bool canCheck_ = false;
    bool ready_ = false;
    // Bumped at each start, so the values of an earlier watch are dropped.
    quint64 watch_ = 0;
};

// The menu item "Check for Updates…": enabled exactly while the updater can check, and asking it to
// check when chosen. One sits in the application menu and one in the tray's menu; both follow the one
// updater.
class CheckForUpdatesButton final : public QAction {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Check for Updates…");

    explicit CheckForUpdatesButton(MacUpdater& updater, QObject* parent = nullptr);
};
