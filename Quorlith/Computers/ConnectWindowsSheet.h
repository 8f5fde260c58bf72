#pragma once

#include "Quorlith/Computers/ConnectSheetParts.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/MachineRecords.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

class Haptics;
class MachineWatch;
class QLForm;
class QLText;
class QLTextButton;
class QLabel;
class QLineEdit;

// Connects a Windows PC: the owner names it, gets a one-time PowerShell line, pastes it on the PC, and
// the sheet watches the machine list until a computer of that name comes online, then offers it a
// first job. The line runs out (15 minutes unless the service says otherwise); then a new one can be
// asked for. Closes only through "Done".
//
//   naming/loading:  [Office PC____]  [Get the install line]  (Try again)
//   waiting:         Install line  <line>  [Copy] ;  On the PC 1. 2. 3. ;  ⌛ Waiting for … ; 14:57 left
//   online:          ✓ <name> is online   [Send it a first job]
//   expired:         ⌛ That line ran out. Get a new one.   [Get a new line]
class ConnectWindowsSheet final : public QDialog {
    Q_OBJECT
public:
    enum class Phase { naming, loading, waiting, online, expired };
    using Clock = std::function<QDateTime()>;

    ConnectWindowsSheet(API api, QWidget* parent = nullptr, Clock clock = {}, int pollMs = 3000, int tickMs = 1000);

    [[nodiscard]] Phase phase() const { return phase_; }
    [[nodiscard]] const std::optional<QString>& line() const { return line_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] const std::optional<QString>& firstJob() const { return firstJob_; }
    [[nodiscard]] bool copied() const { return copied_; }
    [[nodiscard]] QLineEdit* nameField() const { return name_; }
    [[nodiscard]] QLForm* form() const { return form_; }

    // "14:59 left"; nothing before a line.
    [[nodiscard]] std::optional<QString> timeLeft() const;
    [[nodiscard]] static QString timeLeftText(qint64 seconds);
    // When the line runs out on this computer's clock: the service's expiry counted from the service's
    // now (its answer's date) when it sent one; 15 minutes from the answer when it sent no expiry.
    [[nodiscard]] static QDateTime localExpiry(const std::optional<QDateTime>& expiresAt, const std::optional<QDateTime>& serverNow,
                                               const QDateTime& localNow);

    void getLine();
    void sendFirstJob();
    void copyLine();
    // Plays the success feedback when the PC comes online.
    void setHaptics(Haptics* haptics);

    static constexpr int defaultLifetimeSeconds = 900;
    static constexpr double timeoutSeconds = 20;
    inline static const QString firstJobPrompt = QStringLiteral("How much disk space is free on this computer?");

Q_SIGNALS:
    void phaseChanged(ConnectWindowsSheet::Phase phase);
    void stateChanged();

private:
    void setPhase(Phase phase);
    void tick();
    void seen(const QList<WorldMachine>& machines);
    // The sheet's controls, made once; showState() sets them from the phase and the state.
    void setupContent();
    void showState();
    [[nodiscard]] QString trimmedName() const;

    API api_;
    Clock clock_;
    QLForm* form_ = nullptr;
    QLineEdit* name_;
    QWidget* naming_ = nullptr;
    QLTextButton* get_ = nullptr;
    QLTextButton* tryAgain_ = nullptr;
    QWidget* lineSection_ = nullptr;
    QWidget* stepsSection_ = nullptr;
    QLabel* lineText_ = nullptr;
    QLTextButton* copy_ = nullptr;
    QWidget* statusSection_ = nullptr;
    QWidget* status_ = nullptr;
    QLText* timeLeft_ = nullptr;
    QLTextButton* send_ = nullptr;
    QLTextButton* newLine_ = nullptr;
    ConnectSheetParts::KeyboardPlace keyboard_;
    MachineWatch* watch_;
    QTimer tick_;
    Phase phase_ = Phase::naming;
    std::optional<QString> line_;
    std::optional<QDateTime> expiresAt_;
    std::optional<QString> problem_;
    bool copied_ = false;
    QDateTime now_;
    std::optional<QString> firstJob_;
    bool sendingJob_ = false;
    int pollMs_;
    int tickMs_;
    QPointer<Haptics> haptics_;
};
