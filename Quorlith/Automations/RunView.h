#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/JobRecords.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class ChatAlarm;
class ChatClock;
class KeyedRows;
class QLForm;
class QLSpinner;
class QLText;
class QPlainTextEdit;
class QLButton;
class RepeatJobsStore;
class RunStateCapsule;
class QToolButton;
class QLineEdit;
class QVBoxLayout;
class UiKit;
class VirtualColumn;

// One run: a home job a computer works on. Its title, state word, when it started, the steps as they
// arrive, the proof that it is done and, while it waits or works, a box to steer it; Pause or Resume
// (through its routine) and Stop. While the page is shown it reads the job's record every 2 s while the
// job waits for or holds its computer and every 15 s otherwise, finished runs too; hidden or gone, it
// reads nothing and no timer runs. Steps seen once are kept as first told. The page is made once and
// follows its state in place, so a read that brings a step leaves the keyboard, the steer note being
// typed and the scroll where they were; the note itself is kept by the run's id in `drafts`.
class RunView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int waitingPollMs = 2000;
    static constexpr int restingPollMs = 15000;

    // `kit` draws the thinking orb of the current step; without one a spinner stands in.
    RunView(API api, ChatClock& clock, UiKit* kit, RepeatJobsStore* drafts, QString jobId, QString title,
            std::optional<QString> routineId, QWidget* parent = nullptr);
    ~RunView() override;

    struct StateWord {
        QString text;
        QString tone;  // "blue", "green", "red", "secondary", "orange"
    };
    // The state word of a record's state ("queued" when there is no record yet).
    [[nodiscard]] static StateWord stateWord(const std::optional<QString>& state);

    [[nodiscard]] QString shownTitle() const;
    [[nodiscard]] bool paused() const { return paused_; }
    [[nodiscard]] bool acting() const { return acting_; }
    [[nodiscard]] const std::optional<QString>& said() const { return said_; }
    [[nodiscard]] const std::optional<HomeJobLive>& live() const { return live_; }
    [[nodiscard]] const QList<HomeJobLive::Step>& steps() const { return steps_; }
    // The failure of the last read, shown at the end of the page until a read succeeds.
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    // Whether the run waits for or holds its computer: no record yet, "queued" or "claimed".
    [[nodiscard]] bool waiting() const;

    // One read of the record, merged: new steps are added in order of their number, known ones kept.
    QCoro::Task<> load();

    // "pause", "resume" or "stop".
    void act(const QString& action);
    void sendSteer();

    // The steps' rows, keyed by step number, made near the view.
    [[nodiscard]] VirtualColumn* stepRows() const { return stepRows_; }

Q_SIGNALS:
    void changed();
    // A steer note went out: the box empties.
    void steerSent();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();
    void startPolling();
    void stopPolling();
    QCoro::Task<> poll(quint64 generation);

    API api_;
    ChatClock& clock_;
    UiKit* kit_;
    QString jobId_;
    QString title_;
    std::optional<QString> routineId_;
    QString steer_;
    std::optional<QString> said_;
    bool paused_ = false;
    bool acting_ = false;
    std::optional<HomeJobLive> live_;
    QList<HomeJobLive::Step> steps_;
    std::optional<QString> error_;
    // A poll loop runs while its generation is the current one; hiding the page starts a new one.
    quint64 pollGeneration_ = 0;
    bool polling_ = false;
    QPointer<ChatAlarm> alarm_;
    QPointer<RepeatJobsStore> drafts_;
    void makePage();
    void makeSteerBox();

    QLForm* form_ = nullptr;
    QLText* titleText_ = nullptr;
    RunStateCapsule* stateCapsule_ = nullptr;
    QLText* stateWord_ = nullptr;
    QLText* started_ = nullptr;
    QLSpinner* actingSpinner_ = nullptr;
    QLButton* pause_ = nullptr;
    QLButton* stop_ = nullptr;
    QLButton* resume_ = nullptr;
    QLText* noSteps_ = nullptr;
    VirtualColumn* stepRows_ = nullptr;
    QWidget* jobErrorRow_ = nullptr;
    QLText* jobError_ = nullptr;
    QWidget* proofSection_ = nullptr;
    KeyedRows* proofRows_ = nullptr;
    QWidget* steerSection_ = nullptr;
    QWidget* errorSection_ = nullptr;
    QLText* errorNote_ = nullptr;
    QWidget* steerBox_ = nullptr;
    QPlainTextEdit* steerField_ = nullptr;
    QLText* steerFooter_ = nullptr;
    QToolButton* send_ = nullptr;
};
