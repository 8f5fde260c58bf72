/*
 * Holds the workspace's bots, identity overrides and main bot choice, and works out from them the
 * names and looks that screens draw. State enters through setWorld and setOverrides, first from
 * the launch snapshots and later from refresh, and the setters emit changed() only when a value
 * differs. Names and looks are computed on each call: an override by role key comes first, then
 * one by bot id, then the bot's own data or the main bot's. Writes to an override leave a mark on
 * its key, and saveIdentity relies on that mark to undo a failed save without overwriting a newer
 * value.
 */
#include "Quorlith/Stores/AppModel.h"

#include "Quorlith/BotFace/FaceStore.h"
#include "Quorlith/Stores/AccountPreferences.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"
#include "Quorlith/Stores/Bots/BotPages.h"
#include "Quorlith/Wire/ChatRecords.h"
#include "Quorlith/Wire/HomeRecords.h"
#include "Quorlith/Wire/ServerText.h"

#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>

namespace {

// Stands in for the main bot's role key while no main bot is in the list. It is also the override
// key that mainBotName and mainBotLook read, and the bot id that identityPageID turns into "main".
const QString mainKey = QStringLiteral("ops");
const QString defaultMainColor = QStringLiteral("#4F7FD9");

// A colour text as an override gives it: "#..." unchanged, a palette name looked up exactly.
std::optional<QString> overrideColor(const QString& color) {
    if (color.startsWith(QLatin1Char('#'))) return color;
    if (const auto entry = BotLook::paletteEntry(color)) return entry->hex;
    // An unknown palette name gives nothing, so the caller picks the colour: lookForKey keeps the
    // key's default look, mainBotLook uses defaultMainColor.
    return std::nullopt;
}

// Nothing for a missing store or a key without a code, which lets lookForKey go on to its fallback
// key.
std::optional<BotFace> storedFace(const FaceStore* faces, const QString& key) {
    if (!faces) return std::nullopt;
    const auto& codes = faces->codes();
    const auto found = codes.constFind(key);
    if (found == codes.constEnd()) return std::nullopt;
    return BotFace::fromCode(*found);
}

}

// The comparison is exact and case-sensitive, so "zev" counts as an ordinary name and is shown as
// it is.
bool AppModel::isDefaultMainBotName(const QString& name) {
    return name == QLatin1String("Zev") || name == QLatin1String("Ask Zev");
}

