/*
 * Keeps the mode, effort and pick choices in memory, backed by preferences, and merges them with
 * the mode definitions fetched from the service. A mode is resolved in layers: the chat's stored
 * choice, then the service's default, then auto; texts come from the service first and the
 * built-in words second. Changes update the map, emit `changed` where something changed, and then
 * write the whole map back. Work that waits on the network or on the owner's prompt holds a
 * QPointer, because this object may be destroyed during the wait.
 */
#include "Quorlith/Stores/Chat/ChatModes.h"

#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/PamOwnerCheck.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/Network.h"
#include "Quorlith/Stores/AccountPreferences.h"
#include "Quorlith/Wire/ServerText.h"

#include <QJsonDocument>
#include <QPointer>

namespace {

const QString modesKey = QStringLiteral("quorlith.chat.mode.v1");
const QString effortsKey = QStringLiteral("quorlith.chat.effort.v1");
const QString picksKey = QStringLiteral("quorlith.chat.pick.v1");
constexpr double modesTimeout = 20;

// The owner's confirmation; no way to ask means not confirmed, and no prompt is shown. The check
// outlives the modes (the application owns it), so it may be used across the wait.
QCoro::Task<bool> confirmOwner(OwnerCheck* owner, QString reason) {
    // Answers false without suspending, so callers treat a desktop that cannot ask exactly like a
    // refusal.
    if (!owner->available()) co_return false;
    const OwnerCheck::Result result = co_await owner->confirm(reason);
    co_return result == OwnerCheck::Result::confirmed;
}

}

// The preference keys are built from api_, not from the parameter, which has already been moved
// from. This relies on api_ being declared before the three key members, since members are
// initialized in declaration order. The maps are read in the body, once their keys exist.
ChatModes::ChatModes(API api, Preferences& preferences, OwnerCheck& owner, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      preferences_(preferences),
      owner_(owner),
      modesKey_(AccountPreferences::forBusiness(modesKey, api_.business())),
      effortsKey_(AccountPreferences::forBusiness(effortsKey, api_.business())),
      picksKey_(AccountPreferences::forBusiness(picksKey, api_.business())) {
    modes_ = readMap(modesKey_);
    efforts_ = readMap(effortsKey_);
    picks_ = readMap(picksKey_);
}

// Each map is kept whole as one JSON object of texts; any member that is not a text makes it empty.
QMap<QString, QString> ChatModes::readMap(const QString& key) const {
    const std::optional<QByteArray> stored = preferences_.data(key);
    if (!stored) return {};
    const QJsonDocument document = QJsonDocument::fromJson(*stored);
    if (!document.isObject()) return {};
    QMap<QString, QString> map;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) return {};
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

// Replaces the stored object as a whole, so the caller passes the complete map and not just the
// changed entry.
void ChatModes::writeMap(const QString& key, const QMap<QString, QString>& map) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) object.insert(it.key(), it.value());
    preferences_.setData(key, QJsonDocument(object).toJson(QJsonDocument::Compact));
}


// Setting the same text again emits nothing, so setMode can clear the problem on each successful
// choice without a needless signal.
void ChatModes::setUnlockProblem(std::optional<QString> text) {
    if (unlockProblem_ == text) return;
    unlockProblem_ = std::move(text);
    Q_EMIT changed();
}

QCoro::Task<> ChatModes::load() {
    QPointer<ChatModes> self(this);
    const quint64 epoch = epoch_;
    // The copy lives in the coroutine frame, so the request and the `open` test after it do not
    // depend on this object still existing.
    API api = api_;
    // The place in the order is taken before the request leaves; taken after the answer, it would
    // reflect arrival and not asking.
    const quint64 read = reads_.leave();
    try {
        ServerModes answer = co_await api.get<ServerModes>(QStringLiteral("/api/world/modes"), modesTimeout);
        // The order of the tests matters: `self` is checked before any member is read, and `land`
        // comes last, so an answer already ruled out is not registered as landed.
        if (!self || epoch != self->epoch_ || !api.open() || !self->reads_.land(read)) co_return;
        if (answer.on == false) co_return;  // the workspace offers no modes of its own: keep what we had
        self->serverModes_ = std::move(answer);
        Q_EMIT self->changed();
    } catch (...) {
        // Silent: the modes keep what they had.
    }
}

