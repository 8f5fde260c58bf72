#pragma once

#include "Quorlith/Service/API.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class ContinuousTimer;

// Watches whether this computer can reach the network and whether the workspace's home base is
// online, and reports every change as a short note (a text and a symbol name) through the callback
// its owner gives. The chat screen hands the notes to the chat store as local notes.
class LiveSignals final : public QObject {
    Q_OBJECT
public:
    using Note = std::function<void(const QString& text, const QString& symbol)>;

    // `period`: the wait between two home-base checks (a minute in the application).
    explicit LiveSignals(API api, qint64 periodMs = 60'000, QObject* parent = nullptr);
    ~LiveSignals() override;

    [[nodiscard]] bool online() const { return online_; }
    [[nodiscard]] std::optional<bool> computerOnline() const { return computerOnline_; }

    // Follows the system's reachability (QNetworkInformation; without a backend the computer counts
    // as online and no note is made). A second call replaces the callback.
    void startMonitoring(Note note);
    // A path report: whether the network is reachable now. Repeats of the same value say nothing.
    void pathChanged(bool satisfied);

    // Checks the home base at once, then once per period after each check ends, until stopped.
    void startHomeBase(Note note);
    void stopHomeBase();
    [[nodiscard]] bool homeBaseRunning() const { return homeBaseRunning_; }

    static inline const QString lostText = QStringLiteral("Connection lost. You are offline. I will be here when you are back.");
    static inline const QString restoredText = QStringLiteral("Connection restored.");
    static inline const QString wentOfflineTail = QStringLiteral(" went offline. Runs that need it wait until it is back.");
    static inline const QString backOnlineTail = QStringLiteral(" is back online.");
    static inline const QString unnamedComputer = QStringLiteral("The computer");

Q_SIGNALS:
    void changed();
    // One home-base check ended (answered or failed).
    void homeBaseChecked();

private:
    void checkHomeBase();
    void apply(std::optional<bool> online, std::optional<QString> name);

    API api_;
    qint64 periodMs_;
    Note pathNote_;
    Note homeNote_;
    bool online_ = true;
    std::optional<bool> computerOnline_;
    ContinuousTimer* timer_ = nullptr;
    bool homeBaseRunning_ = false;
    int generation_ = 0;
    bool monitoring_ = false;
};