// The preference key is built from api_, not from the parameter, which has been moved from by
// then. This depends on api_ being declared before mainBotKey_ in the class.
AppModel::AppModel(API api, Preferences& preferences, const FaceStore* faces, BotPages* pages, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      preferences_(preferences),
      faces_(faces),
      pages_(pages),
      mainBotKey_(AccountPreferences::forBusiness(mainBotPreference, api_.business())) {
    // The stored id is not checked against any list here; until the bots are loaded, mainAgent()
    // gives nothing and the fallback name and look apply. refresh drops an id that the service no
    // longer lists.
    mainBotID_ = preferences_.string(mainBotKey_);
    // A look carries its stored face, so a change of the codes is a change of the looks.
    if (faces_) connect(faces_, &FaceStore::changed, this, &AppModel::changed);
    // Signals emitted from here come before a caller can connect to the new model, so a screen has
    // to read the state once itself instead of waiting for changed().
    readSnapshots();
}

void AppModel::readSnapshots() {
    // A missing or undecodable snapshot is skipped without a word: the model starts empty.
    if (const auto bytes = SnapshotCache::read(QStringLiteral("/api/world/state"))) {
        try {
            WorldState state = WorldState::fromJson(Json::parse(*bytes));
            setWorld(std::nullopt, std::move(state.agents), state.enabled);
        } catch (const DecodingError&) {
        }
    }
    // Each snapshot has its own try block, so an undecodable world state does not keep the
    // overrides from loading.
    if (const auto bytes = SnapshotCache::read(QStringLiteral("/api/world/agent-identity"))) {
        try {
            AgentIdentityView view = AgentIdentityView::fromJson(Json::parse(*bytes));
            if (view.overrides) setOverrides(std::move(*view.overrides));
        } catch (const DecodingError&) {
        }
    }
}

// --- Fields ---------------------------------------------------------------------------------------

void AppModel::setWorld(std::optional<quint64> read, QList<Agent> agents, bool enabled) {
    // A numbered read has to land in order: if reads 1 and 2 leave and 2 is answered first, the
    // answer of 1 is dropped whole. Without a number, as for a snapshot, the data is taken only
    // while no read has landed.
    if (read ? !worldReads_.land(*read) : worldReads_.anyLanded()) return;
    // The two setters notify separately, so a listener to the first changed() can see the new bots
    // beside the old switch.
    setAgents(std::move(agents));
    setWorldEnabled(enabled);
}

void AppModel::setAgents(QList<Agent> agents) {
    if (agents_ == agents) return;
    agents_ = std::move(agents);
    Q_EMIT changed();
}

void AppModel::setWorldEnabled(bool enabled) {
    if (worldEnabled_ == enabled) return;
    worldEnabled_ = enabled;
    Q_EMIT changed();
}

// Marks are worked out against the old map, so both loops must run before it is replaced. Going
// from {a, b} to {a with a new colour, c}, the first loop marks a and c and the second marks b; an
// unchanged key keeps its mark, and a save pending on it can still roll back.
void AppModel::setOverrides(QMap<QString, AgentIdentityOverride> overrides) {
    if (overrides_ == overrides) return;
    // Every key whose override came, went or changed takes a new mark.
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it) {
        const auto old = overrides_.constFind(it.key());
        if (old == overrides_.constEnd() || *old != *it) overrideMarks_.insert(it.key(), ++lastMark_);
    }
    for (auto it = overrides_.constBegin(); it != overrides_.constEnd(); ++it) {
        // A removed key keeps an entry here with a fresh mark, so a rollback of an earlier showing
        // cannot bring it back.
        if (!overrides.contains(it.key())) overrideMarks_.insert(it.key(), ++lastMark_);
    }
    overrides_ = std::move(overrides);
    Q_EMIT changed();
}

void AppModel::setNeedsYouCount(int count) {
    if (needsYouCount_ == count) return;
    needsYouCount_ = count;
    Q_EMIT changed();
}

void AppModel::setMainBotID(std::optional<QString> id) {
    if (id) preferences_.setString(mainBotKey_, *id);
    else preferences_.remove(mainBotKey_);
    if (mainBotID_ == id) return;
    mainBotID_ = std::move(id);
    Q_EMIT changed();
}

void AppModel::setLoadError(std::optional<QString> text) {
    if (loadError_ == text) return;
    loadError_ = std::move(text);
    Q_EMIT changed();
}

// --- Names and looks ------------------------------------------------------------------------------

std::optional<Agent> AppModel::agent(const QString& id) const {
    for (const Agent& candidate : agents_)
        if (candidate.id == id) return candidate;
    return std::nullopt;
}

std::optional<Agent> AppModel::mainAgent() const {
    // A choice whose bot is not in the list counts as no main bot for names and looks, though
    // mainBotID_ still holds it.
    if (!mainBotID_) return std::nullopt;
    return agent(*mainBotID_);
}

QString AppModel::mainDisplayName() const {
    const std::optional<Agent> main = mainAgent();
    return main ? displayName(*main) : mainBotName();
}

QString AppModel::mainBotKey() const {
    const auto main = mainAgent();
    return main ? main->roleKey() : mainKey;
}

