/*
 * Keeps the model selection, the chosen machine and a save note, and answers questions about
 * engines and models with fixed results. Lookups come back as nullopt or an empty list, and
 * several text and list helpers hand their argument back unchanged. The setters write one field
 * each, and none of the lookups here reads those fields, so setSelection doesn't change what
 * selectedEngine returns.
 */
#include "Quorlith/Models/ModelStore.h"

#include "Quorlith/Models/ModelCatalogStore.h"

ModelStore::ModelStore(Needs needs, QObject* parent)
    : QObject(parent), api_(std::move(needs.api)), preferences_(needs.preferences), catalogStore_(needs.catalogStore),
      now_(std::move(needs.now)) {}

ModelStore::~ModelStore() = default;

// With no clock supplied in Needs this falls back to the current time in UTC. A supplied clock's
// value is returned as it is, in whatever time zone it carries.
QDateTime ModelStore::now() const { return now_ ? now_() : QDateTime::currentDateTimeUtc(); }
// The co_return is what makes this a coroutine; the task finishes without suspending, so awaiting
// it costs no trip to the event loop.
QCoro::Task<> ModelStore::refresh() { co_return; }
bool ModelStore::hasConnectedAI() const { return false; }
std::optional<EngineChoice> ModelStore::blockedPickedEngine() const { return std::nullopt; }
std::optional<EngineChoice> ModelStore::engine(const QString&) const { return std::nullopt; }
QList<EngineChoice> ModelStore::readyEngines() const { return {}; }
void ModelStore::choose(const EngineChoice&, const std::optional<QString>&) {}
std::optional<EngineChoice> ModelStore::selectedEngine() const { return std::nullopt; }
std::optional<EngineModel> ModelStore::selectedModelInfo() const { return std::nullopt; }
std::optional<QString> ModelStore::handPickedEngineID() const { return std::nullopt; }
std::optional<QString> ModelStore::handPickedModel() const { return std::nullopt; }
std::optional<WorldMachine> ModelStore::currentMachine() const { return std::nullopt; }
QString ModelStore::machineName() const { return QStringLiteral("Computer"); }
// Plain suffixing with no check: "acme" gives "acme-workspace", and an id that already has the
// suffix gets it twice.
QString ModelStore::routeID(const QString& provider) const { return provider + QStringLiteral("-workspace"); }
// Replaces the whole selection; nullopt clears it.
void ModelStore::setSelection(std::optional<EngineSelection> selection) { selection_ = std::move(selection); }
void ModelStore::setSelectedMachine(std::optional<QString> machine) { selectedMachine_ = std::move(machine); }
void ModelStore::clearSaveNote() { saveNote_.reset(); }
std::optional<ModelStore::Match> ModelStore::matchModelSwitch(const QString&) const { return std::nullopt; }
QStringList ModelStore::modelIDs(const QString&, const std::optional<QStringList>&) { return {}; }
QString ModelStore::modelName(const QString&, const QString& model) const { return model; }
QString ModelStore::cleanModelName(const QString& name) { return name; }
QString ModelStore::currentModelLabel() const { return QStringLiteral("Model"); }
QString ModelStore::matchingForm(const QString& text) { return text; }
void ModelStore::applyCatalog(const EnginesCatalog&) {}
std::optional<EngineSelection> ModelStore::serverPick(const std::optional<SavedEnginePick>&,
                                                      const std::optional<EngineSelection>&, const QList<EngineChoice>&) {
    return std::nullopt;
}
bool ModelStore::canRunNow(const EngineChoice&, const QDateTime&) { return false; }
std::optional<EngineChoice> ModelStore::fallbackEngine(const QList<EngineChoice>&, const QDateTime&) { return std::nullopt; }
// Order and duplicates are kept, and returning the by-value parameter moves the list instead of
// copying it.
QList<ModelProviderRow> ModelStore::addPresetProviders(QList<ModelProviderRow> rows) { return rows; }
QList<ModelProviderRow> ModelStore::sortProviders(QList<ModelProviderRow> rows) { return rows; }
int ModelStore::makerRank(const QString&) { return 16; }
ModelProviderRow ModelStore::vertexPreset() { return {}; }
ModelProviderRow ModelStore::gatewayPreset() { return {}; }
