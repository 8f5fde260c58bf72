#pragma once

#include "Quorlith/Design/SymbolName.h"

#include <QAbstractButton>
#include <QColor>

#include <memory>
#include <optional>

class LowPower;
class PressScale;
class QLSpinner;
namespace QLMotion {
struct Animation;
}
namespace QLTransition {
class PaintedRoll;
}

// The control sizes of the desktop's buttons; only `large` changes the capsules.
enum class QLControlSize { mini, small, regular, large, extraLarge };

// Two light capsules for short actions in bars and cards. Padding 20 x 11 for the large control size,
// 14 x 8 for every other. Opacity: 0.35 disabled; pressed 0.82 (ink) or 0.7 (outline); moving on the
// 0.15 s critically damped spring. Only the capsule takes clicks. The label keeps the surrounding font.
class QLCapsuleButton : public QAbstractButton {
    Q_OBJECT
public:
    // glass: the kit's glass (a faint wash of ink in a hairline ring) with ink words, as a glass icon
    // button draws it; pressed it dims like the outline.
    enum class Look { ink, outline, glass };

    // Where the busy spinner stands: before the label (the default) or after it.
    enum class BusyPlace { leading, trailing };

    QLCapsuleButton(Look look, const QString& text, QWidget* parent = nullptr);
    ~QLCapsuleButton() override;

    // A chip that is chosen shows in ink, one that is not in outline.
    void setLook(Look look);
    [[nodiscard]] Look look() const { return look_; }
    void setControlSize(QLControlSize size);
    [[nodiscard]] QLControlSize controlSize() const { return size_; }
    void setSymbol(std::optional<SymbolName> symbol);
    [[nodiscard]] std::optional<SymbolName> symbol() const { return symbol_; }
    // The symbol's side; by default one line of the label high. A key that is only a symbol sizes it
    // for its text style.
    void setSymbolSide(std::optional<qreal> side);
    [[nodiscard]] qreal symbolSide() const;
    // While busy a small spinner leads the label, 8 before the words, in the label's colour; placed
    // trailing, it follows the words 8 after them.
    void setBusy(bool busy);
    [[nodiscard]] bool busy() const { return busy_; }
    void setBusyPlace(BusyPlace place);
    [[nodiscard]] BusyPlace busyPlace() const { return busyPlace_; }
    // Where the spinner stands now, in the button's coordinates (empty while not busy).
    [[nodiscard]] QRect spinnerGeometry() const;
    // New words for the label with the kit's number roll: the characters that changed (a count's
    // digits) roll into place. The words are the new ones at once.
    void rollText(const QString& text, const QLMotion::Animation& animation, const LowPower* power);
    // The ink capsule filled with a colour of its own (an approval's green), its label in white; on
    // glass the words take the colour (a red Deny) and the glass stays as it is.
    void setTint(std::optional<QColor> tint);
    [[nodiscard]] QSizeF padding() const;
    [[nodiscard]] qreal currentOpacity() const;
    [[nodiscard]] QColor textColor() const;
    [[nodiscard]] PressScale* press() const { return press_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override;

private:
    [[nodiscard]] qreal labelWidth() const;
    [[nodiscard]] qreal spinnerSide() const;
    [[nodiscard]] qreal spinnerGap() const;

    Look look_;
    QLControlSize size_ = QLControlSize::regular;
    std::optional<SymbolName> symbol_;
    std::optional<qreal> symbolSide_;
    BusyPlace busyPlace_ = BusyPlace::leading;
    std::unique_ptr<QLTransition::PaintedRoll> roll_;
    std::optional<QColor> tint_;
    PressScale* press_;
    bool busy_ = false;
    QLSpinner* spinner_ = nullptr;
};

// Ink fill with paper text.
class QLInkCapsuleButton final : public QLCapsuleButton {
    Q_OBJECT
public:
    explicit QLInkCapsuleButton(const QString& text, QWidget* parent = nullptr) : QLCapsuleButton(Look::ink, text, parent) {}
};

// A separator hairline inside the capsule's edge; the text keeps the surrounding colour.
class QLOutlineCapsuleButton final : public QLCapsuleButton {
    Q_OBJECT
public:
    explicit QLOutlineCapsuleButton(const QString& text, QWidget* parent = nullptr)
        : QLCapsuleButton(Look::outline, text, parent) {}
};

// The send circle: an ink circle `visual` across with a bold paper symbol of 0.47 x visual; the fill
// drops to 0.4 when disabled while the symbol stays full. The click area is a circle max(visual, 44)
// across. Pressed it shrinks to 0.92 (not under the desktop's reduce-motion setting) on the 0.22 s
// spring.
struct QLSendButtonStyle {
    qreal visual = 36;
    [[nodiscard]] qreal glyphPointSize() const { return 0.47 * visual; }
    [[nodiscard]] qreal frameSide() const { return qMax<qreal>(visual, 44); }
};

class QLSendButton final : public QAbstractButton {
    Q_OBJECT
public:
    QLSendButton(SymbolName symbol, const QString& label, QLSendButtonStyle style, QWidget* parent = nullptr);

    void setSymbol(SymbolName symbol);
    [[nodiscard]] SymbolName symbol() const { return symbol_; }
    // Hidden, the circle stands without its symbol (while a spinner of the caller's takes its place).
    void setSymbolShown(bool shown);
    [[nodiscard]] bool symbolShown() const { return symbolShown_; }
    [[nodiscard]] const QLSendButtonStyle& sendStyle() const { return style_; }
    [[nodiscard]] qreal fillOpacity() const { return isEnabled() ? 1.0 : 0.4; }
    [[nodiscard]] PressScale* press() const { return press_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override;

private:
    SymbolName symbol_;
    QLSendButtonStyle style_;
    PressScale* press_;
    bool symbolShown_ = true;
};
