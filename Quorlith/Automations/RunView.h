#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/JobRecords.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class LiveJob;
class QLText;
class QToolButton;
class LiveJobs;
class QLineEdit;
class QVBoxLayout;

// One run: a home job a computer works on. Its title, state word, when it started, the steps as they
// arrive, the proof that it is done and, while it waits or works, a box to steer it; Pause or Resume
// (through its routine) and Stop. It follows the job through the account's live-work registry, which
// reads it only while the page is shown and the job still runs.
class RunView final : public QWidget {
    Q_OBJECT
public:
    RunView(API api, LiveJobs& jobs, QString jobId, QString title, std::optional<QString> routineId, QWidget* parent = nullptr);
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

    // "pause", "resume" or "stop".
    void act(const QString& action);
    void sendSteer();

Q_SIGNALS:
    void changed();
    // A steer note went out: the box empties.
    void steerSent();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();

    API api_;
    QPointer<LiveJobs> jobs_;
    QPointer<LiveJob> job_;
    QString jobId_;
    QString title_;
    std::optional<QString> routineId_;
    QString steer_;
    std::optional<QString> said_;
    bool paused_ = false;
    bool acting_ = false;
    bool following_ = false;
    void makeSteerBox();

    QVBoxLayout* content_;
    // The steer box lives across redraws, so a note being typed keeps its text, cursor and focus.
    QPointer<QWidget> steerBox_;
    QLText* steerFooter_ = nullptr;
    QToolButton* send_ = nullptr;
};
