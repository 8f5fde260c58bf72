#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

// The small busy indicator: a turning arc, 16 across (the small control size). It runs only while
// visible. Colour: the given one, else Color::ink(). Assistive technology hears a busy indicator named
// "Loading" unless the owner names it.
class QLSpinner final : public QWidget {
    Q_OBJECT
public:
    explicit QLSpinner(QWidget* parent = nullptr, qreal side = 16);

    void setColor(std::optional<QColor> color);
    [[nodiscard]] QColor color() const;
    [[nodiscard]] QSize sizeHint() const override;

    static void paint(QPainter& painter, const QRectF& box, const QColor& color, qreal turn);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal side_;
    qreal turn_ = 0;
    std::optional<QColor> color_;
    QVariantAnimation* spin_;
};
