#include "Quorlith/Shell/MacUpdater.h"

#include "Quorlith/Platform/InfoPlist.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>

Q_LOGGING_CATEGORY(lcUpdates, "com.kovsolutions.quorlith.updates")

MacUpdater::MacUpdater(std::unique_ptr<UpdateFramework> framework, std::function<std::optional<QString>()> key,
                       QObject* parent)
    : QObject(parent), framework_(std::move(framework)), key_(std::move(key)) {
    if (!key_) key_ = [] { return InfoPlist::value(keyEntry); };
}

MacUpdater::~MacUpdater() = default;

bool MacUpdater::updaterKeyIsSet(const std::optional<QString>& key) {
    return key && !key->isEmpty() && *key != placeholderKey;
}

bool MacUpdater::keyIsSet() const { return updaterKeyIsSet(key_()); }

void MacUpdater::start() {
    if (!keyIsSet() || ready_) return;
    const std::optional<QString> failure =
        framework_ ? framework_->start() : std::optional<QString>(QStringLiteral("this build has no updater"));
    if (failure) {
        qCWarning(lcUpdates).noquote() << startFailurePrefix + *failure;
        return;
    }
    ready_ = true;
    Q_EMIT changed();
    // The framework may report from any thread; each value is taken on this object's thread, and
    // dropped when the updater is gone or a newer watch replaced this one.
    const quint64 watch = ++watch_;
    QPointer<MacUpdater> self(this);
    framework_->watchCanCheck([self, watch](bool canCheck) {
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, watch, canCheck] {
                if (self && self->watch_ == watch) self->setCanCheck(canCheck);
            },
            Qt::QueuedConnection);
    });
}

void MacUpdater::checkNow() {
    if (ready_ && framework_) framework_->checkForUpdates();
}

void MacUpdater::setCanCheck(bool canCheck) {
    if (canCheck_ == canCheck) return;
    canCheck_ = canCheck;
    Q_EMIT changed();
}

CheckForUpdatesButton::CheckForUpdatesButton(MacUpdater& updater, QObject* parent) : QAction(title, parent) {
    setObjectName(QStringLiteral("menu.checkForUpdates"));
    setEnabled(updater.canCheck());
    QPointer<MacUpdater> source(&updater);
    connect(&updater, &MacUpdater::changed, this, [this, source] {
        if (source) setEnabled(source->canCheck());
    });
    connect(this, &QAction::triggered, this, [source] {
        if (source) source->checkNow();
    });
}

#include "moc_MacUpdater.cpp"
