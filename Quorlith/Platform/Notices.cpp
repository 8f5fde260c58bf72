#include "Quorlith/Platform/Notices.h"

#include <QThread>
#include <QTimer>

Notices::Notices(QObject* parent) : QObject(parent) {}

void Notices::post(const QString& name) { post(name, QVariant()); }

void Notices::postLater(int ms, const QString& name, const QVariant& object) {
    QTimer::singleShot(ms, this, [this, name, object] { post(name, object); });
}

void Notices::post(const QString& name, const QVariant& object) {
    if (QThread::currentThread() == thread()) {
        Q_EMIT posted(name);
        Q_EMIT postedObject(name, object);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, name, object] {
            Q_EMIT posted(name);
            Q_EMIT postedObject(name, object);
        },
        Qt::QueuedConnection);
}

#include "moc_Notices.cpp"
