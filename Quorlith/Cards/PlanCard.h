#pragma once

#include "Quorlith/Stores/Chat/CardWork.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QLButton;
class QLineEdit;
class QPlainTextEdit;

// A bot's step plan inside a message: the questions to answer first, the numbered steps (editable in
// place) and a run button that sends the plan with the answers as the user's next message, once.
// Its answers, edits and run state live in its `PlanWork`, which the chat keeps by message: a card
// made again over the same record shows them, and a plan that ran stays run.
class PlanCard final : public QWidget {
    Q_OBJECT
public:
    PlanCard(const QString& title, const QStringList& questions, const QStringList& steps,
             std::function<void(const QString&)> onRun, QWidget* parent = nullptr,
             std::shared_ptr<PlanWork> work = nullptr);

    // The message a run sends: "Run this plan.", a line per question ("question answer"), and one per
    // step ("1. step"); no line feed after the last line.
    [[nodiscard]] static QString runMessage(const QStringList& questions, const QHash<QString, QString>& answers,
                                            const QStringList& steps);

    [[nodiscard]] bool ran() const { return work_->ran; }
    [[nodiscard]] const QStringList& steps() const { return work_->steps; }
    [[nodiscard]] const QHash<QString, QString>& answers() const { return work_->answers; }
    [[nodiscard]] QLButton* runButton() const { return run_; }
    [[nodiscard]] const QList<QLineEdit*>& answerFields() const { return answerFields_; }
    [[nodiscard]] const QList<QPlainTextEdit*>& stepFields() const { return stepFields_; }
    void run();

private:
    void showRan();

    QStringList questions_;
    std::shared_ptr<PlanWork> work_;
    std::function<void(const QString&)> onRun_;
    QLButton* run_;
    QList<QLineEdit*> answerFields_;
    QList<QPlainTextEdit*> stepFields_;
};
