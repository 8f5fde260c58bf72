#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Stores/Computers/MachinesModel.h"
#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/MachineRecords.h"
#include "Quorlith/Wire/ModelRecords.h"

#include <QWidget>
#include <functional>
#include <optional>

class ModelStore;
class QAbstractButton;
class QLForm;
class QLPicker;
class QLText;
class QLTextButton;

// Signs a subscription the owner already pays for in on one of the workspace's computers: the owner
// picks the service and the computer, and the service sends that computer a sign-in job. Nothing
// secret is typed here. The add-an-AI sheet shows it as its third step.
//
// The computers are those of a machines model of its own, the same merge and order the Computer
// screen shows (the sessions list, the machine tokens and the machine list), loaded each time the view
// is shown; a failed load keeps what it had and the model marks it stale.
class UseSubscriptionSheet final : public QWidget {
    Q_OBJECT
public:
    struct SubOption {
        QString id;    // sent to the service
        QString name;  // shown
        friend bool operator==(const SubOption&, const SubOption&) = default;
    };

    UseSubscriptionSheet(const API& api, ModelStore& store, std::function<void()> onChanged, QWidget* parent = nullptr);
    ~UseSubscriptionSheet() override;

    // The six subscriptions, then the store's providers and engines not yet listed (by id; providers
    // also by name), without "claude-code" and "openai-compatible" among the providers.
    [[nodiscard]] static QList<SubOption> options(const QList<ModelProviderRow>& providers, const QList<AIEngine>& engines);

    [[nodiscard]] const QString& engineID() const { return engineID_; }
    void setEngineID(const QString& id);
    [[nodiscard]] const QString& machineName() const { return machineName_; }
    void setMachineName(const QString& name);
    [[nodiscard]] const std::optional<QString>& result() const { return result_; }
    [[nodiscard]] bool sending() const { return sending_; }
    [[nodiscard]] bool machinesLoaded() const { return machines_.loaded(); }
    [[nodiscard]] bool machinesStale() const { return machines_.stale(); }
    [[nodiscard]] const QList<KnownMachine>& machines() const { return machines_.machines(); }

    // Loads the computers and, when none is chosen yet, picks the first online one (else the first).
    void prepare();
    void send();

    static inline const QString notReady = QStringLiteral("The server is not ready to start that sign-in yet. Try again in a bit.");

protected:
    void showEvent(QShowEvent* event) override;

private:
    void pickMachine();
    void finish(std::optional<QString> result, bool accepted);
    void setupContent();
    void rebuild();

    API api_;
    ModelStore& store_;
    std::function<void()> onChanged_;
    QString engineID_ = QStringLiteral("claude");
    QString machineName_;
    std::optional<QString> result_;
    bool sending_ = false;
    MachinesModel machines_;
    int loadGeneration_ = 0;
    QLForm* form_;
    QLPicker* service_ = nullptr;
    QLPicker* machine_ = nullptr;
    QLText* noComputer_ = nullptr;
    QWidget* resultSection_ = nullptr;
    QLText* resultText_ = nullptr;
    QAbstractButton* send_ = nullptr;
};
