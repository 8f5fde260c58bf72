#pragma once

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLButton;
class QLineEdit;
class QPlainTextEdit;

// A bot's step plan inside a message: the questions to answer first, the numbered steps (editable in
// place) and a run button that sends the plan with the answers as the user's next message, once.
// Its answers, edits and run state live only here.
class PlanCard final : public QWidget {
    Q_OBJECT
public:
    PlanCard(const QString& title, const QStringList& questions, const QStringList& steps,
             std::function<void(const QString&)> onRun, QWidget* parent = nullptr);

    // The message a run sends: "Run this plan.", a line per question ("question answer"), and one per
    // step ("1. step"); no line feed after the last line.
    [[nodiscard]] static QString runMessage(const QStringList& questions, const QHash<QString, QString>& answers,
                                            const QStringList& steps);

    [[nodiscard]] bool ran() const { return ran_; }
    [[nodiscard]] const QStringList& steps() const { return steps_; }
    [[nodiscard]] const QHash<QString, QString>& answers() const { return answers_; }
    [[nodiscard]] QLButton* runButton() const { return run_; }
    [[nodiscard]] const QList<QLineEdit*>& answerFields() const { return answerFields_; }
    [[nodiscard]] const QList<QPlainTextEdit*>& stepFields() const { return stepFields_; }
    void run();

private:
    QStringList questions_;
    QStringList steps_;
    QHash<QString, QString> answers_;
    std::function<void(const QString&)> onRun_;
    bool ran_ = false;
    QLButton* run_;
    QList<QLineEdit*> answerFields_;
    QList<QPlainTextEdit*> stepFields_;
};
