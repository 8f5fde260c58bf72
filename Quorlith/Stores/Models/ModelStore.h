#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/EngineSelection.h"
#include "Quorlith/Wire/MachineRecords.h"
#include "Quorlith/Wire/ModelRecords.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class ModelCatalogStore;
class Notices;
class Preferences;

// What the application knows about the workspace's AIs: the providers and their state, the routes and
// the default model for chat jobs, the engines that can answer a chat, the home base's engine routes,
// the computers, and the engine and model picked for the chat (kept in "quorlith.ask.engine.v1" and
// reconciled with the pick the service remembers after every engines answer).
//
// Concurrency: every `refresh` makes its own reads, applied in a fixed order; where refreshes overlap,
// an older refresh's answer that lands after a newer one's for the same field is dropped. Pick posts and default saves are serialised, latest wins: while
// one is under way, only the newest waiting pick is sent after it. Every pick carries the client's time.
// The account-changed notice forgets the pick and removes its preference.
class ModelStore final : public QObject {
    Q_OBJECT
public:
    struct Needs {
        API api;
        Preferences& preferences;
        ModelCatalogStore* catalogStore = nullptr;  // its chat pick is cleared by a pick by hand
        Notices* notices = nullptr;                 // account changes
        std::function<QDateTime()> now;             // UTC; the system clock when empty
    };

    // A recognised "use <model>" request.
    struct Match {
        EngineChoice engine;
        QString model;
        bool onlySwitch = false;  // the message held nothing but the request
        friend bool operator==(const Match&, const Match&) = default;
    };

    explicit ModelStore(Needs needs, QObject* parent = nullptr);
    ~ModelStore() override;

    // --- State -----------------------------------------------------------------------------------
    [[nodiscard]] const QList<ModelProviderRow>& providers() const { return providers_; }
    [[nodiscard]] const std::optional<ModelsView::Pick>& current() const { return current_; }
    [[nodiscard]] const QList<ModelsView::Route>& routes() const { return routes_; }
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] bool isHouse() const { return isHouse_; }
    [[nodiscard]] const QList<AIEngine>& engines() const { return engines_; }
    [[nodiscard]] const std::optional<EnginesCatalog>& catalog() const { return catalog_; }
    [[nodiscard]] const std::optional<EngineSelection>& selection() const { return selection_; }
    [[nodiscard]] const std::optional<QString>& saveNote() const { return saveNote_; }
    [[nodiscard]] const std::optional<QString>& selectedMachine() const { return selectedMachine_; }
    [[nodiscard]] const QList<WorldMachine>& worldMachines() const { return worldMachines_; }
    [[nodiscard]] const std::optional<QString>& defaultMachine() const { return defaultMachine_; }

    // --- Loading -----------------------------------------------------------------------------------
    // Providers and models in parallel, then engines, home base and machines in turn; `loaded` at the end.
    QCoro::Task<> refresh();
    // A refresh nobody waits for (a screen's reload): it outlives its caller and reports only through
    // the store's own signals; `then` runs after it, while the store still lives.
    void refreshLater(std::function<void()> then = {});

    // --- Readiness -------------------------------------------------------------------------------
    [[nodiscard]] bool hasConnectedAI() const;
    // The engine picked by hand when it cannot run now.
    [[nodiscard]] std::optional<EngineChoice> blockedPickedEngine() const;
    [[nodiscard]] std::optional<EngineChoice> engine(const QString& id) const;
    [[nodiscard]] QList<EngineChoice> readyEngines() const;

    // --- The pick ----------------------------------------------------------------------------------
    // A pick by hand: clears the catalog's chat pick, stores the selection, tells the service and, for
    // an engine on a key, saves its route and model as the workspace default for chats.
    void choose(const EngineChoice& engine, const std::optional<QString>& model);
    [[nodiscard]] std::optional<EngineChoice> selectedEngine() const;
    [[nodiscard]] std::optional<EngineModel> selectedModelInfo() const;
    [[nodiscard]] std::optional<QString> handPickedEngineID() const;
    [[nodiscard]] std::optional<QString> handPickedModel() const;
    [[nodiscard]] std::optional<WorldMachine> currentMachine() const;
    [[nodiscard]] QString machineName() const;
    [[nodiscard]] QString routeID(const QString& provider) const;
    // Assigns the selection and writes (or removes) its preference, changed or not.
    void setSelection(std::optional<EngineSelection> selection);
    void setSelectedMachine(std::optional<QString> machine);
    // A pick or a default is being sent to the service.
    [[nodiscard]] bool sending() const { return postingPick_ || savingDefault_; }
    void clearSaveNote();

    // --- Phrases and names -------------------------------------------------------------------------
    [[nodiscard]] std::optional<Match> matchModelSwitch(const QString& message) const;
    [[nodiscard]] static QStringList modelIDs(const QString& provider, const std::optional<QStringList>& models);
    [[nodiscard]] QString modelName(const QString& provider, const QString& model) const;
    [[nodiscard]] static QString cleanModelName(const QString& name);
    [[nodiscard]] QString currentModelLabel() const;
    // The lower-cased, "claude "-less, separator-free form names and queries are compared in.
    [[nodiscard]] static QString matchingForm(const QString& text);

    // --- Reconciliation (after every engines answer) -------------------------------------------------
    void applyCatalog(const EnginesCatalog& catalog);
    [[nodiscard]] static std::optional<EngineSelection> serverPick(const std::optional<SavedEnginePick>& picked,
                                                                   const std::optional<EngineSelection>& selection,
                                                                   const QList<EngineChoice>& engines);
    [[nodiscard]] static bool canRunNow(const EngineChoice& engine, const QDateTime& now);
    [[nodiscard]] static std::optional<EngineChoice> fallbackEngine(const QList<EngineChoice>& engines, const QDateTime& now);

    // --- Provider list ---------------------------------------------------------------------------
    [[nodiscard]] static QList<ModelProviderRow> addPresetProviders(QList<ModelProviderRow> rows);
    [[nodiscard]] static QList<ModelProviderRow> sortProviders(QList<ModelProviderRow> rows);
    [[nodiscard]] static int makerRank(const QString& id);
    [[nodiscard]] static ModelProviderRow vertexPreset();
    [[nodiscard]] static ModelProviderRow gatewayPreset();

    static inline const QString preferenceKey = QStringLiteral("quorlith.ask.engine.v1");
    static inline const QString readError = QStringLiteral("Could not read the models. Only the owner picks them.");

