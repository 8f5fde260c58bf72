#pragma once

#include <QObject>
#include <QString>

// The process-wide notice centre. Names are the system's own ("quorlith.unauthorized", ...). A post
// from any thread reaches the listeners on the GUI thread.
class Notices final : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] static Notices& instance();

    // Posts the name; listeners are called on the GUI thread (queued when posted from elsewhere).
    void post(const QString& name);

Q_SIGNALS:
    void posted(const QString& name);

private:
    Notices() = default;
};

namespace NoticeName {
inline const QString unauthorized = QStringLiteral("quorlith.unauthorized");
// Posted on sign-out, a session ending and a business switch: every cache of account data clears itself.
inline const QString accountChanged = QStringLiteral("quorlith.accountChanged");
}
