/*
 * Reads machine records from JSON, writes two kinds of them back, and works out what to show for a
 * machine. List records read their rows, and a world row reads its engines. KnownMachine holds a
 * world row, an agent row, tokens and an install state for one machine, and its answers build on
 * one another: status() uses isOnline(), lastSeen() and signedInEngines(), and comesBefore() sorts
 * by the first two and then by name. MachineStatus turns the outcome into words and a symbol. The
 * qHash functions at the end let records be used in Qt's hashed containers.
 */
#include "Quorlith/Wire/MachineRecords.h"
#include "Quorlith/Wire/RecordHash.h"
#include "Quorlith/Wire/ServerText.h"

#include <algorithm>

WorldMachineEngine WorldMachineEngine::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    WorldMachineEngine e;
    e.provider = r.string(QStringLiteral("provider"));
    // Unset is a third state beside true and false. signedInEngines() counts an engine just when
    // this is true.
    e.signedIn = r.looseBool(QStringLiteral("signedIn"));
    e.health = r.looseString(QStringLiteral("health"));
    e.version = r.looseString(QStringLiteral("version"));
    e.signIn = r.looseString(QStringLiteral("signIn"));
    e.models = r.looseElements<EngineModel>(QStringLiteral("models"));
    return e;
}

QJsonObject WorldMachineEngine::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("provider"), provider)
        .set(QStringLiteral("signedIn"), signedIn)
        .set(QStringLiteral("health"), health)
        .set(QStringLiteral("version"), version)
        .set(QStringLiteral("signIn"), signIn)
        .object();
}

WorldMachine WorldMachine::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    WorldMachine m;
    // The name and online are plain values. The other fields are optionals and must be tested
    // before use, as status() does with busy and keys.
    m.name = r.string(QStringLiteral("name"));
    m.platform = r.optString(QStringLiteral("platform"));
    m.online = r.boolean(QStringLiteral("online"));
    m.lastSeenAt = r.optString(QStringLiteral("lastSeenAt"));
    m.runnerVersion = r.optString(QStringLiteral("runnerVersion"));
    m.busy = r.optBool(QStringLiteral("busy"));
    m.engines = r.optList<WorldMachineEngine>(QStringLiteral("engines"));
    m.keys = r.optStrings(QStringLiteral("keys"));
    m.enabled = r.optBool(QStringLiteral("enabled"));
    m.preferred = r.optBool(QStringLiteral("preferred"));
    return m;
}

// The key texts repeat those in fromJson and must change together with them, or a written record
// is not read back.
QJsonObject WorldMachine::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("platform"), platform)
        .set(QStringLiteral("online"), online)
        .set(QStringLiteral("lastSeenAt"), lastSeenAt)
        .set(QStringLiteral("runnerVersion"), runnerVersion)
        .set(QStringLiteral("busy"), busy)
        .set(QStringLiteral("engines"), engines)
        .set(QStringLiteral("keys"), keys)
        .set(QStringLiteral("enabled"), enabled)
        .set(QStringLiteral("preferred"), preferred)
        .object();
}

WorldMachines WorldMachines::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // The braces fill the members by position, here and in the readers below, so the order must
    // follow the declaration. Two optional strings in the wrong order would still compile.
    return {r.optList<Lenient<WorldMachine>>(QStringLiteral("machines")), r.optString(QStringLiteral("defaultMachine"))};
}

// An absent list and an empty one both come out empty here; code that needs the difference must
// look at machines itself.
QList<WorldMachine> WorldMachines::list() const {
    return machines ? compacted(*machines) : QList<WorldMachine>();
}

MachineInstallCode::Commands MachineInstallCode::Commands::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("unix")), r.optString(QStringLiteral("windows"))};
}

MachineInstallCode MachineInstallCode::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("code")), r.optString(QStringLiteral("expiresAt")),
            r.optString(QStringLiteral("command")), r.optRecord<Commands>(QStringLiteral("commands"))};
}