QString AppModel::displayName(const Agent& agent) const {
    std::optional<QString> overrideName;
    if (const auto byKey = overrides_.constFind(agent.roleKey()); byKey != overrides_.constEnd()) overrideName = byKey->name;
    // The id is tried only when the role key's override has no name at all. An empty name there
    // still stops the search, and the bot's own name is used.
    if (!overrideName)
        if (const auto byId = overrides_.constFind(agent.id); byId != overrides_.constEnd()) overrideName = byId->name;
    const QString candidate = overrideName && !overrideName->isEmpty() ? *overrideName : agent.name;
    // Say bot A is named "Zev" and the main bot B is named "Rook": A is shown as "Rook". If B
    // itself is named "Zev", the result is mainBotName(). The id comparison below ends the
    // recursion after one step, since the main bot never passes on to itself.
    if (!isDefaultMainBotName(candidate)) return candidate;
    // The service's default name stands for whichever bot the user made the main one.
    if (const auto main = mainAgent(); main && main->id != agent.id) return displayName(*main);
    return mainBotName();
}

QString AppModel::mainBotName() const {
    const auto found = overrides_.constFind(mainKey);
    if (found != overrides_.constEnd() && found->name) {
        const QString name = trimSpacesAndTabs(*found->name);
        // A default name in the override is refused as well, otherwise the placeholder would reach
        // the screen: "Ask Zev " is trimmed, recognised and replaced by "quorlith".
        if (!name.isEmpty() && !isDefaultMainBotName(name)) return name;
    }
    return QStringLiteral("quorlith");
}

QString AppModel::botName(const std::optional<QString>& id) const {
    if (id)
        if (const auto found = agent(*id)) return displayName(*found);
    if (const auto main = mainAgent()) return displayName(*main);
    return mainBotName();
}

BotLook AppModel::lookForKey(const QString& key, const std::optional<QString>& fallbackKey) const {
    std::optional<AgentIdentityOverride> over;
    // An override under the key hides the fallback key's override completely, even when it sets
    // neither shape nor colour; the two are not merged.
    if (const auto found = overrides_.constFind(key); found != overrides_.constEnd()) over = *found;
    else if (fallbackKey)
        if (const auto byFallback = overrides_.constFind(*fallbackKey); byFallback != overrides_.constEnd()) over = *byFallback;

    // This key has a fixed look: returning here leaves both overrides and stored faces without
    // effect on it.
    if (key == QLatin1String("fernhook")) return BotLook{BotShapeKind::circle, QStringLiteral("#22D3EE"), std::nullopt};

    BotLook look = BotLook::defaultLook(key);
    if (over) {
        std::optional<BotShapeKind> shape;
        // The head wins over the shape, and an unrecognised head falls through to the shape. If
        // neither is recognised, the default shape stays.
        if (over->head) shape = botShapeKindFromString(*over->head);
        if (!shape && over->shape) shape = botShapeKindFromString(*over->shape);
        if (shape) look.shape = *shape;
        if (over->color)
            if (const auto color = overrideColor(*over->color)) look.hex = *color;
    }
    look.face = storedFace(faces_, key);
    // The face is looked up apart from the override, so a look can take its colour from one key
    // and its face from the other.
    if (!look.face && fallbackKey) look.face = storedFace(faces_, *fallbackKey);
    return look;
}

BotLook AppModel::mainBotLook() const {
    if (const auto main = mainAgent()) return lookForKey(main->roleKey(), main->id);
    // Without a main bot in the list, only the shape and colour of the "ops" override count; its
    // head and any stored face are not used.
    BotLook look{BotShapeKind::squircle, defaultMainColor, std::nullopt};
    if (const auto found = overrides_.constFind(mainKey); found != overrides_.constEnd()) {
        if (found->shape)
            if (const auto shape = botShapeKindFromString(*found->shape)) look.shape = *shape;
        if (found->color) look.hex = overrideColor(*found->color).value_or(defaultMainColor);
    }
    return look;
}

