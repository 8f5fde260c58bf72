#include "Quorlith/Design/QLStyle.h"

#include "Quorlith/Design/AdaptiveColors.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

// The thumb's place along the track: its length follows the visible share of the content.
QRect thumbRect(const QStyleOptionSlider& bar) {
    const QRect track = bar.rect;
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const int length = horizontal ? track.width() : track.height();
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    int thumb = length;
    if (range > 0) {
        const qint64 page = std::max(1, bar.pageStep);
        thumb = int(qint64(length) * page / (range + page));
    }
    thumb = std::clamp(thumb, std::min(QLStyle::thumbMinimum, length), length);
    const int start = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, length - thumb,
                                                      bar.upsideDown);
    return horizontal ? QRect(track.left() + start, track.top(), thumb, track.height())
                      : QRect(track.left(), track.top() + start, track.width(), thumb);
}

// A standard icon that asks the base style for itself the first time anything needs it: every call is
// handed to that icon, so a drawn, measured or tested icon is exactly the base style's. The widget and
// the option the icon was asked with are kept for that moment (the option only as far as the style
// reads it for icons: state, direction, palette).
class DeferredStandardIcon final : public QIconEngine {
public:
    DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which, const QStyleOption* option, const QWidget* widget)
        : style_(style), which_(which), widget_(const_cast<QWidget*>(widget)) {
        if (option) option_.emplace(*option);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
    QIconEngine* clone() const override {
        auto* copy = new DeferredStandardIcon(style_, which_, option_ ? &*option_ : nullptr, widget_);
        copy->resolved_ = resolved_;
        return copy;
    }

private:
    QIcon& icon() {
        if (!resolved_) {
            resolved_ = style_ ? style_->standardIcon(which_, option_ ? &*option_ : nullptr, widget_) : QIcon();
            option_.reset();
        }
        return *resolved_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    std::optional<QStyleOption> option_;
    QPointer<QWidget> widget_;
    std::optional<QIcon> resolved_;
};

}

QLStyle::QLStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int QLStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent: return barExtent;
    case PM_ScrollBarSliderMin: return thumbMinimum;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect QLStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                              const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect thumb = thumbRect(*bar);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect track = bar->rect;
    switch (sub) {
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine: return {};
    case SC_ScrollBarGroove: return track;
    case SC_ScrollBarSlider: return thumb;
    case SC_ScrollBarSubPage:
        return horizontal ? QRect(track.left(), track.top(), thumb.left() - track.left(), track.height())
                          : QRect(track.left(), track.top(), track.width(), thumb.top() - track.top());
    case SC_ScrollBarAddPage:
        return horizontal ? QRect(thumb.right() + 1, track.top(), track.right() - thumb.right(), track.height())
                          : QRect(track.left(), thumb.bottom() + 1, track.width(), track.bottom() - thumb.bottom());
    default: return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

QStyle::SubControl QLStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                  const QPoint& position, const QWidget* widget) const {
    if (control != CC_ScrollBar) return QProxyStyle::hitTestComplexControl(control, option, position, widget);
    for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
        if (subControlRect(control, option, sub, widget).contains(position)) return sub;
    return SC_None;
}

void QLStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                 const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (bar->maximum <= bar->minimum) return;  // nothing to scroll: the track stays clear
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
    const QRectF thumb = QRectF(thumbRect(*bar)).adjusted(2.5, 2.5, -2.5, -2.5);
    const qreal radius = std::min(thumb.width(), thumb.height()) / 2;
    QPainterPath shape;
    shape.addRoundedRect(thumb, radius, radius);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(shape, Color::withOpacity(Color::ink(), active ? 0.45 : 0.25));
    painter->restore();
}

QIcon QLStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    return QIcon(new DeferredStandardIcon(baseStyle(), icon, option, widget));
}

int QLStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const {
    // A click on the track moves the thumb there, as the desktop's own thin bars do.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

#include "moc_QLStyle.cpp"