// The unix line of commands wins over the single command, which is used when commands or its unix
// line is absent. Empty text counts as no line, so a caller that gets a value can show it as it
// is. An empty unix line gives none and does not fall back to command.
std::optional<QString> MachineInstallCode::serverLine() const {
    std::optional<QString> line = commands && commands->unix ? commands->unix : command;
    if (line && line->isEmpty()) return std::nullopt;
    return line;
}

std::optional<QString> MachineInstallCode::windowsLine() const {
    // There is no fallback to command here: an answer that carries just the single command gives
    // no Windows line.
    std::optional<QString> line = commands ? commands->windows : std::nullopt;
    if (line && line->isEmpty()) return std::nullopt;
    return line;
}

QString MachineInstallCode::serverLineMissing() {
    return QStringLiteral("The server did not send an install command. Try again.");
}

QString MachineInstallCode::windowsLineMissing() {
    return QStringLiteral("The server did not send a line for Windows. Try again.");
}

MachineJobStarted::Job MachineJobStarted::Job::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")), r.optString(QStringLiteral("machine")), r.optString(QStringLiteral("state")),
            r.optString(QStringLiteral("title"))};
}

MachineJobStarted MachineJobStarted::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // An optional record, so callers must test for the job before reading its id.
    return {r.optRecord<Job>(QStringLiteral("job"))};
}

SessionMachineRow SessionMachineRow::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("name")), r.boolean(QStringLiteral("online")), r.optString(QStringLiteral("lastSeenAt")),
            r.optStrings(QStringLiteral("roots")), r.optString(QStringLiteral("agentVersion")),
            r.optString(QStringLiteral("claudeVersion"))};
}

SessionsMachines SessionsMachines::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.elements<SessionMachineRow>(QStringLiteral("machines"))};
}

MachineTokenRow MachineTokenRow::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")),
            r.string(QStringLiteral("machine")),
            r.optString(QStringLiteral("hint")),
            r.optString(QStringLiteral("createdAt")),
            r.optString(QStringLiteral("lastUsedAt")),
            r.optString(QStringLiteral("revokedAt")),
            r.optBool(QStringLiteral("live")),
            r.optString(QStringLiteral("install"))};
}

// The answer has two levels: the id and the name sit inside the "machine" object, where the name's
// key is "machine" again, while the token sits beside that object at the top.
MachineCreated MachineCreated::fromJson(const QJsonValue& json) {
    const QJsonObject object = Json::toObject(json);
    const QJsonObject machine = Json::toObject(object.value(QStringLiteral("machine")));
    return {Json::toString(machine.value(QStringLiteral("id"))), Json::toString(machine.value(QStringLiteral("machine"))),
            Json::toString(object.value(QStringLiteral("token")))};
}

MachineTokens MachineTokens::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.elements<MachineTokenRow>(QStringLiteral("machines"))};
}

QString MachineStatus::words(const QDateTime& now) const {
    switch (kind) {
    case Kind::offline: return QStringLiteral("Offline");
    case Kind::working: return QStringLiteral("Working");
    case Kind::online: return QStringLiteral("Online");
    case Kind::onlineWithoutAI: return QStringLiteral("Online. Add your AI to run jobs.");
    case Kind::waitingForInstall: return QStringLiteral("Waiting for install");
    case Kind::installExpired: return QStringLiteral("Install line ran out");
    // The one kind that uses seenAt; status() fills it in for this kind and leaves it unset for
    // the others. The caller passes now, so the wording does not depend on a clock read here.
    case Kind::lastSeen: return QStringLiteral("Last seen ") + relativeDateText(seenAt, now);
    }
    // Reached for a value outside the listed kinds. A new kind needs a case both here and in
    // symbol(), or it shows as empty text.
    return {};
}

