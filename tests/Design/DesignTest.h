#pragma once

#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Motion.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QWidget>
#include <QTest>

// The desktop settings the design kit reads, in a known state (launch arguments included) for as
// long as the environment lives, back to a light appearance when it goes.
struct DesignEnvironment {
    DesktopSettings settings;

    explicit DesignEnvironment(bool systemReduce = false, const QStringList& arguments = {}, bool dark = false)
        : settings(QStringList{QStringLiteral("Quorlith")} + arguments) {
        settings.setReduceMotionOverride(systemReduce);
        settings.setDarkOverride(dark);
    }
    ~DesignEnvironment() { settings.setDarkOverride(false); }
};

// The rows of a test run under each motion switch: moving, reduced motion, low power (columns
// "reduce" and "lowPower"); `moving` names the first row.
inline void addMotionSwitchRows(const char* moving) {
    QTest::addColumn<bool>("reduce");
    QTest::addColumn<bool>("lowPower");
    QTest::newRow(moving) << false << false;
    QTest::newRow("reduced") << true << false;
    QTest::newRow("low power") << false << true;
}

// Presses (without releasing) and releases a button at its centre.
inline void pressAt(QWidget* widget, QPoint point = QPoint(-1, -1)) {
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, point.x() < 0 ? widget->rect().center() : point);
}
inline void releaseAt(QWidget* widget, QPoint point = QPoint(-1, -1)) {
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, point.x() < 0 ? widget->rect().center() : point);
}
