#include "Quorlith/Design/AdaptiveColors.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QThread>

namespace {

// The desktop settings keep the application palette in the appearance in force (its window colour
// is the adaptive background); off the GUI thread, or without an application, it is light.
bool darkNow() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QColor hex(const char* text, double opacity = 1.0) {
    QColor color(QString::fromLatin1(text));
    color.setAlphaF(float(opacity));
    return color;
}

}

QColor adaptiveBackground(bool dark) { return dark ? hex("#000000") : hex("#FFFFFF"); }
QColor adaptiveLabel(bool dark) { return dark ? hex("#FFFFFF") : hex("#000000"); }
QColor adaptiveSecondaryLabel(bool dark) { return dark ? hex("#EBEBF5", 0.6) : hex("#3C3C43", 0.6); }

QColor adaptiveBackground() { return adaptiveBackground(darkNow()); }
QColor adaptiveLabel() { return adaptiveLabel(darkNow()); }
QColor adaptiveSecondaryLabel() { return adaptiveSecondaryLabel(darkNow()); }

namespace Color {

QColor positive() { return darkNow() ? hex("#30D158") : hex("#34C759"); }
QColor negative() { return red(); }
QColor caution() { return darkNow() ? hex("#FF9F0A") : hex("#FF9500"); }
QColor neutral() { return secondary(); }

QColor red() { return darkNow() ? hex("#FF453A") : hex("#FF3B30"); }
QColor primary() { return adaptiveLabel(); }
QColor secondary() { return adaptiveSecondaryLabel(); }
QColor tertiary() { return darkNow() ? hex("#EBEBF5", 0.3) : hex("#3C3C43", 0.3); }
QColor quaternary(bool dark) { return dark ? hex("#EBEBF5", 0.16) : hex("#3C3C43", 0.18); }
QColor quaternary() { return quaternary(darkNow()); }
QColor separator(bool dark) { return dark ? hex("#FFFFFF", 0.1) : hex("#000000", 0.1); }
QColor separator() { return separator(darkNow()); }

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor laidOver(const QColor& top, const QColor& base) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + base.redF() * (1 - a)), float(top.greenF() * a + base.greenF() * (1 - a)),
                            float(top.blueF() * a + base.blueF() * (1 - a)));
}

}
