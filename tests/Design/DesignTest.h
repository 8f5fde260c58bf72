#pragma once

#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Motion.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QWidget>
#include <QtTest>

// Puts the desktop settings and launch arguments the design kit reads into a known state, and back to
// the desktop's own when it goes.
struct DesignEnvironment {
    DesignEnvironment(bool systemReduce = false, const QStringList& arguments = {}, bool dark = false) {
        DesktopSettings::instance().setReduceMotionOverride(systemReduce);
        DesktopSettings::instance().setDarkOverride(dark);
        QLMotion::setLaunchArgumentsForTesting(QStringList{QStringLiteral("Quorlith")} + arguments);
    }
    ~DesignEnvironment() {
        DesktopSettings::instance().setReduceMotionOverride(std::nullopt);
        DesktopSettings::instance().setDarkOverride(false);
        QLMotion::setLaunchArgumentsForTesting(std::nullopt);
    }
};

// Presses (without releasing) and releases a button at its centre.
inline void pressAt(QWidget* widget, QPoint point = QPoint(-1, -1)) {
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, point.x() < 0 ? widget->rect().center() : point);
}
inline void releaseAt(QWidget* widget, QPoint point = QPoint(-1, -1)) {
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, point.x() < 0 ? widget->rect().center() : point);
}
