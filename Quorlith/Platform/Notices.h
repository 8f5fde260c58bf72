#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// The notice centre of the application (one, owned by the AppContext). Names are the system's own
// ("quorlith.unauthorized", ...). A post from any thread reaches the listeners on the thread the centre
// lives on (the GUI thread).
class Notices final : public QObject {
    Q_OBJECT
public:
    explicit Notices(QObject* parent = nullptr);

    // Posts the name; listeners are called on the GUI thread (queued when posted from elsewhere).
    void post(const QString& name);
    // Posts the name with an object (a place's raw value, a bot id): `posted` and `postedObject` both
    // fire.
    void post(const QString& name, const QVariant& object);
    // Posts after `ms` milliseconds, whatever happens meanwhile to whoever asked (the centre keeps the
    // wait).
    void postLater(int ms, const QString& name, const QVariant& object = QVariant());

Q_SIGNALS:
    void posted(const QString& name);
    // Every post, with its object (invalid when it has none).
    void postedObject(const QString& name, const QVariant& object);

};

namespace NoticeName {
inline const QString unauthorized = QStringLiteral("quorlith.unauthorized");
// Posted on sign-out, a session ending and a business switch: every cache of account data clears itself.
inline const QString accountChanged = QStringLiteral("quorlith.accountChanged");
}