Q_SIGNALS:
    void changed();
    // Emitted once at the end of each refresh.
    void refreshed();

private:
    [[nodiscard]] QDateTime now() const;
    // The fields a refresh writes, each with the serial of the newest refresh that wrote it.
    enum class Loaded { providers, models, house, catalog, homeEngines, machines, error, count };
    // True (and recorded) when no later refresh has written the field yet.
    [[nodiscard]] bool newest(Loaded field, quint64 serial);
    void applyProviders(const ModelProvidersView& answer, quint64 serial);
    void applyModels(const ModelsView& answer, quint64 serial);
    void applyEngines(const EnginesCatalog& answer, quint64 serial);
    void applyMachines(const WorldMachines& answer);
    void forgetAccount();
    // The engines' own names of models: the first engine whose first entry of an id has a name
    // settles it (an empty name settles nothing).
    using EngineModelNames = QHash<QString, QString>;
    [[nodiscard]] EngineModelNames engineModelNames() const;
    [[nodiscard]] QString modelName(const EngineModelNames& names, const QString& provider, const QString& model) const;
    void sendPick(SavedEnginePick pick);
    void sendDefault(QString route, std::optional<QString> model);
    static QCoro::Task<> runRefresh(QPointer<ModelStore> self, quint64 serial, API api);
    static QCoro::Task<> runPickPosts(QPointer<ModelStore> self, API api);
    static QCoro::Task<> runDefaultSaves(QPointer<ModelStore> self, API api);
    template <class T>
    void assign(T& field, T value);

    API api_;
    Preferences& preferences_;
    QPointer<ModelCatalogStore> catalogStore_;
    std::function<QDateTime()> now_;

    QList<ModelProviderRow> providers_;
    std::optional<ModelsView::Pick> current_;
    QList<ModelsView::Route> routes_;
    bool loaded_ = false;
    std::optional<QString> error_;
    bool isHouse_ = false;
    QList<AIEngine> engines_;
    std::optional<EnginesCatalog> catalog_;
    std::optional<EngineSelection> selection_;
    std::optional<QString> saveNote_;
    std::optional<QString> selectedMachine_;
    QList<WorldMachine> worldMachines_;
    std::optional<QString> defaultMachine_;

    quint64 refreshSerial_ = 0;  // of the latest refresh started
    std::array<quint64, std::size_t(Loaded::count)> appliedSerial_{};
    int generation_ = 0;  // bumped by an account change: answers of older refreshes are dropped
    std::optional<SavedEnginePick> pendingPick_;
    bool postingPick_ = false;
    struct DefaultSave {
        QString route;
        std::optional<QString> model;
    };
    std::optional<DefaultSave> pendingDefault_;
    bool savingDefault_ = false;
};
