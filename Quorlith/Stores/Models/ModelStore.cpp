/*
 * Reads providers, models, engines, home-base engines and machines from the service and keeps the
 * chat's engine, model and machine in step with them. refresh() runs runRefresh(), whose apply
 * methods write the fields under the refresh's serial, so that overlapping refreshes cannot put
 * older answers over newer ones; the engine catalog then goes to applyCatalog(), which decides
 * whether the selection stands. choose() works the other way: it changes the selection and the
 * preference at once and leaves two posts to background loops that send the latest value waiting.
 * An account change raises generation_, which shuts out answers asked for earlier. The rest turns
 * typed phrases into models, ids into names, and orders the provider list.
 */
#include "Quorlith/Stores/Models/ModelStore.h"

#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Wire/EngineTexts.h"
#include "Quorlith/Wire/ServerText.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

constexpr double readTimeout = 20;
constexpr double pickTimeout = 8;

const QString subscription = QStringLiteral("subscription");

// The position is the rank that makerRank() gives, so moving an entry reorders the provider list
// on screen.
const QStringList makerOrder = {
    QStringLiteral("xai"),      QStringLiteral("openai"),   QStringLiteral("anthropic"),  QStringLiteral("google"),
    QStringLiteral("gemini"),   QStringLiteral("muse"),     QStringLiteral("openrouter"), QStringLiteral("meta"),
    QStringLiteral("mistral"),  QStringLiteral("deepseek"), QStringLiteral("qwen"),       QStringLiteral("perplexity"),
    QStringLiteral("cohere"),   QStringLiteral("amazon"),   QStringLiteral("microsoft"),  QStringLiteral("openai-compatible"),
};

// Lower case, as the message is lowered before the comparison. The closing space keeps "used" from
// counting as "use". No phrase is the beginning of another, so their order does not matter.
const QStringList switchPhrases = {
    QStringLiteral("switch to "), QStringLiteral("change to "), QStringLiteral("use "),
    QStringLiteral("go with "),   QStringLiteral("move to "),   QStringLiteral("swap to "),
    QStringLiteral("change the model to "), QStringLiteral("switch the model to "), QStringLiteral("set the model to "),
};

// The leading space makes a tail a whole word: "supermodel" is not cut at "model".
const QStringList switchTails = {
    QStringLiteral(" for this"), QStringLiteral(" for now"), QStringLiteral(" from now on"), QStringLiteral(" please"),
    QStringLiteral(" instead"),  QStringLiteral(" model"),   QStringLiteral("."),
};

// The models a "claude-code" engine offers when it lists none.
struct BuiltInModel {
    QString id;
    QString name;
};
const QList<BuiltInModel> claudeCodeModels = {
    {QStringLiteral("opus"), QStringLiteral("Claude Opus")},
    {QStringLiteral("sonnet"), QStringLiteral("Claude Sonnet")},
    {QStringLiteral("haiku"), QStringLiteral("Claude Haiku")},
};

// Consulted in choose() for a house-key engine that names no route itself.
const QHash<QString, QString> houseKeyRoutes = {
    {QStringLiteral("xai"), QStringLiteral("xai-api")},
    {QStringLiteral("openai"), QStringLiteral("openai-api")},
    {QStringLiteral("anthropic"), QStringLiteral("anthropic-api")},
};

bool connectedProviderState(const QString& state) {
    static const QStringList states = {QStringLiteral("connected"), QStringLiteral("local"), QStringLiteral("signed_in"),
                                       subscription};
    return states.contains(state);
}

// Not the same list as for providers: "ok" and "ready" count here, "local" and "subscription"
// count there.
bool connectedEngineState(const QString& state) {
    static const QStringList states = {QStringLiteral("connected"), QStringLiteral("signed_in"), QStringLiteral("ok"),
                                       QStringLiteral("ready")};
    return states.contains(state);
}

// A moment in milliseconds; an absent or unreadable time is the distant past.
qint64 instant(const std::optional<QString>& text) {
    const std::optional<QDateTime> date = parseISODate(text);
    // Compared with `>`, the distant past is never later than anything, so two absent times do not
    // beat each other.
    return date ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// The pointer leads into the list passed in, so callers keep that list in a variable for as long
// as they use the result.
const EngineChoice* findEngine(const QList<EngineChoice>& engines, const QString& id) {
    for (const EngineChoice& engine : engines)
        if (engine.id == id) return &engine;
    return nullptr;
}

// Capitalises each white-space separated word: first character upper case, the rest lower case.
QString capitalizeEachWord(const QString& text) {
    QString written;
    written.reserve(text.size());
    // "gpt 4o mini" becomes "Gpt 4o Mini": a digit takes the place of the capital, and the letters
    // after it are lowered.
    bool wordStart = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            written += c;
            wordStart = true;
        } else {
            written += wordStart ? c.toUpper() : c.toLower();
            wordStart = false;
        }
    }
    return written;
}

