#pragma once

#include "Quorlith/Design/SymbolName.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/MachineRecords.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class KeyedRows;
class QLabel;
class QLText;
class UiKit;

// The computers of the workspace: which one this chat uses, whether each may take work, and the way to
// the computer page where a new one is connected. The machine list and the chosen computer come from
// the model store through the setters; a pick is reported by `machinePicked` (the store sets its
// selected machine). The "Can take work" switch saves itself; after a save it has the list reloaded
// (`reloadMachines`, which the store that outlives the sheet answers, also when the sheet closed while
// the save ran) and keeps showing the last loaded value until the new list is set.
class ComputersSheet final : public QDialog {
    Q_OBJECT
public:
    ComputersSheet(UiKit& kit, API api, std::function<void()> reloadMachines, QWidget* parent = nullptr);
    ~ComputersSheet() override;

    void setMachines(QList<WorldMachine> machines);
    void setSelectedMachine(std::optional<QString> name);
    void setDefaultMachine(std::optional<QString> name);

    [[nodiscard]] const QList<WorldMachine>& machines() const { return machines_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    // The machine marked as this chat's: the selected one, else the default one.
    [[nodiscard]] std::optional<QString> chatMachine() const;
    [[nodiscard]] int picked() const { return picked_; }

    // Saves whether a computer may take work. Parallel: each change sends its own request.
    QCoro::Task<> setEnabled(QString name, bool enabled);

    // "Computers", or "Computers (n)" from two machines on.
    [[nodiscard]] static QString title(qsizetype count);
    // "Paused", "Working", "On", "Off" or "Off, seen " and how long ago.
    [[nodiscard]] static QString statusLine(const WorldMachine& machine, const QDateTime& now = QDateTime::currentDateTimeUtc());
    // The symbol of a computer from its platform, or from its name when the platform is missing or
    // "unknown": laptopcomputer, pc, server.rack or desktopcomputer.
    [[nodiscard]] static SymbolName machineSymbol(const std::optional<QString>& platform, const std::optional<QString>& name);
    [[nodiscard]] static QString switchPath(const QString& name);

    static inline const QString saveFailed = QStringLiteral("That did not save. Try again.");
    static inline const QString noneConnected = QStringLiteral("No computer is connected yet.");

Q_SIGNALS:
    // The user chose the computer for this chat.
    void machinePicked(const QString& name);
    // "Connect a computer": the sheet has closed; open the computer page.
    void openComputer();

private:
    class MachineRow;
    // Shows the state: a row kept per computer, the lines shown or hidden.
    void refresh();
    void setProblem(std::optional<QString> problem);

    UiKit& kit_;
    API api_;
    std::function<void()> reloadMachines_;
    QList<WorldMachine> machines_;
    std::optional<QString> selected_;
    std::optional<QString> default_;
    std::optional<QString> problem_;
    int picked_ = 0;
    QLText* none_ = nullptr;
    KeyedRows* machineRows_ = nullptr;
    QLabel* problemLine_ = nullptr;
    QLabel* titleLine_ = nullptr;
};
