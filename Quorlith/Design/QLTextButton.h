#pragma once

#include "Quorlith/Design/SymbolName.h"

#include <QAbstractButton>
#include <QFont>
#include <QPointer>

#include <memory>
#include <optional>

class LowPower;
class QLSpinner;
class QVariantAnimation;
namespace QLMotion {
struct Animation;
}
namespace QLTransition {
class PaintedRoll;
}

// A button drawn as plain text (links such as "Show more", inline actions such as "Try again").
// Colour: red for a destructive role, else the secondary text colour when quiet, else ink. Opacity 0.4
// disabled (pressed or not), 0.5 pressed, moving on a 0.12 s ease-out. At least 44 high, as wide as
// its text; the whole frame takes the click.
struct QLTextButtonStyle {
    bool quiet = false;
    QFont font;
};

class QLTextButton final : public QAbstractButton {
    Q_OBJECT
public:
    QLTextButton(const QString& text, QLTextButtonStyle style, QWidget* parent = nullptr);
    ~QLTextButton() override;

    void setDestructiveRole(bool destructive);
    // A symbol before the words (one line high, 6 before them), in the words' colour; part of the button.
    void setSymbol(std::optional<SymbolName> symbol);
    // While busy a small spinner leads the label, 8 before the words.
    void setBusy(bool busy);
    [[nodiscard]] bool busy() const { return busy_; }
    // New words with the kit's number roll: the characters that changed (a count's digits) roll into
    // place. The words are the new ones at once.
    void rollText(const QString& text, const QLMotion::Animation& animation, const LowPower* power);
    // A disclosure chevron ("chevron.right", `side` across, in the words' colour) 3 after the words,
    // part of the label; none by default.
    void setDisclosure(std::optional<qreal> side);
    // Turns the chevron a quarter clockwise (open) or back, on `animation` (reduced by its maker), or
    // at once without one or while hidden; turned again mid-way it turns back from where it stands.
    void setDisclosureOpen(bool open, const QLMotion::Animation* animation = nullptr);
    [[nodiscard]] bool disclosureOpen() const { return disclosureOpen_; }
    // The chevron's turn in degrees now (0 closed, 90 open).
    [[nodiscard]] qreal disclosureTurn() const { return turn_; }
    [[nodiscard]] QColor textColor() const;
    // The opacity now (animated towards the pressed or resting value).
    [[nodiscard]] qreal currentOpacity() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal minimumHeight = 44;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override { return rect().contains(position); }

private:
    void animateTo(qreal target);
    [[nodiscard]] qreal leadWidth() const;
    [[nodiscard]] qreal trailWidth() const;

    QLTextButtonStyle style_;
    bool destructiveRole_ = false;
    std::optional<SymbolName> symbol_;
    bool busy_ = false;
    QLSpinner* spinner_ = nullptr;
    qreal pressOpacity_ = 1.0;
    QPointer<QVariantAnimation> running_;
    std::unique_ptr<QLTransition::PaintedRoll> roll_;
    std::optional<qreal> disclosure_;
    bool disclosureOpen_ = false;
    qreal turn_ = 0;
    QPointer<QVariantAnimation> turning_;
};

// Makes a whole row a button: the row keeps its look and only a faint highlight (ink at 0.06) shows
// behind it while pressed, reaching 12 beyond the row on the left and right, fading on a 0.15 s
// ease-out. No disabled look, no scaling. The highlight is drawn by a sibling behind the button.
namespace QLRowPressStyle {
inline constexpr int overhang = 12;
inline constexpr qreal pressedOpacity = 0.06;
// Gives a button the row press look; returns the highlight widget (a sibling behind the button).
QWidget* apply(QAbstractButton* button);
}

// A button whose label is a whole widget (a row, a cell), with the row press look. The content fills
// the button and takes no clicks of its own, so a click anywhere in it, gaps included, hits the button.
// To assistive technology it is one button named by the row's title (its first words) and described
// by the rest, unless the caller names it.
class QLRowButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit QLRowButton(QWidget* content, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* content() const { return content_; }
    [[nodiscard]] QWidget* highlight() const { return highlight_; }
    // The row shows itself chosen (a checkmark): assistive technology hears it as selected.
    void setShownSelected(bool selected);
    [[nodiscard]] bool shownSelected() const { return selected_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override { return rect().contains(position); }

private:
    QWidget* content_;
    QWidget* highlight_;
    bool selected_ = false;
};
