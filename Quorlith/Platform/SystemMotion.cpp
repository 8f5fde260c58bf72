/*
 * Answers from a property on the application object; an unset property reads as false.
 */
#include "Quorlith/Platform/SystemMotion.h"

#include <QCoreApplication>
#include <QVariant>

namespace SystemMotion {

bool reduceMotion() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->property(reduceMotionProperty).toBool();
}

}