QString MachineStatus::symbol() const {
    switch (kind) {
    case Kind::working: return QStringLiteral("bolt.fill");
    case Kind::online: return QStringLiteral("circle.fill");
    case Kind::onlineWithoutAI: return QStringLiteral("exclamationmark.circle.fill");
    case Kind::waitingForInstall: return QStringLiteral("hourglass");
    case Kind::installExpired: return QStringLiteral("clock.badge.xmark");
    case Kind::lastSeen:
    // Both offline kinds share one symbol; words() is what tells them apart.
    case Kind::offline: return QStringLiteral("circle");
    }
    return {};
}

bool sameMachineText(const QString& a, const QString& b) {
    // An accented letter can be one code point or a base letter plus a combining mark, and both
    // spellings must name the same machine. Plain equality comes first, so identical texts skip
    // the normalizing.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// Normalizes in the same way as sameMachineText, so two texts that it calls the same are never
// ordered one before the other. Sorting in comesBefore() depends on that agreement.
bool machineTextBefore(const QString& a, const QString& b) {
    // Code points, not UTF-16 units: a character beyond the basic plane sorts after every one in it.
    const QList<uint> mine = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> theirs = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(mine.begin(), mine.end(), theirs.begin(), theirs.end());
}

// The world row decides whenever there is one: if it says offline, an agent row that says online
// is not consulted. A machine known just from its tokens counts as offline.
bool KnownMachine::isOnline() const {
    if (world) return world->online;
    if (agent) return agent->online;
    return false;
}

// Takes the first source that has a time: the world row, then the agent row, then the most recent
// use among the tokens. The sources are not compared with each other, so a later token use does
// not override a time from a row.
std::optional<QString> KnownMachine::lastSeen() const {
    if (world && world->lastSeenAt) return world->lastSeenAt;
    if (agent && agent->lastSeenAt) return agent->lastSeenAt;
    std::optional<QString> latest;
    // Times are compared as text, which matches the order in time as long as they share one format
    // and zone with the largest unit first. Tokens without a use are passed over, and none is
    // returned if no token has one.
    for (const MachineTokenRow& token : tokens)
        if (token.lastUsedAt && (!latest || machineTextBefore(*latest, *token.lastUsedAt))) latest = token.lastUsedAt;
    return latest;
}

QList<WorldMachineEngine> KnownMachine::signedInEngines() const {
    QList<WorldMachineEngine> out;
    if (!world || !world->engines) return out;
    for (const WorldMachineEngine& engine : *world->engines)
        if (engine.signedIn == true) out.append(engine);
    return out;
}

QString KnownMachine::symbol() const {
    // The platform is known from the world row alone. The match is exact, so another spelling or
    // letter case gets the general desktop symbol.
    const QString platform = world ? world->platform.value_or(QString()) : QString();
    if (platform == QLatin1String("mac")) return QStringLiteral("laptopcomputer");
    if (platform == QLatin1String("windows")) return QStringLiteral("pc");
    if (platform == QLatin1String("linux")) return QStringLiteral("server.rack");
    return QStringLiteral("desktopcomputer");
}

std::optional<QString> KnownMachine::platformName() const {
    const QString platform = world ? world->platform.value_or(QString()) : QString();
    if (platform == QLatin1String("mac")) return QStringLiteral("Mac");
    if (platform == QLatin1String("windows")) return QStringLiteral("Windows");
    if (platform == QLatin1String("linux")) return QStringLiteral("Linux server");
    // Unlike symbol(), which has a general picture to fall back on, an unknown platform gives no
    // name, and the caller must handle that.
    return std::nullopt;
}

// The checks run from the strongest claim to the weakest, and the first match wins, so their order
// is part of the result. A machine that is offline and still marked busy shows when it was last
// seen, not that it is working.
MachineStatus KnownMachine::status(std::optional<bool> hasOwnAI) const {
    using Kind = MachineStatus::Kind;
    // Comes before the online check: with no tokens and an install state set, that state is shown
    // whatever the rows say. "expired" gives installExpired, and any other text gives
    // waitingForInstall.
    if (tokens.isEmpty() && install)
        return {*install == QLatin1String("expired") ? Kind::installExpired : Kind::waitingForInstall, std::nullopt};
    if (!isOnline()) {
        const std::optional<QString> seen = lastSeen();
        return seen ? MachineStatus{Kind::lastSeen, seen} : MachineStatus{Kind::offline, std::nullopt};
    }
    // An unset busy does not equal true, so it counts as not working.
    if (world && world->busy == true) return {Kind::working, std::nullopt};
    // No world row, no key list and an empty key list all count as having no keys.
    const bool noKeys = !world || !world->keys || world->keys->isEmpty();
    // All three must hold for the hint to add an AI. An unset hasOwnAI means not known and gives
    // plain online, and a single key or one signed-in engine is enough to drop the hint.
    if (hasOwnAI == false && signedInEngines().isEmpty() && noKeys) return {Kind::onlineWithoutAI, std::nullopt};
    return {Kind::online, std::nullopt};
}

// A strict order fit for sorting: online machines first, then the most recently seen, then by
// name. Comparing a machine with itself gives false, as std::sort requires.
bool KnownMachine::comesBefore(const KnownMachine& other) const {
    if (isOnline() != other.isOnline()) return isOnline();
    // Never seen becomes empty text, which sorts before any time and so puts the machine last
    // within its group.
    const QString mine = lastSeen().value_or(QString());
    const QString theirs = other.lastSeen().value_or(QString());
    // The arguments are swapped on purpose to put later times first: the result is true when the
    // other machine's time is the earlier one.
    if (!sameMachineText(mine, theirs)) return machineTextBefore(theirs, mine);
    return machineTextBefore(name, other.name);
}

// Equal records must hash alike, so a field that equality ignores must stay out of the hash, here
// and in the functions below. Each call's result is the seed of the next, which makes the hash
// depend on the order of the fields.
size_t qHash(const WorldMachineEngine& e, size_t seed) noexcept {
    seed = qHashMulti(seed, e.provider);
    seed = qHashOptional(e.signedIn, qHashOptional(e.health, qHashOptional(e.version, seed)));
    return qHashOptional(e.signIn, qHashOptional(e.models, seed));
}

size_t qHash(const WorldMachine& m, size_t seed) noexcept {
    seed = qHashMulti(seed, m.name, m.online);
    seed = qHashOptional(m.platform, qHashOptional(m.lastSeenAt, qHashOptional(m.runnerVersion, qHashOptional(m.busy, seed))));
    return qHashOptional(m.engines, qHashOptional(m.keys, qHashOptional(m.enabled, qHashOptional(m.preferred, seed))));
}

size_t qHash(const SessionMachineRow& r, size_t seed) noexcept {
    seed = qHashMulti(seed, r.name, r.online);
    return qHashOptional(r.lastSeenAt, qHashOptional(r.roots, qHashOptional(r.agentVersion, qHashOptional(r.claudeVersion, seed))));
}

size_t qHash(const MachineTokenRow& r, size_t seed) noexcept {
    seed = qHashMulti(seed, r.id, r.machine);
    seed = qHashOptional(r.hint, qHashOptional(r.createdAt, qHashOptional(r.lastUsedAt, seed)));
    return qHashOptional(r.revokedAt, qHashOptional(r.live, qHashOptional(r.install, seed)));
}

size_t qHash(const KnownMachine& m, size_t seed) noexcept {
    seed = qHashMulti(seed, m.name, m.isHomeBase, m.isDefault);
    seed = qHashOptional(m.agent, qHashOptional(m.world, qHashOptional(m.install, seed)));
    // qHashRange depends on the order of the elements, which suits lists, where the same tokens in
    // another order are not equal.
    seed = qHashRange(m.tokens.begin(), m.tokens.end(), seed);
    return qHashRange(m.installCodes.begin(), m.installCodes.end(), seed);
}
