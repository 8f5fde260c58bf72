#include "Quorlith/Design/AppearanceWatch.h"

#include <QCoreApplication>
#include <QEvent>

AppearanceWatch::AppearanceWatch(QObject* owner, std::function<void()> changed)
    : QObject(owner), changed_(std::move(changed)) {
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool AppearanceWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange && changed_)
        changed_();
    return QObject::eventFilter(watched, event);
}

#include "moc_AppearanceWatch.cpp"