// The home base's answer; only its engines are read.
struct HomeBaseEngines {
    QList<AIEngine> engines;
    static HomeBaseEngines fromJson(const QJsonValue& json) {
        const JsonReader reader(json);
        const QJsonValue list = reader.value(QStringLiteral("engines"));
        // A missing list, or a value that is no array, reads as no engines rather than as a failed
        // answer.
        return {list.isArray() ? Json::decodeElements<AIEngine>(list.toArray()) : QList<AIEngine>()};
    }
};

// A read whose failure (after the one repeat) is only an absent answer.
template <class T>
QCoro::Task<std::optional<T>> readOrNothing(API api, QString path) {
    try {
        // Awaited inside the try, since the failure is thrown when the wait ends; returning the
        // task itself would let it pass this catch.
        co_return co_await api.get<T>(path, readTimeout);
    } catch (...) {
        co_return std::nullopt;
    }
}

ModelProviderRow::Field field(const char* key, const char* label, bool secret, std::optional<QString> placeholder = {}) {
    return {QString::fromLatin1(key), QString::fromLatin1(label), secret, false, std::move(placeholder)};
}

}  // namespace

ModelStore::ModelStore(Needs needs, QObject* parent)
    : QObject(parent), api_(std::move(needs.api)), preferences_(needs.preferences), catalogStore_(needs.catalogStore),
      now_(std::move(needs.now)) {
    // The saved pick, read once: taken as it is, nothing written back; unreadable data stays stored.
    if (const std::optional<QByteArray> data = preferences_.data(preferenceKey)) {
        try {
            // Assigned directly, because setSelection() would write the preference back.
            selection_ = EngineSelection::fromJson(Json::parse(*data));
        } catch (const DecodingError&) {
        }
    }
    if (needs.notices) {
        connect(needs.notices, &Notices::posted, this, [this](const QString& name) {
            if (name == NoticeName::accountChanged) forgetAccount();
        });
    }
}

ModelStore::~ModelStore() = default;

QDateTime ModelStore::now() const { return now_ ? now_() : QDateTime::currentDateTimeUtc(); }

template <class T>
void ModelStore::assign(T& field, T value) {
    // An equal value stays silent. Each changed field signals for itself, so listeners may run
    // while a refresh has replaced some fields and not yet the others.
    if (field == value) return;
    field = std::move(value);
    Q_EMIT changed();
}

// --- Loading ---------------------------------------------------------------------------------------------

void ModelStore::refreshLater(std::function<void()> then) {
    // The lambda captures nothing and takes everything as parameters: those are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda at the first wait.
    [](QPointer<ModelStore> store, std::function<void()> then) -> QCoro::Task<> {
        if (!store) co_return;
        try {
            co_await store->refresh();
        } catch (...) {
            // The store reports its own failures.
        }
        // Called after a failed refresh too, but not once the store is gone.
        if (store && then) then();
    }(this, std::move(then));
}

QCoro::Task<> ModelStore::refresh() {
    // Every refresh reads for itself: one asked for after a change (a key saved) must not take the
    // answers of one that was already on its way.
    co_await runRefresh(this, ++refreshSerial_, api_);
}

// Tells whether a refresh may write a field and claims the field for it, so it is asked only right
// before writing. If refresh 2 has written the models, refresh 1 arriving later compares 1 < 2 and
// is turned away. An equal serial passes, because one refresh writes the providers and the house
// flag from two answers.
bool ModelStore::newest(Loaded field, quint64 serial) {
    quint64& shown = appliedSerial_[std::size_t(field)];
    if (serial < shown) return false;
    shown = serial;
    return true;
}

QCoro::Task<> ModelStore::runRefresh(QPointer<ModelStore> self, quint64 serial, API api) {
    const int generation = self->generation_;
    // Asked again after each wait: the store may have been destroyed, or the account changed,
    // while the answer was on its way.
    const auto current = [&] { return self && self->generation_ == generation; };
    // The two independent reads run together (tasks start at once); their answers are applied in a
    // fixed order, providers before models, whatever order they came in. Where refreshes overlap, an
    // answer lands only on fields no later refresh has written yet: the latest refresh asked wins.
    QCoro::Task<std::optional<ModelProvidersView>> providersRead =
        readOrNothing<ModelProvidersView>(api, QStringLiteral("/api/world/models/providers"));
    QCoro::Task<std::optional<ModelsView>> modelsRead = readOrNothing<ModelsView>(api, QStringLiteral("/api/world/models"));
    const std::optional<ModelProvidersView> providers = co_await providersRead;
    const std::optional<ModelsView> models = co_await modelsRead;
    if (current()) {
        if (providers) self->applyProviders(*providers, serial);
        if (models) self->applyModels(*models, serial);
    }
    // Read after the first two have been applied, since the engines only add providers that the
    // provider list lacks.
    const std::optional<EnginesCatalog> engines = co_await readOrNothing<EnginesCatalog>(api, QStringLiteral("/api/world/engines"));
    if (current() && engines) self->applyEngines(*engines, serial);
    const std::optional<HomeBaseEngines> home = co_await readOrNothing<HomeBaseEngines>(api, QStringLiteral("/api/world/home-base"));
    if (current() && home && self->newest(Loaded::homeEngines, serial)) self->assign(self->engines_, home->engines);
    const std::optional<WorldMachines> machines = co_await readOrNothing<WorldMachines>(api, QStringLiteral("/api/world/machines"));
    if (current()) {
        if (machines && self->newest(Loaded::machines, serial)) self->applyMachines(*machines);
        // Engines, home base and machines do not count here. The error shows only when there is
        // also no catalog from an earlier refresh; otherwise this refresh clears it.
        const bool bothFailed = !providers && !models;
        if (self->newest(Loaded::error, serial))
            self->assign(self->error_, bothFailed && !self->catalog_ ? std::optional<QString>(readError) : std::nullopt);
        // Set even when each read failed: it says that a refresh has ended, not that data came.
        self->assign(self->loaded_, true);
    }
    // Sent also after an account change, when nothing was applied, so that whoever waits for the
    // end of a refresh hears of it.
    if (self) Q_EMIT self->refreshed();
}

