#pragma once

#include "Quorlith/Wire/JobRecords.h"

#include <QAbstractButton>
#include <QPalette>

#include <optional>

class QPainter;
class QLButton;
class QVBoxLayout;
class QVariantAnimation;
class StepDetailView;
class UiKit;

// What one step's row shows: the step, whether it is the last row of its list (no line under its
// icon) and the live one (the orb, and the present-tense phrase), and the texts made from them.
struct StepRowFace {
    HomeJobLive::Step step;
    bool live = false;
    bool last = false;
    QString title;
    std::optional<QString> detail;
    bool failed = false;

    // `botName`: the main bot's name, which the service's default bot name in a step's words becomes.
    [[nodiscard]] static StepRowFace of(const HomeJobLive::Step& step, bool live, bool last, const QString& botName);
    // "Ran a command, npm test": the title, and the detail line when there is one.
    [[nodiscard]] QString accessibleText() const;
    // "Working", "Failed" or "Done".
    [[nodiscard]] QString accessibleState() const;
    friend bool operator==(const StepRowFace&, const StepRowFace&) = default;
};

// One step's row, drawn the same by the step list's delegate and by a row widget:
//
//   | 10                                                                  |
//   | [icon 24] 12 [title (body), warning when it failed]         12 [>]  |
//   |    |         [detail line (footnote, secondary)]                   |
//   |    |         [+3 -1 menu.md]                                       |
//   | 10 (at least 52 high; a line under the icon to the next row)        |
//
// The hovered row has a faint rounded background; the live row's icon is the orb.
namespace StepRowPaint {
struct State {
    bool hovered = false;
    bool focused = false;
    bool dark = false;
    // The orb stands still (calm motion).
    bool still = false;
};
[[nodiscard]] int height(const StepRowFace& face);
// Where the live row's orb turns, for repainting only that.
[[nodiscard]] QRect iconRect(const QRect& row);
void paint(QPainter& painter, const QRect& row, const StepRowFace& face, const State& state, const QPalette& palette);
}

// A step's row as a button of its own, for short lists laid out with widgets (a task's steps): it
// takes the keyboard (Tab, then Return or Space opens it), reads out as the list's rows do, and turns
// the orb while it is live and shown.
class StepRowButton final : public QAbstractButton {
    Q_OBJECT
public:
    StepRowButton(UiKit& kit, const StepRowFace& face, QWidget* parent = nullptr);

    [[nodiscard]] const StepRowFace& face() const { return face_; }
    void setFace(const StepRowFace& face);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override { return rect().contains(position); }

private:
    void turnOrb();

    UiKit& kit_;
    StepRowFace face_;
    QVariantAnimation* orbTurn_ = nullptr;
};

// The "Back" line a sheet's inner page opens with (flat, not taking Return, a left chevron), added to
// `column`; its button is returned for the caller to connect.
QLButton* addBackLine(QWidget* page, QVBoxLayout* column, const QString& objectName);

// A step's page inside a sheet: a "Back" line over the step's StepDetailView. The page of a step is
// made when it opens and takes the step's later values in place, so its scroll and the keyboard stay
// across polls; a step that is no longer there leaves the page empty.
class StepPage final : public QWidget {
    Q_OBJECT
public:
    StepPage(UiKit& kit, const QString& backName, QString botName, QWidget* parent = nullptr);

    // Shows this step (null: none, the page empty).
    void showStep(const HomeJobLive::Step* step);
    // Removes the step's page (going back).
    void clear();
    [[nodiscard]] StepDetailView* detail() const { return detail_; }
    [[nodiscard]] QLButton* backButton() const { return back_; }

Q_SIGNALS:
    void backClicked();

private:
    UiKit& kit_;
    QString botName_;
    QLButton* back_ = nullptr;
    StepDetailView* detail_ = nullptr;
};
