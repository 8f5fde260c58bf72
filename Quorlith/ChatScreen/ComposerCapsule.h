#pragma once

#include <QWidget>

class LowPower;
class QVBoxLayout;

// The composer's capsule: its rows in a column 6 apart, 2 in from its rounded glass (radius 24). When
// a row comes or goes the capsule takes its new height on the composer's spring (0.25 s, damping 1;
// the 0.18 s ease-in-out under reduced motion) instead of jumping; meanwhile the rows keep their own
// heights, lined up on the capsule's bottom edge where the input row stays, and what does not fit yet
// is cut off by the capsule's top. A change of a row's own height (a line more in the field) is taken
// at once, or joins the change under way.
class ComposerCapsule final : public QWidget {
public:
    ComposerCapsule(const LowPower* power, QWidget* parent = nullptr);

    // The parent of the rows, and a row added under the others.
    [[nodiscard]] QWidget* rows() const { return rows_; }
    void addRow(QWidget* row);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

    // The spring of every change in the capsule.
    static constexpr double response = 0.25;
    static constexpr double damping = 1.0;
    static constexpr int padding = 2;
    static constexpr int spacing = 6;
    static constexpr qreal radius = 24;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The rows' own height at a width of the capsule.
    [[nodiscard]] int rowsHeight(int width) const;
    // The rows asked for a new height.
    void refit();
    void place();

    const LowPower* power_;
    QWidget* rows_;
    QVBoxLayout* column_;
    // A row came or went since the capsule last took its height.
    bool rowsChanged_ = false;
    // The height a change under way goes to.
    int heading_ = -1;
};

// A place in the composer's input row for a control that comes and goes (stop, talk): as the control
// comes in, the place opens to its width on the composer's spring, and it closes to nothing as the
// control goes, so the controls beside it glide instead of jumping. The control stands in the middle
// of its place at its own size.
class ComposerSlot final : public QWidget {
public:
    // The control comes in from (and goes to) `farScale` of its size about its centre, fading.
    ComposerSlot(QWidget* control, qreal farScale, const LowPower* power, QWidget* parent = nullptr);

    void setShown(bool shown);
    [[nodiscard]] bool shown() const { return shown_; }
    [[nodiscard]] QWidget* control() const { return control_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] QSize controlSize() const;

    QWidget* control_;
    qreal farScale_;
    const LowPower* power_;
    bool shown_ = true;
};
