#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class MacRunner;
class Preferences;

// This computer as a computer for the bots, as the shell shows it: the job runner's phase and the
// machine name it was connected under ("ql.mac.machine"). The runner reports its phase here; until it
// runs, the phase stays `notConnected`. The sidebar's This Mac row, the tray's status line and the quit
// question read it.
class DeskStatus final : public QObject {
    Q_OBJECT
public:
    enum class Phase { working, notConnected, connecting, online, paused, revoked };

    // `standard`: the standard preferences, where this computer's connection and the pause switch live.
    explicit DeskStatus(Preferences& standard, QObject* parent = nullptr);

    [[nodiscard]] Phase phase() const { return phase_; }
    // The running job's title while `working`, else empty.
    [[nodiscard]] const QString& jobTitle() const { return jobTitle_; }
    void setPhase(Phase phase, QString jobTitle = {});
    // Present once this computer was connected; empty counts as not connected.
    [[nodiscard]] const std::optional<QString>& machineName() const { return machineName_; }
    void setMachineName(std::optional<QString> name);
    [[nodiscard]] bool connected() const { return machineName_ && !machineName_->isEmpty(); }
    // The standard preferences it reads (the pause switch lives there).
    [[nodiscard]] Preferences& preferences() const { return standard_; }

    // The runner's way to end the running job: stops its whole process tree with the reason "owner"
    // and reports the job as not finished; `done` runs once that is settled. Quitting while a job runs
    // calls it. None while no runner is installed.
    using JobStopper = std::function<void(std::function<void()> done)>;
    void setJobStopper(JobStopper stopper) { stopper_ = std::move(stopper); }
    [[nodiscard]] const JobStopper& jobStopper() const { return stopper_; }

    // Follows the job runner of the current account session: its phases show here and quitting stops
    // its job through it (a sign-out ends it with its session). The stop of a running job counts as
    // settled once the runner leaves `working` (it has ended the job's programs and reported the job
    // by then).
    void follow(MacRunner& runner);

    // Where the pause switch keeps its value (the standard preferences, never redirected).
    static inline const QString pausedKey = QStringLiteral("ql.mac.paused");

    // The second line of the This Mac row: "Ready for jobs", "Working: <title>", "Offline", ...
    [[nodiscard]] QString statusLine() const;

Q_SIGNALS:
    void changed();

private:
    Preferences& standard_;
    Phase phase_ = Phase::notConnected;
    QString jobTitle_;
    std::optional<QString> machineName_;
    JobStopper stopper_;
};
