#pragma once

#include "Quorlith/Wire/JobRecords.h"

#include <QTextEdit>
#include <QStringList>
#include <QWidget>

class DesktopSettings;

// The change a step made to a file: colours for added and removed lines in the light and the dark
// appearance, the one-line summary (+added, -removed, file name) and the patch itself.
namespace DiffColors {
[[nodiscard]] QColor added(bool dark);
[[nodiscard]] QColor removed(bool dark);
// The small monospaced font of a diff and its summary.
[[nodiscard]] QFont font();
// The file name a summary shows: the path's last part.
[[nodiscard]] QString fileName(const QString& path);
}  // namespace DiffColors

// Makes a read-only text field that scrolls only sideways exactly as tall as its text, and its
// sideways bar when it shows one.
void fitToText(QTextEdit* field);

// "+3 -1 menu.md" in small monospaced text, the counts in the diff colours.
class DiffSummary final : public QWidget {
    Q_OBJECT
public:
    DiffSummary(DesktopSettings& desktop, const HomeJobLive::Step::Diff& diff, QWidget* parent = nullptr);
    void setDiff(const HomeJobLive::Step::Diff& diff);

    // The parts shown, in order ("+3", "-1", "menu.md").
    [[nodiscard]] QStringList parts() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DesktopSettings& desktop_;
    HomeJobLive::Step::Diff diff_;
};

// The patch, line by line and coloured, in monospaced text that scrolls sideways and never wraps; at
// most the first 400 lines show (copying takes the whole patch from the step).
class DiffText final : public QTextEdit {
    Q_OBJECT
public:
    static constexpr int shownLines = 400;
    // The space between two lines, past the face's own line spacing.
    static constexpr int lineGap = 1;
    enum class Tone { added, removed, hunk, plain };

    DiffText(DesktopSettings& desktop, const QString& patch, QWidget* parent = nullptr);
    // Another patch in the same field (a selection in it goes, as its text does).
    void setPatch(const QString& patch);

    // The lines shown: split at every line feed, empty lines kept (drawn as one space), at most 400.
    [[nodiscard]] static QStringList lines(const QString& patch);
    // A line's colour by how it starts: "+" added, "-" removed, "@@" the hunk's secondary colour.
    [[nodiscard]] static Tone tone(const QString& line);
    [[nodiscard]] static QColor color(Tone tone, bool dark);
};
