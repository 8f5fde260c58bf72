#pragma once

#include "Quorlith/Runner/ComputerAnswerKeys.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

struct ComputerSessionFiles;

// What the on-screen indicator shows while the computer tools act for a job: the job, its title, the
// latest action and the questions that wait for the owner; and the owner's answers and Stop, written
// into the job's computer folder. One per account session, on the GUI thread; the indicator follows its
// signals and the runner takes its Stop. Only one job is watched at a time: a later begin takes the
// watch over.
class ControlWatch final : public QObject {
    Q_OBJECT
public:
    struct Ask {
        QString id;
        QString say;
        friend bool operator==(const Ask&, const Ask&) = default;
    };

    explicit ControlWatch(QObject* parent = nullptr);


    [[nodiscard]] const std::optional<QString>& job() const { return job_; }
    [[nodiscard]] const QString& title() const { return title_; }
    [[nodiscard]] const QString& last() const { return last_; }
    [[nodiscard]] const QList<Ask>& asks() const { return asks_; }
    [[nodiscard]] std::optional<QString> folder() const { return dir_; }
    // The keys of the runs' folders: the tools' preparation makes them, the end of a run forgets them,
    // and the owner's answers are signed with them.
    [[nodiscard]] ComputerAnswerKeys& answerKeys() { return keys_; }


    // Shows the job: its title, no action yet, no questions; then the indicator.
    void begin(const QString& job, const QString& title, const ComputerSessionFiles& files);
    void setLast(const QString& last);
    // A question of the watched job (another job's, or the same words again under an id already seen,
    // is ignored); shows the indicator and asks for the owner's attention. Other words under an id
    // already seen mean someone besides the tools wrote one of them: the question is taken off the
    // panel and answered "no" (bound to the words first seen, so the tools take it as a "no" either
    // way), and nothing more under that id is shown.
    void addAsk(const QString& id, const QString& say, const QString& job);
    // Removes every question with the id, whatever job is watched.
    void removeAsk(const QString& id);
    // Ends the display of the job when it is the one watched: no job, questions or folder; the
    // indicator goes away (its title and last action stay).
    void end(const QString& job);
    // The owner's Stop: "STOP" into the folder, then stopRequested (the runner's stop), then the end of
    // the display.
    void stop();
    // The owner's answer to a question: a signed answer file bound to the words shown, and the
    // question's row goes.
    void answer(const QString& id, bool approved);

Q_SIGNALS:
    void changed();
    // The indicator's cues: a job began or a question came (show), a question wants the owner
    // (attention), the watched job ended (hide).
    void showWanted();
    void attentionWanted();
    void hideWanted();
    // The owner stopped the watched job.
    void stopRequested(const QString& job);

private:
    void setAsks(QList<Ask> asks);
    void writeAnswer(const QString& id, const QString& say, bool approved);

    std::optional<QString> job_;
    QString title_;
    QString last_;
    QList<Ask> asks_;
    // Every question id of the watched job seen so far with the words first seen for it, and those
    // whose words were contested.
    QHash<QString, QString> seen_;
    QSet<QString> disputed_;
    std::optional<QString> dir_;
    ComputerAnswerKeys keys_;
};
