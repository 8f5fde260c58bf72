#include "Quorlith/Shell/PlaceTimer.h"

#include "Quorlith/Service/RequestScope.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcPlaces, "com.kovsolutions.quorlith.places", QtWarningMsg)

namespace {
// A place whose answers take longer than this is reported as such, not waited for.
constexpr int giveUpMs = 10000;
}

bool PlaceTimer::enabled() { return lcPlaces().isDebugEnabled(); }

PlaceTimer::PlaceTimer(QString place, RequestScope* scope) : place_(std::move(place)), scope_(scope) {
    elapsed_.start();
    before_ = scope_ ? scope_->inFlight() : 0;
    // Answers that change nothing on screen bring no paint: once they are in, one is asked for.
    poll_.setInterval(5);
    connect(&poll_, &QTimer::timeout, this, [this] {
        if (elapsed_.elapsed() > giveUpMs) {
            finish(QStringLiteral("content not answered after"));
        } else if (answered() && screen_) {
            poll_.stop();
            screen_->update();
        }
    });
}

void PlaceTimer::watch(QWidget* screen) {
    screen_ = screen;
    if (!screen) {
        deleteLater();
        return;
    }
    setParent(screen);
    screen->installEventFilter(this);
    poll_.start();
}

// The screen's own requests are those in flight beyond what was in flight before it was built (the
// session's long-lived streams among them).
bool PlaceTimer::answered() const { return !scope_ || scope_->inFlight() <= before_; }

bool PlaceTimer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == screen_ && event->type() == QEvent::Paint) {
        // Logged after the paint itself has run.
        QMetaObject::invokeMethod(this, &PlaceTimer::painted, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void PlaceTimer::painted() {
    if (!firstPainted_) {
        firstPainted_ = true;
        qCDebug(lcPlaces).noquote() << QStringLiteral("QLPLACE %1 first paint %2 ms").arg(place_).arg(elapsed_.elapsed());
    }
    if (answered()) finish(QStringLiteral("content"));
}

void PlaceTimer::finish(const QString& what) {
    qCDebug(lcPlaces).noquote() << QStringLiteral("QLPLACE %1 %2 %3 ms").arg(place_, what).arg(elapsed_.elapsed());
    poll_.stop();
    if (screen_) screen_->removeEventFilter(this);
    screen_ = nullptr;
    deleteLater();
}
