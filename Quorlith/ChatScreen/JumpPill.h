#pragma once

#include <QAbstractButton>
#include <QColor>

class LowPower;
class QLGlyph;
class QLabel;
class PressScale;
class QPainter;
class QLText;
class QVariantAnimation;

// The glass capsule at the bottom-trailing corner of the chat that brings the view to the newest
// message. Drawn from the scroll keeper's state: a caption-size chevron while nothing is new; a larger,
// pulsing chevron with "<n> new" when rows arrived below; a dot while a reply streams out of sight; the
// "arrow.down.to.line" symbol without count or dot while a jump is on its way.
class JumpPill final : public QAbstractButton {
    Q_OBJECT
public:
    struct State {
        int newBelow = 0;
        bool arriving = false;
        bool streaming = false;
        bool atBottom = true;
        friend bool operator==(const State&, const State&) = default;
    };

    explicit JumpPill(QWidget* parent = nullptr);

    // Shows or hides the pill with its motion: it grows from 0.4 about its bottom as it rises 14 into
    // place, sharpens from a blur of 6 and fades in, and goes the same way back (under Reduce Motion
    // it only fades), on the short curve. `power` only stills the chevron's pulse while the computer
    // saves power: the pill's changes follow reduced motion alone.
    void setShown(bool shown, const LowPower* power);
    [[nodiscard]] bool shownWanted() const { return wanted_; }
    void setState(const State& state);
    [[nodiscard]] const State& state() const { return state_; }
    void setDotColor(const QColor& color);
    // No pulse with reduced motion (`calm`), nor while the computer saves power (the `power` given to
    // setShown()).
    void setCalm(bool calm);

    [[nodiscard]] bool hasNew() const { return state_.newBelow > 0 || (state_.streaming && !state_.atBottom); }
    [[nodiscard]] bool showsDot() const { return state_.streaming && !state_.atBottom && !state_.arriving; }
    [[nodiscard]] bool showsCount() const { return state_.newBelow >= 1 && !state_.arriving; }
    [[nodiscard]] bool pulsing() const;
    [[nodiscard]] QString symbol() const;
    [[nodiscard]] QString countText() const;
    // The capsule's least side: 40 while something is new, else 28. The capsule drawn takes a new
    // side, width and padding on the short curve (at once while the pill is not shown), its trailing
    // edge staying where it stands.
    [[nodiscard]] int capsuleSide() const { return hasNew() ? 40 : 28; }
    // The capsule as drawn now, in the pill's coordinates.
    [[nodiscard]] QRectF capsule() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QLText* countFigure() const { return count_; }
    [[nodiscard]] QLGlyph* symbolGlyph() const { return glyph_; }
    [[nodiscard]] QLabel* dotMark() const { return dotMark_; }
    // The press response the whole pill is drawn through (the icon buttons' one).
    [[nodiscard]] const PressScale* press() const { return press_; }

    // The curve of every change of the pill: a spring of 0.24 s, damping 0.82.
    static constexpr double shortResponse = 0.24;
    static constexpr double shortDamping = 0.82;
    // The dot grows in from (and shrinks away to) this fraction of its size about its centre.
    static constexpr double dotScaleFrom = 0.00001;

    static inline const QString plainLabel = QStringLiteral("Jump to the latest message");
    static inline const QString newLabel = QStringLiteral("New messages below. Jump to the latest");

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The capsule's look: its least side, its width, where the symbol stands from its leading edge,
    // and the symbol's size (the caption's, or the subheadline's while something is new).
    struct Shape {
        qreal side = 28;
        qreal width = 28;
        qreal symbolAt = 8.5;
        qreal glyph = 11;
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    [[nodiscard]] Shape shapeWanted() const;
    // Runs the capsule drawn to the shape of the state.
    void reshape();
    // Takes the size of the capsule drawn, its trailing edge kept, and puts the parts in their places.
    void refit();
    void updateLook();
    // Puts the symbol, the count and the dot in their places on the capsule.
    void placeParts();
    void tintSymbol();
    void paintFace(QPainter& painter);
    State state_;
    QWidget* face_ = nullptr;
    PressScale* press_ = nullptr;
    Shape shape_;
    Shape shapeTo_;
    bool wanted_ = false;
    const LowPower* power_ = nullptr;
    QLText* count_ = nullptr;
    QLGlyph* glyph_ = nullptr;
    QLabel* dotMark_ = nullptr;
    QColor dot_ = QColor(0x4F, 0x7F, 0xD9);
    bool calm_ = false;
    qreal pulse_ = 1;
    QVariantAnimation* pulseAnimation_ = nullptr;
};