void ModelStore::applyProviders(const ModelProvidersView& answer, quint64 serial) {
    if (newest(Loaded::providers, serial)) assign(providers_, sortProviders(addPresetProviders(answer.rows())));
    // The value is tested before newest(), so an answer without the flag does not claim the field.
    if (answer.isHouse && newest(Loaded::house, serial)) assign(isHouse_, *answer.isHouse);
}

void ModelStore::applyModels(const ModelsView& answer, quint64 serial) {
    // Handled apart from the models, as either of the two answers may bring the flag.
    if (answer.isHouse && newest(Loaded::house, serial)) assign(isHouse_, *answer.isHouse);
    if (!newest(Loaded::models, serial)) return;
    assign(routes_, answer.routes);
    // The choice of the first "ask" job goes before the general default: default X with choice Y
    // gives Y, and an "ask" job without a choice leaves X.
    std::optional<ModelsView::Pick> pick = answer.defaultModel;
    for (const ModelsView::Job& job : answer.jobs) {
        if (job.jobClass != QLatin1String("ask")) continue;
        if (job.choice) pick = job.choice;
        break;
    }
    assign(current_, pick);
}

void ModelStore::applyEngines(const EnginesCatalog& answer, quint64 serial) {
    if (!newest(Loaded::catalog, serial)) return;
    // Stored before applyCatalog() runs, because engine() and readyEngines() look here, and
    // listeners told of a new selection may call them.
    catalog_ = answer;  // always told: the catalog is not compared
    Q_EMIT changed();
    applyCatalog(answer);
    // The catalog only fills in providers the list does not hold yet.
    QList<ModelProviderRow> mapped;
    for (const EngineProvider& provider : answer.providerList()) mapped.append(provider.providerRow());
    // Passes for the refresh that has just written the providers, since the serial is equal. If
    // its provider read failed, the rows are added to those of an earlier refresh.
    if (mapped.isEmpty() || !newest(Loaded::providers, serial)) return;
    QSet<QString> held;
    for (const ModelProviderRow& row : std::as_const(providers_)) held.insert(row.id);
    // With xai and openai held, and openai and google in the catalog, only google is added; the
    // held openai row stays as it is.
    QList<ModelProviderRow> merged = providers_;
    for (ModelProviderRow& row : mapped)
        if (!held.contains(row.id)) merged.append(std::move(row));
    assign(providers_, sortProviders(std::move(merged)));
}

void ModelStore::applyMachines(const WorldMachines& answer) {
    const QList<WorldMachine> list = answer.list();
    assign(worldMachines_, list);
    assign(defaultMachine_, answer.defaultMachine);
    // A machine once selected is kept across refreshes, even if the new list no longer names it.
    if (selectedMachine_) return;
    // Tried in order: the service's default, the first machine online, the first in the list. With
    // no default and A offline, B online, this selects B.
    std::optional<QString> chosen = defaultMachine_;
    if (!chosen) {
        for (const WorldMachine& machine : list) {
            if (machine.online) {
                chosen = machine.name;
                break;
            }
        }
    }
    if (!chosen && !list.isEmpty()) chosen = list.constFirst().name;
    assign(selectedMachine_, chosen);
}

void ModelStore::forgetAccount() {
    // The pick belongs to the account that made it.
    ++generation_;
    // Posts still waiting are dropped with the account. One already under way runs to its end, and
    // runDefaultSaves() ignores its result because the generation has moved on.
    pendingPick_.reset();
    pendingDefault_.reset();
    selection_.reset();
    preferences_.remove(preferenceKey);
    Q_EMIT changed();
}

// --- Readiness -------------------------------------------------------------------------------------------

