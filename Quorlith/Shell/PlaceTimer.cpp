#include "Quorlith/Shell/PlaceTimer.h"

#include "Quorlith/Service/RequestScope.h"

#include <QCoreApplication>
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
            // A screen that its own widgets cover is never painted itself: they are asked.
            screen_->update();
            for (QWidget* widget : screen_->findChildren<QWidget*>())
                if (widget->isVisible()) widget->update();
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
    // The screen's content is painted by its widgets as much as by itself.
    qApp->installEventFilter(this);
    poll_.start();
}

// The screen's own requests are those in flight beyond what was in flight before it was built (the
// session's long-lived streams among them).
bool PlaceTimer::answered() const { return !scope_ || scope_->inFlight() <= before_; }

bool PlaceTimer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && screen_ && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // Logged after the paint itself has run.
        if (!paintSeen_ && (widget == screen_ || screen_->isAncestorOf(widget))) {
            paintSeen_ = true;
            QMetaObject::invokeMethod(this, &PlaceTimer::painted, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void PlaceTimer::painted() {
    paintSeen_ = false;
    if (!screen_) return;
    if (!firstPainted_) {
        firstPainted_ = true;
        qCDebug(lcPlaces).noquote() << QStringLiteral("QLPLACE %1 first paint %2 ms").arg(place_).arg(elapsed_.elapsed());
    }
    if (answered()) finish(QStringLiteral("content"));
}

void PlaceTimer::finish(const QString& what) {
    qCDebug(lcPlaces).noquote() << QStringLiteral("QLPLACE %1 %2 %3 ms").arg(place_, what).arg(elapsed_.elapsed());
    poll_.stop();
    qApp->removeEventFilter(this);
    screen_ = nullptr;
    deleteLater();
}