// A stored text that fromString does not recognise is passed over like a missing one, and an
// unrecognised service default ends at auto. The result is therefore a usable mode whatever the
// preferences or the service hold.
PermissionMode ChatModes::currentMode(const QString& chatKey) const {
    if (auto stored = modes_.constFind(chatKey); stored != modes_.constEnd())
        if (auto mode = PermissionModes::fromString(*stored)) return *mode;
    if (serverModes_ && serverModes_->defaultMode)
        if (auto mode = PermissionModes::fromServerId(*serverModes_->defaultMode)) return *mode;
    return PermissionMode::autoMode;
}

// Returns a copy of the first listed mode whose id maps to this one. Empty covers both cases, no
// answer loaded yet and a mode the service does not list, and the text methods then fall back to
// the built-in words.
std::optional<ServerModes::Mode> ChatModes::serverMode(PermissionMode mode) const {
    if (!serverModes_ || !serverModes_->modes) return std::nullopt;
    for (const ServerModes::Mode& listed : *serverModes_->modes)
        if (PermissionModes::fromServerId(listed.id) == mode) return listed;
    return std::nullopt;
}

// The chat key is taken by value because the coroutine can suspend at the prompt, after which a
// reference to the caller's string could dangle.
QCoro::Task<> ChatModes::setMode(PermissionMode mode, QString chatKey) {
    // A mode the workspace locked is never chosen, whichever menu asked for it.
    if (lockedWhy(mode)) co_return;
    // Choosing bypass again for a chat already in it asks nothing here and records no
    // confirmation. A bypass read back from preferences thus still meets the prompt in
    // confirmForSend.
    if (mode == PermissionMode::bypass && currentMode(chatKey) != PermissionMode::bypass) {
        QPointer<ChatModes> self(this);
        const quint64 epoch = epoch_;
        const bool confirmed = co_await confirmOwner(&owner_, reason);
        if (!self || epoch != self->epoch_) co_return;
        // A refusal returns before the map is touched, so the chat keeps its earlier mode both in
        // memory and on disk.
        if (!confirmed) {
            self->setUnlockProblem(refused);
            co_return;
        }
        self->confirmedFullOps_.insert(chatKey);
    }
    setUnlockProblem(std::nullopt);
    const QString raw = PermissionModes::toString(mode);
    // `value` gives an empty string for a missing key, so `contains` is what tells a chat without
    // an entry from one whose entry is empty.
    if (modes_.value(chatKey) != raw || !modes_.contains(chatKey)) {
        modes_.insert(chatKey, raw);
        Q_EMIT changed();
    }
    writeMap(modesKey_, modes_);
}

// Without a model there is nothing to file the effort under, so the call is ignored. An empty
// effort removes the model's entry instead of storing a blank, which returns the model to having
// no choice.
void ChatModes::setEffort(std::optional<QString> effort, std::optional<QString> modelId) {
    if (!modelId) return;
    if (effort) efforts_.insert(*modelId, *effort);
    else efforts_.remove(*modelId);
    Q_EMIT changed();
    writeMap(effortsKey_, efforts_);
}

void ChatModes::setPick(std::optional<QString> pick, std::optional<QString> engineId) {
    if (!engineId) return;
    if (pick) picks_.insert(*engineId, *pick);
    else picks_.remove(*engineId);
    Q_EMIT changed();
    writeMap(picksKey_, picks_);
}