bool ModelStore::hasConnectedAI() const {
    // When the service states whether an AI is needed, that decides. The checks below are for
    // answers without it, and one sign of a working AI is enough.
    if (catalog_ && catalog_->needsAi) return !*catalog_->needsAi;
    if (isHouse_) return true;
    for (const ModelProviderRow& row : providers_)
        if (connectedProviderState(row.state)) return true;
    if (!readyEngines().isEmpty()) return true;
    for (const AIEngine& engine : engines_)
        if (engine.state && connectedEngineState(*engine.state)) return true;
    return false;
}

std::optional<EngineChoice> ModelStore::blockedPickedEngine() const {
    if (!selection_ || !selection_->byHand || !catalog_) return std::nullopt;
    const std::optional<EngineChoice> picked = engine(selection_->engineId);
    // An engine missing from the catalog is not reported as blocked, as nothing is known about its
    // state.
    if (picked && !picked->ready) return picked;
    return std::nullopt;
}

std::optional<EngineChoice> ModelStore::engine(const QString& id) const {
    if (!catalog_) return std::nullopt;
    const QList<EngineChoice> list = catalog_->engineList();
    // Returned as a copy: the list is local and its elements end with this call.
    if (const EngineChoice* found = findEngine(list, id)) return *found;
    return std::nullopt;
}

QList<EngineChoice> ModelStore::readyEngines() const {
    if (!catalog_) return {};
    QList<EngineChoice> ready = catalog_->engineList();
    ready.removeIf([](const EngineChoice& engine) { return !engine.ready; });
    return ready;
}

// --- The pick --------------------------------------------------------------------------------------------

void ModelStore::choose(const EngineChoice& engine, const std::optional<QString>& model) {
    // currentModelLabel() prefers the catalog store's pick, so an older one would go on hiding the
    // engine chosen here.
    if (catalogStore_) catalogStore_->setChatPick(std::nullopt);
    const std::optional<QString> picked = model ? model : engine.defaultModel;
    // This computer's time stays with the local selection, where serverPick() compares it with the
    // time of the service's pick.
    const QString at = EngineSelection::timeText(now());
    setSelection(EngineSelection{engine.id, picked, true, at});
    // An engine that names no machine leaves the selected one alone.
    const bool namesMachine = engine.machine && !engine.machine->isEmpty();
    if (namesMachine) setSelectedMachine(engine.machine);
    // The pick goes without the client's time: the service stamps it itself (a client's clock can be off).
    sendPick(SavedEnginePick{engine.id, picked, namesMachine ? engine.machine : std::nullopt, std::nullopt});
    // Only an engine used through a key is also saved as the default for "ask".
    if (engine.kind != QLatin1String("key")) return;
    QString route;
    // Either sign is enough: the key source, or the remark in the label.
    const bool houseKey = engine.keySource == QLatin1String("house") || engine.label.contains(QStringLiteral("(house key)"));
    // The engine's own route goes first, then the house route, then routeID(). A house-key "xai"
    // without a route gives "xai-api"; a house-key "google" is not in the table and goes on to
    // routeID().
    if (engine.route) route = *engine.route;
    else if (houseKey && houseKeyRoutes.contains(engine.provider)) route = houseKeyRoutes.value(engine.provider);
    else route = routeID(engine.provider);
    sendDefault(route, picked);
}

void ModelStore::sendPick(SavedEnginePick pick) {
    // The newest pick takes the single waiting place. A running loop finds it after its present
    // post; otherwise a loop is started.
    pendingPick_ = std::move(pick);
    if (!postingPick_) runPickPosts(this, api_);
}

QCoro::Task<> ModelStore::runPickPosts(QPointer<ModelStore> self, API api) {
    // One post at a time; a pick made meanwhile replaces any other waiting one.
    self->postingPick_ = true;
    while (self && self->pendingPick_) {
        // Taken out before the wait, so a pick made during the post fills the empty place and is
        // seen by the next round.
        const SavedEnginePick pick = *std::exchange(self->pendingPick_, std::nullopt);
        try {
            co_await api.request<JSONValue>(QStringLiteral("POST"), QStringLiteral("/api/world/engines"), pick.toJson(), pickTimeout);
        } catch (...) {
            // The service keeps its older pick; the chat goes on with this one.
        }
    }
    // No wait lies between the loop's last test and this line, so no pick can arrive in between
    // and be left unsent.
    if (self) self->postingPick_ = false;
}

void ModelStore::sendDefault(QString route, std::optional<QString> model) {
    // The same single waiting place as for picks, with its own flag, so the two kinds of post do
    // not hold each other up.
    pendingDefault_ = DefaultSave{std::move(route), std::move(model)};
    if (!savingDefault_) runDefaultSaves(this, api_);
}

