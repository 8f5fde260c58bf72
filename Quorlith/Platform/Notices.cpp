#include "Quorlith/Platform/Notices.h"

#include <QCoreApplication>
#include <QThread>

Notices& Notices::instance() {
    static Notices* notices = [] {
        auto* made = new Notices;
        if (auto* app = QCoreApplication::instance()) made->moveToThread(app->thread());
        return made;
    }();
    return *notices;
}

void Notices::post(const QString& name) {
    if (QThread::currentThread() == thread()) {
        Q_EMIT posted(name);
        return;
    }
    QMetaObject::invokeMethod(this, [this, name] { Q_EMIT posted(name); }, Qt::QueuedConnection);
}