RowCast AppModel::rowCast(const AskThreadMessage& message) const {
    RowCast cast;
    const auto main = mainAgent();
    cast.mainLook = mainBotLook();
    cast.mainName = mainDisplayName();
    const QString mainBotKeyText = main ? main->roleKey() : mainKey;
    cast.mainID = mainBotID_;
    if (message.employeeId) {
        const auto bot = agent(*message.employeeId);
        // A message from a bot that is not in the list gets the main bot's look and name, but its
        // key below stays the message's own id, so it is not filed under the main bot's key.
        cast.look = bot ? lookForKey(bot->roleKey(), bot->id) : mainBotLook();
        cast.name = botName(message.employeeId);
        cast.key = bot ? bot->roleKey() : *message.employeeId;
    } else {
        cast.look = cast.mainLook;
        cast.name = cast.mainName;
        cast.key = mainBotKeyText;
    }
    return cast;
}

// --- Loading and saving ---------------------------------------------------------------------------

QCoro::Task<> AppModel::refresh() {
    QPointer<AppModel> self(this);
    // The routine copy lives in this frame; both reads refer to it, so both are awaited to the end
    // even when the model is gone meanwhile.
    API api = api_;
    // Both reads start at once (tasks run eagerly); the world state is applied first.
    const quint64 stateRead = stateReads_.leave();
    // The world read takes a number in two orders: stateReads_ decides whose error text and main
    // bot check count, while worldReads_ also ranks this answer against Home's.
    const quint64 worldRead = worldReads_.leave();
    const quint64 identityRead = identityReads_.leave();
    QCoro::Task<WorldState> state = api.get<WorldState>(QStringLiteral("/api/world/state"), 20);
    QCoro::Task<AgentIdentityView> identity = api.get<AgentIdentityView>(QStringLiteral("/api/world/agent-identity"), 20);
    std::optional<WorldState> world;
    std::optional<QString> failure;
    try {
        world = co_await std::move(state);
    } catch (const Failure& error) {
        failure = error.text();
    } catch (...) {
        failure = APIError::badResponse().text();
    }
    // The model may have been destroyed during the wait, so `self` is tested before any member is
    // touched. A failed read lands too, which keeps an older refresh from replacing a newer one's
    // result or error.
    if (self && stateReads_.land(stateRead)) {
        if (world) {
            setWorld(worldRead, std::move(world->agents), world->enabled);
            setLoadError(std::nullopt);
            // Runs after setWorld so that the id is looked up in the list now in force. Clearing
            // it also removes the stored preference.
            if (mainBotID_ && !agent(*mainBotID_)) setMainBotID(std::nullopt);
        } else {
            // The bots already loaded stay in place; only the error text changes.
            setLoadError(failure);
        }
    }
    std::optional<AgentIdentityView> view;
    try {
        view = co_await std::move(identity);
    } catch (...) {
        // A failed identity read leaves the overrides as they are.
    }
    if (!self || !view) co_return;
    // land() comes first in the condition, so an answer with a note or without overrides still
    // takes its place in the order while the current overrides stay. A failed read has returned
    // above and takes no place.
    if (identityReads_.land(identityRead) && view->overrides && !view->note) setOverrides(std::move(*view->overrides));
}

AppModel::ShownOverride AppModel::showOverride(const QString& key, AgentIdentityOverride next) {
    ShownOverride shown{key, std::nullopt, 0};
    if (const auto found = overrides_.constFind(key); found != overrides_.constEnd()) shown.previous = *found;
    auto changedOverrides = overrides_;
    changedOverrides.insert(key, std::move(next));
    setOverrides(std::move(changedOverrides));
    // A showing equal to what was there is still a showing of its own.
    shown.mark = ++lastMark_;
    // This replaces the mark setOverrides may have just given. With lastMark_ at 4, a changed
    // override gets 5 there and 6 here, and `shown` carries 6; an equal one gets no mark there and
    // 5 here.
    overrideMarks_.insert(key, shown.mark);
    return shown;
}

bool AppModel::rollBackOverride(const ShownOverride& shown) {
    if (overrideMarks_.value(shown.key) != shown.mark) return false;
    auto restored = overrides_;
    if (shown.previous) restored.insert(shown.key, *shown.previous);
    else restored.remove(shown.key);
    // Restoring a different value gives the key a new mark, so a second call with the same `shown`
    // returns false.
    setOverrides(std::move(restored));
    return true;
}