QCoro::Task<> ModelStore::runDefaultSaves(QPointer<ModelStore> self, API api) {
    self->savingDefault_ = true;
    while (self && self->pendingDefault_) {
        const DefaultSave save = *std::exchange(self->pendingDefault_, std::nullopt);
        // Noted for each save, so that the result is judged by the account it was sent for.
        const int generation = self->generation_;
        QJsonObject body{{QStringLiteral("jobClass"), QStringLiteral("ask")}, {QStringLiteral("route"), save.route}};
        // Without a model the key is left out of the body, not sent as null.
        if (save.model) body.insert(QStringLiteral("model"), *save.model);
        std::optional<QString> problem;
        try {
            co_await api.request<JSONValue>(QStringLiteral("POST"), QStringLiteral("/api/world/models"), body, pickTimeout);
        } catch (const Failure& failure) {
            problem = failure.text().trimmed();
        } catch (...) {
            // An empty text still marks a failure; it selects the note without a reason further
            // down.
            problem = QString();
        }
        // Goes back to the loop's condition, which ends the loop when the store is gone and
        // otherwise sends a default that has been set since the account changed.
        if (!self || self->generation_ != generation) continue;
        if (!problem) {
            // The accepted default is shown from what was sent, without another read.
            self->assign(self->current_, std::optional<ModelsView::Pick>(ModelsView::Pick{save.route, save.model}));
        } else if (problem->isEmpty()) {
            self->assign(self->saveNote_, std::optional<QString>(QStringLiteral("Could not save this as your default. It still applies to this chat.")));
        } else {
            self->assign(self->saveNote_, std::optional<QString>(QStringLiteral("Could not save this as your default: ") + *problem +
                                                                 QStringLiteral(" It still applies to this chat.")));
        }
    }
    if (self) self->savingDefault_ = false;
}

std::optional<EngineChoice> ModelStore::selectedEngine() const {
    if (!selection_) return std::nullopt;
    // Empty as well when the catalog is not loaded or no longer holds the engine, although
    // selection_ itself remains.
    return engine(selection_->engineId);
}

std::optional<EngineModel> ModelStore::selectedModelInfo() const {
    const std::optional<EngineChoice> chosen = selectedEngine();
    if (!chosen) return std::nullopt;
    // selection_ can be read without a test here, because selectedEngine() gave an engine and that
    // needs a selection.
    const std::optional<QString> model = selection_->model ? selection_->model : chosen->defaultModel;
    if (!model) return std::nullopt;
    for (const EngineModel& info : chosen->modelInfo)
        if (info.id == *model) return info;
    return std::nullopt;
}

std::optional<QString> ModelStore::handPickedEngineID() const {
    if (!selection_ || !selection_->byHand) return std::nullopt;
    return selection_->engineId;
}

std::optional<QString> ModelStore::handPickedModel() const {
    // A selection that applyCatalog() made on its own is not by hand and gives nothing. Even a
    // pick by hand may lack a model, when the engine had no default.
    if (!selection_ || !selection_->byHand) return std::nullopt;
    return selection_->model;
}

std::optional<WorldMachine> ModelStore::currentMachine() const {
    // If a selected machine is missing from the list, the result is empty; the default is not
    // tried in its place.
    const std::optional<QString> name = selectedMachine_ ? selectedMachine_ : defaultMachine_;
    if (!name) return std::nullopt;
    for (const WorldMachine& machine : worldMachines_)
        if (machine.name == *name) return machine;
    return std::nullopt;
}

QString ModelStore::machineName() const {
    return selectedMachine_.value_or(defaultMachine_.value_or(QStringLiteral("Computer")));
}

QString ModelStore::routeID(const QString& provider) const {
    // Only the first row of the provider counts. If it has no route, a usable route of that
    // connector is taken, and last a name is built: "google" gives "google-workspace".
    for (const ModelProviderRow& row : providers_) {
        if (row.id != provider) continue;
        if (row.route && !row.route->isEmpty()) return *row.route;
        break;
    }
    for (const ModelsView::Route& route : routes_)
        if (route.connector == provider && route.usable == true) return route.id;
    return provider + QStringLiteral("-workspace");
}

void ModelStore::setSelection(std::optional<EngineSelection> selection) {
    // Compared before the move, which overwrites the old value.
    const bool differs = selection_ != selection;
    selection_ = std::move(selection);
    // Written after every assignment, equal or not.
    if (selection_) preferences_.setData(preferenceKey, Json::serialize(selection_->toJson()));
    else preferences_.remove(preferenceKey);
    if (differs) Q_EMIT changed();
}

void ModelStore::setSelectedMachine(std::optional<QString> machine) { assign(selectedMachine_, std::move(machine)); }

void ModelStore::clearSaveNote() { assign(saveNote_, std::optional<QString>()); }

// --- Phrases and names -----------------------------------------------------------------------------------

