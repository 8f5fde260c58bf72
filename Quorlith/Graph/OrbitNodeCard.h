#pragma once

#include <QPointF>
#include <QWidget>
#include <optional>

class QLText;

// The card of the selected node over the bottom of the full orbit view: its name, how many links it
// has and when it changed, and why it needs a look, if it does. A click opens the node; a drag that
// went further than 20 points is a swipe, reported with its translation when it ends. From the keyboard
// Return or Space opens it.
class OrbitNodeCard final : public QWidget {
    Q_OBJECT
public:
    explicit OrbitNodeCard(QWidget* parent = nullptr);

    void setTexts(const QString& name, const QString& line, const std::optional<QString>& status);
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString line() const;
    [[nodiscard]] std::optional<QString> status() const;

    static constexpr int maximumCardWidth = 520;
    static constexpr qreal swipeStart = 20;

Q_SIGNALS:
    void tapped();
    void swiped(QPointF translation);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLText* name_;
    QLText* line_;
    QLText* status_;
    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;
};
