#pragma once

#include <QProxyStyle>

class QStyleOptionMenuItem;

// The application's style: the desktop's standard widgets (Fusion) drawn in the design system's look,
// light and dark, wherever a screen still uses one: thin scroll bars without arrow buttons (a rounded
// thumb over a clear track that darkens under the pointer), sliders with a thin track and a round knob,
// combo boxes, spin and time fields and text fields in rounded hairline boxes, push and tool buttons as
// capsules and soft highlights, and menus on paper with a rounded ink highlight. Read-only text (a
// selectable label, a text browser) gets the application's own menu: Copy and Select All while text
// is selected (and Copy Link on a link), else the menu of what the text stands in.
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
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& position,
                                     const QWidget* widget = nullptr) const override;
    [[nodiscard]] QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                                     const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    void polish(QApplication* application) override;
    void polish(QWidget* widget) override;
    void unpolish(QApplication* application) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    // The words a menu item shows: cut with an ellipsis where the menu is narrower than they are (a
    // fixed-width panel with a long computer name), whole otherwise; a shortcut after a tab stays.
    [[nodiscard]] QString fittedMenuText(const QStyleOptionMenuItem& item, const QWidget* menu) const;

    static constexpr int fieldRadius = 8;
    // How far a boxed field's words stand from its edge.
    static constexpr int fieldTextInset = 10;
    static constexpr int sliderTrack = 4;
    static constexpr int sliderKnob = 18;

private:
    QObject* textMenus_ = nullptr;
};