QString ModelStore::matchingForm(const QString& text) {
    // Brings typed text, names and ids to one shape: "Claude Opus-4.1" becomes "opus 4 1". The
    // maker's word goes before hyphens turn into spaces, so the id "claude-opus-4" keeps it and
    // becomes "claude opus 4".
    QString form = text.toLower();
    form.remove(QStringLiteral("claude "));
    form.replace(QLatin1Char('-'), QLatin1Char(' '));
    form.replace(QLatin1Char('.'), QLatin1Char(' '));
    return form.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

std::optional<ModelStore::Match> ModelStore::matchModelSwitch(const QString& message) const {
    // The phrase has to open the message; one in the middle of a sentence is no switch.
    const QString text = message.toLower().trimmed();
    QString rest;
    bool found = false;
    for (const QString& phrase : switchPhrases) {
        if (text.startsWith(phrase)) {
            rest = text.mid(phrase.size());
            found = true;
            break;
        }
    }
    if (!found) return std::nullopt;
    // Repeated until a whole pass cuts nothing, because one tail can hide another. "opus model for
    // now please." loses the dot, then "please", then "for now" and "model" together in the third
    // pass, and ends as "opus".
    for (bool cut = true; cut;) {
        cut = false;
        for (const QString& tail : switchTails) {
            if (rest.endsWith(tail)) {
                rest.chop(tail.size());
                cut = true;
            }
        }
    }
    const QString query = matchingForm(rest);
    // Short fragments would be contained in many names; "use o3" leaves two characters and matches
    // nothing.
    if (query.size() < 3) return std::nullopt;
    // Counted in the text before matchingForm(), so "claude opus 4.1" is three words. Five or more
    // still give a match, but its last member is false.
    const qsizetype words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();

    std::optional<Match> best;
    qsizetype bestScore = 0;
    // Built once, as each modelName() call below would otherwise go through all engines again.
    const EngineModelNames names = engineModelNames();
    for (const EngineChoice& engine : readyEngines()) {
        for (const QString& id : modelIDs(engine.provider, engine.models)) {
            const QString name = matchingForm(modelName(names, engine.provider, id));
            const QString idForm = matchingForm(id);
            qsizetype score = 0;
            // An exact match gets 100. A partial one loses a point for each four characters of the
            // name, so the closer name wins: for "opus", "opus 4 1" gets 48 and "opus 4 1 preview"
            // gets 46.
            if (name == query || idForm == query) score = 100;
            else if (name.contains(query) || idForm.contains(query)) score = 50 - name.size() / 4;
            else continue;
            // On equal scores the earlier engine and model stay. The first match is taken whatever
            // its score, since a very long name can bring it to zero or below.
            if (!best || score > bestScore) {
                best = Match{engine, id, words < 5};
                bestScore = score;
            }
        }
    }
    return best;
}

QStringList ModelStore::modelIDs(const QString& provider, const std::optional<QStringList>& models) {
    // The engine's own list replaces the built-in one entirely. For other providers without a list
    // the result is empty, and matchModelSwitch() finds nothing in them.
    if (models && !models->isEmpty()) return *models;
    if (provider == QLatin1String("claude-code")) {
        QStringList ids;
        for (const BuiltInModel& model : claudeCodeModels) ids.append(model.id);
        return ids;
    }
    if (provider == QLatin1String("openrouter")) return {QStringLiteral("openrouter/auto")};
    return {};
}

ModelStore::EngineModelNames ModelStore::engineModelNames() const {
    EngineModelNames names;
    if (!catalog_) return names;
    QSet<QString> seen;
    for (const EngineChoice& engine : catalog_->engineList()) {
        // Emptied for each engine, as repeats are judged within one engine. If A lists x without a
        // name and then with one, the second entry is skipped, but B may still supply the name.
        // Between engines the first name found stays.
        seen.clear();
        for (const EngineModel& info : engine.modelInfo) {
            if (seen.contains(info.id)) continue;  // only an engine's first entry of an id counts
            seen.insert(info.id);
            if (info.name && !names.contains(info.id)) names.insert(info.id, *info.name);
        }
    }
    return names;
}

QString ModelStore::modelName(const QString& provider, const QString& model) const {
    return modelName(engineModelNames(), provider, model);
}

QString ModelStore::modelName(const EngineModelNames& names, const QString& provider, const QString& model) const {
    // The lookup goes from the engines' names to the provider's own row, then any provider's row,
    // the built-in models, and finally the id itself. An empty engine name counts as none.
    if (const auto found = names.constFind(model); found != names.constEnd() && !found->isEmpty()) return cleanModelName(*found);
    const auto entryIn = [&](const ModelProviderRow& row) -> const ModelCatalogEntry* {
        if (!row.models) return nullptr;
        for (const ModelCatalogEntry& entry : *row.models)
            if (entry.id == model) return &entry;
        return nullptr;
    };
    for (const ModelProviderRow& row : providers_) {
        if (row.id != provider) continue;
        if (const ModelCatalogEntry* entry = entryIn(row)) return cleanModelName(entry->name);
        // Only the first row with this id is asked here; the loop below then looks through all
        // rows for the same model.
        break;
    }
    for (const ModelProviderRow& row : providers_)
        if (const ModelCatalogEntry* entry = entryIn(row)) return cleanModelName(entry->name);
    if (provider == QLatin1String("claude-code")) {
        for (const BuiltInModel& builtIn : claudeCodeModels)
            if (builtIn.id == model) return builtIn.name;
    }
    if (model == QLatin1String("openrouter/auto")) return QStringLiteral("Auto Router");
    // The part after the last slash becomes the name: "meta-llama/llama-3-70b" gives "Llama 3
    // 70b". An id made of slashes alone leaves no pieces and is used whole.
    const QStringList pieces = model.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString last = pieces.isEmpty() ? model : pieces.constLast();
    return capitalizeEachWord(last.replace(QLatin1Char('-'), QLatin1Char(' ')));
}

QString ModelStore::cleanModelName(const QString& name) {
    static const QRegularExpression remarks(QStringLiteral("\\s*\\([^)]*\\)"));
    // Needs white space on both sides of "via", so "Olivia 2" stays whole. "Opus (beta) via
    // Gateway" first loses the remark, then everything from "via" on, and ends as "Opus".
    static const QRegularExpression via(QStringLiteral("\\s+via\\s+.*$"));
    QString cleaned = name;
    // Most names hold neither part: the expressions run only when they could match.
    if (cleaned.contains(QLatin1Char('('))) cleaned.remove(remarks);
    if (cleaned.contains(QLatin1String("via"))) cleaned.remove(via);
    return trimSpacesAndTabs(cleaned);
}

QString ModelStore::currentModelLabel() const {
    if (catalogStore_) {
        // A pick in the catalog store goes before the engine selection, whatever that holds.
        if (std::optional<QString> name = catalogStore_->chatPickModelName()) return *name;
    }
    const std::optional<EngineChoice> chosen = selectedEngine();
    if (!chosen) return QStringLiteral("Model");
    if (selection_->model && !selection_->model->isEmpty()) return modelName(chosen->provider, *selection_->model);
    // Without a model the label describes the engine: its subscription line if it has one, else
    // its maker.
    return chosen->subscriptionLine().value_or(chosen->makerName());
}

// --- Reconciliation ------------------------------------------------------------------------------------------

void ModelStore::applyCatalog(const EnginesCatalog& catalog) {
    // Settles the selection against a fresh catalog, and the order of the steps is the priority: a
    // newer pick from the service, a pick by hand, the last used engine, the service's default,
    // any engine that can run, and at last nothing.
    const QList<EngineChoice> list = catalog.engineList();
    if (std::optional<EngineSelection> adopted = serverPick(catalog.picked, selection_, list)) {
        // Looked up before the pick is moved away on the next line.
        const EngineChoice* engine = findEngine(list, adopted->engineId);
        setSelection(std::move(adopted));
        if (engine && engine->machine && !engine->machine->isEmpty()) setSelectedMachine(engine->machine);
    }
    // Looked up after the adoption above, which may have changed the selection.
    const EngineChoice* engine = selection_ ? findEngine(list, selection_->engineId) : nullptr;
    const bool byHand = selection_ && selection_->byHand;
    if (byHand && engine && engine->ready) {
        const std::optional<QString>& model = selection_->model;
        // Without a model, or without a model list to check against, the pick stands. The
        // replacement made below carries no time, so a dated, differing pick from the service
        // later counts as newer.
        if (!model || !engine->models || engine->models->isEmpty() || engine->models->contains(*model)) return;
        // The engine no longer offers the picked model: its default, still by hand.
        setSelection(EngineSelection{engine->id, engine->defaultModel, true, std::nullopt});
        return;
    }
    // Here a ready selection stays even when it was not made by hand; otherwise the default below
    // could replace it.
    if (catalog.defaultWhy == QLatin1String("last_used") && engine && engine->ready) return;
    if (byHand && engine) return;  // a blocked pick by hand stays; blockedPickedEngine tells
    if (catalog.defaultEngine) {
        const EngineChoice* preferred = findEngine(list, *catalog.defaultEngine);
        // A default that cannot run at the moment is passed over for the fallback. Both are stored
        // as not by hand, so the next catalog may change them again.
        if (preferred && canRunNow(*preferred, now())) {
            setSelection(EngineSelection{preferred->id, preferred->defaultModel, false, std::nullopt});
            return;
        }
    }
    if (const std::optional<EngineChoice> fallback = fallbackEngine(list, now()))
        setSelection(EngineSelection{fallback->id, fallback->defaultModel, false, std::nullopt});
    else
        setSelection(std::nullopt);
}

std::optional<EngineSelection> ModelStore::serverPick(const std::optional<SavedEnginePick>& picked,
                                                      const std::optional<EngineSelection>& selection,
                                                      const QList<EngineChoice>& engines) {
    if (!picked) return std::nullopt;
    const EngineChoice* engine = findEngine(engines, picked->engine);
    // A pick of an engine that the catalog does not list cannot be adopted.
    if (!engine) return std::nullopt;
    EngineSelection candidate{picked->engine, picked->model ? picked->model : engine->defaultModel, true, picked->at};
    // Without a local pick by hand there is nothing to protect, and times are not compared.
    if (!selection || !selection->byHand) return candidate;
    // The same engine and model need no adoption; the local time and the selected machine stay as
    // they are.
    if (selection->engineId == candidate.engineId && selection->model == candidate.model) return std::nullopt;
    // Only a strictly later time wins: a service pick of 10:05 replaces a local one of 10:00,
    // while an equal or absent time leaves the local one.
    if (instant(picked->at) > instant(selection->at)) return candidate;
    return std::nullopt;
}

bool ModelStore::canRunNow(const EngineChoice& engine, const QDateTime& now) {
    if (!engine.ready) return false;
    if (engine.kind != subscription) return true;
    // A subscription engine must also have been active within the last 600 seconds. At 12:00,
    // activity at 11:51 is enough, at exactly 11:50 it is not, and an absent time never is.
    return instant(engine.activeAt) > now.addSecs(-600).toMSecsSinceEpoch();
}

std::optional<EngineChoice> ModelStore::fallbackEngine(const QList<EngineChoice>& engines, const QDateTime& now) {
    // Engines that do not depend on recent activity go first, in the catalog's order. The second
    // loop can therefore only find subscription engines.
    for (const EngineChoice& engine : engines)
        if (engine.ready && engine.kind != subscription) return engine;
    for (const EngineChoice& engine : engines)
        if (canRunNow(engine, now)) return engine;
    return std::nullopt;
}

// --- Provider list ---------------------------------------------------------------------------------------

ModelProviderRow ModelStore::vertexPreset() {
    ModelProviderRow row;
    row.id = QStringLiteral("vertex-express");
    row.name = QStringLiteral("Google Vertex AI (API key)");
    row.kindWords = QStringLiteral("API key");
    // Not one of the connected states, so hasConnectedAI() does not take a preset for a working
    // provider.
    row.state = QStringLiteral("disconnected");
    row.words = QStringLiteral("Vertex AI in express mode: one API key from Google Cloud, no project to set up.");
    row.fields = QList<ModelProviderRow::Field>{field("token", "API key", true)};
    row.needsModel = true;
    row.docs = QStringLiteral("https://cloud.google.com/vertex-ai/generative-ai/docs/start/express-mode/overview");
    return row;
}

ModelProviderRow ModelStore::gatewayPreset() {
    ModelProviderRow row;
    row.id = QStringLiteral("openclaw");
    row.name = QStringLiteral("OpenClaw");
    row.kindWords = QStringLiteral("Your own gateway");
    row.state = QStringLiteral("disconnected");
    row.words = QStringLiteral("Your OpenClaw gateway's address and its gateway token. Turn on its chat endpoint first.");
    // Two fields, of which only the token is marked secret; the address carries an example as its
    // placeholder.
    row.fields = QList<ModelProviderRow::Field>{field("baseUrl", "Server address", false, QStringLiteral("http://127.0.0.1:18789")),
                                                field("token", "Gateway token", true)};
    row.needsModel = true;
    row.docs = QStringLiteral("https://docs.openclaw.ai/");
    return row;
}

QList<ModelProviderRow> ModelStore::addPresetProviders(QList<ModelProviderRow> rows) {
    // An empty answer stays empty instead of turning into a list of nothing but presets.
    if (rows.isEmpty()) return rows;
    const auto holds = [&rows](const QString& id) {
        return std::any_of(rows.cbegin(), rows.cend(), [&](const ModelProviderRow& row) { return row.id == id; });
    };
    // Added only when the service sends no row with this id, so its own row with the real state is
    // not doubled.
    if (!holds(QStringLiteral("vertex-express"))) rows.append(vertexPreset());
    if (!holds(QStringLiteral("openclaw"))) rows.append(gatewayPreset());
    return rows;
}

int ModelStore::makerRank(const QString& id) {
    const QString s = id.toLower();
    const std::optional<QString> logo = engineLogoKey(s);
    for (qsizetype i = 0; i < makerOrder.size(); ++i) {
        const QString& t = makerOrder.at(i);
        // A prefix is enough: "openai-api" gets the rank of "openai", 1. The logo is tried in the
        // same pass, so an earlier entry with the same logo wins over a later one whose name fits.
        if (s == t || s.startsWith(t)) return int(i);
        if (logo && engineLogoKey(t) == logo) return int(i);
    }
    // One past the last rank, 16 with the present list, which puts unknown makers at the end.
    return int(makerOrder.size());
}

QList<ModelProviderRow> ModelStore::sortProviders(QList<ModelProviderRow> rows) {
    // Stable, so rows with equal rank and equal name keep the order they came in.
    std::stable_sort(rows.begin(), rows.end(), [](const ModelProviderRow& a, const ModelProviderRow& b) {
        const int rankA = makerRank(a.id);
        const int rankB = makerRank(b.id);
        if (rankA != rankB) return rankA < rankB;
        // Compared by code point, not by language rules: upper case sorts before lower case,
        // "Zeta" before "alpha".
        return a.name.toUcs4() < b.name.toUcs4();
    });
    return rows;
}

#include "moc_ModelStore.cpp"
