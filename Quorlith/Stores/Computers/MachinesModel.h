#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Wire/MachineRecords.h"

#include <QObject>
#include <optional>
#include <qcoro/qcorotask.h>

// The workspace's computers, merged by name from three lists read at once: the sessions list, the
// machine tokens and install codes, and the machine list. Each screen that shows computers makes its own.
// A failed read only leaves its list out of the merge; when all three fail after an earlier load, the
// old rows stay and `stale` says so. Loads may overlap: the latest asked decides (an earlier load
// ending after a later one changes nothing).
class MachinesModel final : public QObject {
    Q_OBJECT
public:
    explicit MachinesModel(API api, QObject* parent = nullptr);

    [[nodiscard]] const QList<KnownMachine>& machines() const { return machines_; }
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] bool tokensReadable() const { return tokensReadable_; }
    [[nodiscard]] bool stale() const { return stale_; }
    [[nodiscard]] std::optional<KnownMachine> machine(const QString& name) const;

    // Reads the three lists and rebuilds the rows. `homeBase` names the workspace's home base when
    // the caller knows it (its row is made if no list names it); `homeBaseOnline` gives that row an
    // online state when no sessions row does. Never throws.
    QCoro::Task<> load(std::optional<QString> homeBase = std::nullopt, std::optional<bool> homeBaseOnline = std::nullopt);

    // The merge itself, for the lists that arrived.
    [[nodiscard]] static QList<KnownMachine> merge(const std::optional<SessionsMachines>& sessions,
                                                   const std::optional<MachineTokens>& tokens,
                                                   const std::optional<WorldMachines>& world,
                                                   const std::optional<QString>& homeBase, std::optional<bool> homeBaseOnline);

    static constexpr double timeoutSeconds = 20;

Q_SIGNALS:
    // Some field changed (a reload with the same result says nothing).
    void changed();

private:
    API api_;
    QList<KnownMachine> machines_;
    bool loaded_ = false;
    bool tokensReadable_ = true;
    bool stale_ = false;
    ReadOrder reads_;
};