QString AppModel::identityPageID(const Agent& agent) {
    return agent.id == mainKey ? QStringLiteral("main") : agent.id;
}

// The parameters are taken by value because they must outlive the caller's arguments while the
// save is awaited.
QCoro::Task<std::optional<QString>> AppModel::saveIdentity(Agent agent, QString shape, QString color) {
    QPointer<AppModel> self(this);
    const QString key = agent.roleKey();
    const auto old = overrides_.constFind(key);
    const std::optional<QString> name = old != overrides_.constEnd() ? old->name : std::nullopt;
    // The head is left empty because lookForKey prefers it to the shape; an old head kept here
    // would hide the newly chosen shape.
    const ShownOverride shown = showOverride(key, AgentIdentityOverride{color, shape, name, std::nullopt});

    const QString pageID = identityPageID(agent);
    QList<BotChange> changes;
    changes.append(BotChange::look(shape, color));
    std::optional<QString> failure;
    if (pages_) {
        failure = co_await pages_->store(pageID).save(std::move(changes));
    } else {
        // Without the account's stores: a store of its own for this one save.
        auto store = std::make_unique<BotPageStore>(api_, pageID);
        // The store is owned by this coroutine's frame and so lives until its save has finished.
        failure = co_await store->save(std::move(changes));
    }
    // The failure text is returned even when the model is gone; only the rollback needs it alive.
    if (failure && self) self->rollBackOverride(shown);
    co_return failure;
}

void AppModel::applyIdentityOverride(const std::optional<PageLook>& look, const QString& botId) {
    if (!look) return;
    const auto bot = agent(botId);
    if (!bot) return;
    const QString key = bot->roleKey();
    std::optional<AgentIdentityOverride> old;
    if (const auto found = overrides_.constFind(key); found != overrides_.constEnd()) old = *found;
    // A colour or shape the page lacks keeps its old value, but the head is always the page's, so
    // a page without one clears it. A real change marks the key anew, and a save still pending on
    // it then no longer rolls back.
    AgentIdentityOverride next{look->color ? look->color : (old ? old->color : std::nullopt),
                               look->shape ? look->shape : (old ? old->shape : std::nullopt),
                               old ? old->name : std::nullopt, look->head};
    if (old && *old == next) return;
    auto changedOverrides = overrides_;
    changedOverrides.insert(key, next);
    setOverrides(std::move(changedOverrides));
}

// --- Links ----------------------------------------------------------------------------------------

std::optional<QUrl> AppModel::extractLink(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    // A text that is an address from its first character is taken whole when it parses, trailing
    // full stop or parenthesis included: nothing around it says where a sentence ends.
    if (trimmed.startsWith(QLatin1String("https://")) && trimmed.size() <= linkLimit) {
        const QUrl whole(trimmed, QUrl::StrictMode);
        if (whole.isValid() && !whole.host().isEmpty()) return canonicalAppURL(whole);
    }
    // Otherwise the first https address, up to white space, angle brackets or a double quote.
    static const QRegularExpression pattern(QStringLiteral(R"(https://[^\s<>"]+)"));
    const QRegularExpressionMatch match = pattern.match(trimmed);
    if (!match.hasMatch()) return std::nullopt;
    // The loop below removes several marks in a row: an ending "docs)." becomes "docs", while
    // "docs/." stops at "docs/".
    QString link = match.captured(0);
    // Trailing punctuation (a full stop, a closing parenthesis) ends the sentence, not the link.
    while (!link.isEmpty() && link.back().isPunct() && link.back() != QLatin1Char('/')) link.chop(1);
    // A link over the limit is refused: cutting it would open a different address.
    if (link.size() > linkLimit) return std::nullopt;
    const QUrl url(link, QUrl::StrictMode);
    // The host is tested because the scheme followed only by dots matches the pattern and is cut
    // back to the bare scheme.
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    return canonicalAppURL(url);
}

#include "moc_AppModel.cpp"
