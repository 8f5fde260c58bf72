#pragma once

#include <QProxyStyle>

// The application's style: the desktop's standard widgets (Fusion), with the design system's scroll
// bars: thin, without arrow buttons, a rounded thumb over a clear track that darkens under the pointer.
// Its standard icons are looked up in the desktop's icon theme only when one is first drawn or asked
// about: widgets ask for them while they are being built (the menu bar for its overflow button), and
// reading the icon theme is a noticeable part of making the window, mostly for icons nobody sees.
class QLStyle final : public QProxyStyle {
    Q_OBJECT
public:
    QLStyle();

    static constexpr int barExtent = 10;
    static constexpr int thumbMinimum = 28;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& position,
                                     const QWidget* widget = nullptr) const override;
    [[nodiscard]] QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                                     const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
