#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QTimer;

// Mind's own small icon: a line drawing of a cell, a cluster of cells, or a ring around a double helix,
// in the foreground colour, with no assets of its own. When selected (and the desktop allows motion)
// it breathes: the drawing redraws at most 20 times a second with a phase that rises and falls once
// every 3.2 s, the same for every icon on screen since it is a function of the clock. Otherwise it is
// drawn once, at phase 0. Read as "Mind" by assistive technology.
class MindCell final : public QWidget {
    Q_OBJECT
public:
    enum class Style { cell, cluster, helix };
    // Every style, in the order above.
    static constexpr std::array<Style, 3> allStyles{Style::cell, Style::cluster, Style::helix};
    static constexpr int frameMs = 50;
    static constexpr double breathSeconds = 3.2;

    // `reduceMotion`: the desktop's own reduce-motion setting (none: asked of the desktop).
    MindCell(Style style, qreal size, bool selected, QWidget* parent = nullptr,
             std::function<bool()> reduceMotion = nullptr);

    void setSelected(bool selected);
    void setColor(std::optional<QColor> color);
    [[nodiscard]] bool selected() const { return selected_; }
    [[nodiscard]] Style style() const { return style_; }
    // Whether the breathing timer runs.
    [[nodiscard]] bool breathing() const;
    [[nodiscard]] QSize sizeHint() const override;

    [[nodiscard]] static QString toString(Style style);
    [[nodiscard]] static qreal strokeWidth(qreal size) { return qMax(0.075 * size, 1.3); }
    // (sin(2π t / 3.2) + 1) / 2 for t in seconds since 2001-01-01 UTC.
    [[nodiscard]] static double phaseAt(double seconds);
    // The nucleus of the cell and the third ring of the cluster across, at a phase.
    [[nodiscard]] static qreal nucleusDiameter(qreal size, double phase) { return (0.30 + 0.03 * phase) * size; }
    [[nodiscard]] static qreal thirdRingDiameter(qreal size, double phase) { return (0.38 + 0.04 * phase) * size; }
    // Two strands of 24 segments making 1.2 turns top to bottom, and five rungs between them.
    [[nodiscard]] static QPainterPath helixPath(const QRectF& rect, double phase);
    // Draws a style into a square box.
    static void paint(QPainter& painter, const QRectF& box, Style style, double phase, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTimer();
    [[nodiscard]] bool motionAllowed() const;

    Style style_;
    qreal size_;
    bool selected_;
    std::optional<QColor> color_;
    std::function<bool()> reduceMotion_;
    QTimer* timer_;
};
