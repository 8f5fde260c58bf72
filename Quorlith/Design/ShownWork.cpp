#include "Quorlith/Design/ShownWork.h"

#include <QTimer>

ShownWork::ShownWork(QWidget& view, std::function<void()> work) : view_(&view), work_(std::move(work)) {}

void ShownWork::shown() {
    if (!painted_) {
        pending_ = true;
        return;
    }
    work_();
}

void ShownWork::painted() {
    painted_ = true;
    if (!pending_ || !view_) return;
    pending_ = false;
    // After the paint that is going on now has reached the screen.
    QTimer::singleShot(0, view_, [view = view_, work = work_] {
        if (view && view->isVisible()) work();
    });
}
