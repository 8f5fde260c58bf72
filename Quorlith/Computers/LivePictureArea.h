#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// The live picture: drawn aspect-fit, scaled by the zoom about its centre and clipped to the area,
// on the paper colour, with the status chip at the top left, the working chip at the bottom while
// the bot drives, and an orange border while the user does. Reports single and double clicks and
// zoom gestures (pinch, Ctrl+wheel, Ctrl+plus/minus); the owner decides what they do. Return or Space
// counts as a double click.
class LivePictureArea final : public QWidget {
    Q_OBJECT
public:
    enum class Dot { green, orange, secondary };
    struct Overlay {
        QString status;
        Dot dot = Dot::secondary;
        bool working = false;       // the working chip shows
        QString workingTitle;       // "<bot> is working"
        QString workingStep;        // step, title or "On it"
        bool ownerDrives = false;   // the orange border shows
    };

    explicit LivePictureArea(QWidget* parent = nullptr);

    void setImage(QImage image);
    [[nodiscard]] const QImage& image() const { return image_; }
    void setZoom(double zoom);
    [[nodiscard]] double zoom() const { return zoom_; }
    void setOverlay(Overlay overlay);
    [[nodiscard]] const Overlay& overlay() const { return overlay_; }

Q_SIGNALS:
    void tapped(QPointF location);
    void doubleTapped();
    // A pinch step (factor relative to the pinch's start) or its end; wheel and keys give whole steps.
    void pinchChanged(double magnification);
    void pinchEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void paintChip(QPainter& painter, const QRectF& box, const QString& text, const QColor* dot) const;
    void zoomStep(double factor);

    QImage image_;
    double zoom_ = 1.0;
    double pinch_ = 1.0;
    bool pinching_ = false;
    bool doubleClicked_ = false;
    Overlay overlay_;
};
