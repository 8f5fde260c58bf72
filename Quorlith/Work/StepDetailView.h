#pragma once

#include "Quorlith/Wire/JobRecords.h"

#include <QWidget>

#include <functional>
#include <optional>

class DiffSummary;
class DiffText;
class QLabel;
class QTextEdit;
class QLTextButton;
class QScrollArea;
class StepIcon;
class UiKit;

// One step of a run in depth: what it was, the command or input it got, the output it gave, the change
// it made to a file, and how it ended, with a button that copies each whole text. It makes no requests.
// Its sections are made once; a new value of the step (a running step's output growing) sets their
// texts and which of them show, so the page keeps its scroll and the keyboard.
class StepDetailView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int codeLimit = 20000;

    // `botName`: the main bot's name, which the service's default bot name in the step's words becomes.
    StepDetailView(UiKit& kit, const HomeJobLive::Step& step, QString botName, QWidget* parent = nullptr);

    // The page's title: the step's done phrase.
    [[nodiscard]] QString title() const;
    [[nodiscard]] int copied() const { return copied_; }
    [[nodiscard]] const HomeJobLive::Step& step() const { return step_; }
    void setStep(const HomeJobLive::Step& step);

    // "Command" for a command, "Input" for anything else.
    [[nodiscard]] static QString inputTitle(const HomeJobLive::Step& step);
    // "Message" for a message to a bot, "Output so far" while running, else "Output".
    [[nodiscard]] static QString outputTitle(const HomeJobLive::Step& step);
    // "Still running.", "Done in 850 ms.", "Failed in 2.3 s.", "Done.".
    [[nodiscard]] static QString resultLine(const HomeJobLive::Step& step);
    // Whether the result section shows: no change section, and an end or a duration to tell.
    [[nodiscard]] static bool showsResult(const HomeJobLive::Step& step);
    // A long text as its block shows it: the first 20,000 characters and "\n..." after them.
    [[nodiscard]] static QString codeBlockText(const QString& text);

private:
    // A titled block of text with its Copy button.
    struct CodeSection {
        QWidget* section = nullptr;
        QLabel* title = nullptr;
        QLTextButton* copy = nullptr;
        QTextEdit* block = nullptr;
        QString text;
    };
    void setupContent();
    void apply();
    CodeSection codeSection(const QString& copyName, QWidget* parent);
    void setCode(CodeSection& section, const std::optional<QString>& text, const QString& title);
    void fillChange();
    QLTextButton* copyButton(const QString& name, std::function<QString()> text);
    void copy(const QString& text);

    UiKit& kit_;
    HomeJobLive::Step step_;
    QString botName_;
    int copied_ = 0;
    QScrollArea* scroll_ = nullptr;
    StepIcon* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    CodeSection input_;
    CodeSection output_;
    // The change section's contents follow the diff they were made for.
    QWidget* change_ = nullptr;
    QWidget* changeBody_ = nullptr;
    DiffSummary* changeSummary_ = nullptr;
    DiffText* changeText_ = nullptr;
    std::optional<HomeJobLive::Step::Diff> shownDiff_;
    QWidget* result_ = nullptr;
    QLabel* resultLine_ = nullptr;
    QLabel* unrecorded_ = nullptr;
};
