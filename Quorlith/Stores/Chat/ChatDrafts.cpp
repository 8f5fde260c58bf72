#include "Quorlith/Stores/Chat/ChatDrafts.h"

#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Stores/AccountPreferences.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

ChatDrafts::ChatDrafts(AccountSession& account, QObject* parent)
    : ChatDrafts(account.context().preferences(), account.business(), parent) {
    // The session's last words are written before its account's preferences are cleared.
    connect(&account, &AccountSession::closing, this, [this] {
        timer_.stop();
        writer_.waitForDone();
        if (pending_) {
            pending_ = false;
            setWriteFailing(!preferences_.setData(key_, encoded()));
        }
        closed_ = true;
    });
}

ChatDrafts::ChatDrafts(Preferences& preferences, QObject* parent) : ChatDrafts(preferences, std::nullopt, parent) {}

ChatDrafts::ChatDrafts(Preferences& preferences, std::optional<QString> business, QObject* parent)
    : QObject(parent), preferences_(preferences), key_(AccountPreferences::forBusiness(preferenceKey, business)) {
    writer_.setMaxThreadCount(1);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ChatDrafts::writeNow);
    // Leaving the composer (any change of focus) writes what it typed; quitting waits for it.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::focusObjectChanged, this, &ChatDrafts::flush);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            timer_.stop();
            writer_.waitForDone();
            if (pending_ && !closed_) {
                pending_ = false;
                setWriteFailing(!preferences_.setData(key_, encoded()));
            }
        });
    const std::optional<QByteArray> stored = preferences_.data(key_);
    if (!stored) return;
    const QJsonDocument document = QJsonDocument::fromJson(*stored);
    if (!document.isObject()) return;
    const QJsonObject object = document.object();
    QMap<QString, QString> read;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) return;
        read.insert(it.key(), it.value().toString());
    }
    drafts_ = std::move(read);
}

ChatDrafts::~ChatDrafts() {
    timer_.stop();
    writer_.waitForDone();
    if (pending_ && !closed_) preferences_.setData(key_, encoded());
}

void ChatDrafts::store(const QString& key, const QString& text) {
    const bool otherConversation = !lastKey_.isEmpty() && lastKey_ != key;
    lastKey_ = key;
    // The same words again (a conversation left as it was) change nothing on disk.
    if (drafts_.value(key) == text) return;
    if (text.isEmpty()) drafts_.remove(key);
    else drafts_.insert(key, text);
    if (closed_) return;
    pending_ = true;
    // A sent (or cleared) draft and a move to another conversation are single events: written now.
    // Typing in one conversation waits for the interval, and everything typed meanwhile goes with it.
    if (text.isEmpty() || otherConversation) writeNow();
    else if (!timer_.isActive()) timer_.start(writeIntervalMs);
}

void ChatDrafts::flush() {
    if (pending_) writeNow();
}

QByteArray ChatDrafts::encoded() const {
    QJsonObject object;
    for (auto it = drafts_.cbegin(); it != drafts_.cend(); ++it) object.insert(it.key(), it.value());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void ChatDrafts::writeNow() {
    timer_.stop();
    if (!pending_ || closed_) return;
    pending_ = false;
    // The file's sync happens on the worker; the preferences are safe to write from any thread and
    // outlive this store. The outcome comes back queued; the store's end waits for the worker first,
    // so `this` is alive whenever the worker runs.
    Preferences* const preferences = &preferences_;
    writer_.start([this, preferences, key = key_, bytes = encoded()] {
        const bool written = preferences->setData(key, bytes);
        QMetaObject::invokeMethod(this, [this, written] { setWriteFailing(!written); }, Qt::QueuedConnection);
    });
}

void ChatDrafts::setWriteFailing(bool failing) {
    if (writeFailing_ == failing) return;
    writeFailing_ = failing;
    Q_EMIT writeFailingChanged();
}

#include "moc_ChatDrafts.cpp"
