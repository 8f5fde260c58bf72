#pragma once

#include "Quorlith/Wire/JobRecords.h"

#include <QWidget>

class QScrollArea;
class UiKit;

// One step of a run in depth: what it was, the command or input it got, the output it gave, the change
// it made to a file, and how it ended, with a button that copies each whole text. It makes no requests.
class StepDetailView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int codeLimit = 20000;

    StepDetailView(UiKit& kit, const HomeJobLive::Step& step, QWidget* parent = nullptr);

    // The page's title: the step's done phrase.
    [[nodiscard]] QString title() const;
    [[nodiscard]] int copied() const { return copied_; }
    [[nodiscard]] const HomeJobLive::Step& step() const { return step_; }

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
    void setupContent();
    QWidget* codeSection(const QString& title, const QString& text, const QString& copyName);
    QWidget* changeSection();
    QWidget* copyButton(const QString& text, const QString& name, const QString& what);
    void copy(const QString& text);

    UiKit& kit_;
    HomeJobLive::Step step_;
    int copied_ = 0;
};
