#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Design/Motion.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class BotView;
class QLText;
class QVariantAnimation;
class UiKit;

// The live picture: drawn aspect-fit, scaled by the zoom about its centre and clipped to the area,
// on the paper colour, with the status chip at the top left, the working chip at the bottom while
// the bot drives, and an orange border while the user does. Reports single and double clicks and
// zoom gestures (pinch, Ctrl+wheel, Ctrl+plus/minus); the owner decides what they do. Return or Space
// counts as a double click.
//
// Motion, through the kit's transitions on the overlay spring (0.5 s, critically damped; the 0.18 s
// ease-in-out under reduced motion, nothing under low power): when who drives changes the orange frame
// fades in or out and the working chip arrives from the bottom edge or leaves towards it. An animated
// zoom moves the drawn zoom on the same spring; a pinch follows the fingers at once.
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
    ~LivePictureArea() override;

    void setImage(QImage image);
    [[nodiscard]] const QImage& image() const { return image_; }
    // The zoom the picture is drawn at now (mid-way through an animated change, the value reached).
    void setZoom(double zoom, bool animated = false);
    [[nodiscard]] double zoom() const { return zoom_; }
    void setOverlay(Overlay overlay);
    [[nodiscard]] const Overlay& overlay() const { return overlay_; }
    // The face in the working chip: the main bot's look and key (none without a kit: no face, and the
    // transitions take no low-power setting).
    void setFace(UiKit* kit, const BotLook& look, const QString& key);

    [[nodiscard]] QWidget* workingChip() const { return chipWidget_; }
    [[nodiscard]] QWidget* border() const { return border_; }
    // The animation the overlays and the double-click zoom run on.
    [[nodiscard]] static QLMotion::Animation overlayMotion() { return QLMotion::spring(0.5, 1.0); }

    static constexpr qreal chipInset = 12;

Q_SIGNALS:
    void tapped(QPointF location);
    void doubleTapped();
    // A pinch step (factor relative to the pinch's start) or its end; wheel and keys give whole steps.
    void pinchChanged(double magnification);
    void pinchEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void paintChip(QPainter& painter, const QRectF& box, const QString& text, const QColor* dot) const;
    void zoomStep(double factor);
    void placeOverlays();
    void showChip(bool shown);

    QImage image_;
    double zoom_ = 1.0;
    double pinch_ = 1.0;
    bool pinching_ = false;
    bool doubleClicked_ = false;
    Overlay overlay_;
    UiKit* kit_ = nullptr;
    QPointer<QVariantAnimation> zoomMotion_;
    QWidget* border_ = nullptr;
    bool borderShown_ = false;
    QWidget* chipWidget_ = nullptr;
    bool chipShown_ = false;
    BotView* face_ = nullptr;
    QLText* chipTitle_ = nullptr;
    QLText* chipStep_ = nullptr;
};