QString ChatModes::chip(PermissionMode mode) const {
    if (auto listed = serverMode(mode); listed && listed->chip) return *listed->chip;
    return PermissionModes::builtInWord(mode) + QStringLiteral(" mode");
}

QString ChatModes::sentence(PermissionMode mode) const {
    if (auto listed = serverMode(mode); listed && listed->sentence) return *listed->sentence;
    return PermissionModes::builtInSentence(mode);
}

// Gives a reason exactly when the mode is locked, so setMode uses it as the test itself. A mode
// the service does not list counts as unlocked, and one locked without a stated reason gets the
// general text.
std::optional<QString> ChatModes::lockedWhy(PermissionMode mode) const {
    const auto listed = serverMode(mode);
    if (!listed || listed->allowed != false) return std::nullopt;
    return listed->lockedWhy.value_or(notAvailable);
}

QString ChatModes::label(PermissionMode mode) const {
    if (auto listed = serverMode(mode); listed && listed->label) return *listed->label;
    return PermissionModes::builtInWord(mode);
}

// An auto the user picked is stored and so is sent by name; an auto reached by fallback is left
// out. A service default other than auto is sent even though the chat stored nothing.
std::optional<QString> ChatModes::modeToSend(const QString& chatKey) const {
    if (auto stored = modes_.constFind(chatKey); stored != modes_.constEnd())
        if (PermissionModes::fromString(*stored)) return *stored;
    const PermissionMode current = currentMode(chatKey);
    if (current == PermissionMode::autoMode) return std::nullopt;
    return PermissionModes::toString(current);
}

// The confirmed set lives in memory alone, so it starts empty in each run. A key is added after a
// confirmed prompt in setMode or confirmForSend, and one confirmation covers the chat's later
// sends.
bool ChatModes::needsConfirmationToSend(const QString& chatKey) const {
    return modes_.value(chatKey) == QLatin1String("bypass") && !confirmedFullOps_.contains(chatKey);
}

QCoro::Task<bool> ChatModes::confirmForSend(QString chatKey) {
    if (!needsConfirmationToSend(chatKey)) co_return true;
    QPointer<ChatModes> self(this);
    const quint64 epoch = epoch_;
    const bool confirmed = co_await confirmOwner(&owner_, reason);
    if (!self || epoch != self->epoch_) co_return false;
    if (!confirmed) {
        self->setUnlockProblem(refused);
        co_return false;
    }
    self->confirmedFullOps_.insert(chatKey);
    co_return true;
}

// The agent wins when both ids are given: agent "a7" yields "bot:a7" whatever the chat id, and no
// ids at all yield "main:main".
QString ChatModes::chatKey(const std::optional<QString>& agentId, const std::optional<QString>& chatId) {
    if (agentId) return QStringLiteral("bot:") + *agentId;
    return QStringLiteral("main:") + chatId.value_or(QStringLiteral("main"));
}

QString ChatModes::effortLabel(const QString& effort) {
    const QString lower = effort.toLower();
    if (lower == QLatin1String("minimal")) return QStringLiteral("Minimal");
    if (lower == QLatin1String("low")) return QStringLiteral("Low");
    if (lower == QLatin1String("medium")) return QStringLiteral("Medium");
    if (lower == QLatin1String("high")) return QStringLiteral("High");
    if (lower == QLatin1String("xhigh") || lower == QLatin1String("extra_high") || lower == QLatin1String("extra-high"))
        return QStringLiteral("Extra high");
    if (lower == QLatin1String("max") || lower == QLatin1String("maximum")) return QStringLiteral("Max");
    if (effort.isEmpty()) return effort;
    // The first visible character may span several UTF-16 units, so the rest is cut at
    // first.size() and not at 1. The rest keeps its case: "veryFast" becomes "VeryFast".
    const QString first = graphemePrefix(effort, 1);
    return first.toUpper() + effort.mid(first.size());
}

#include "moc_ChatModes.cpp"
