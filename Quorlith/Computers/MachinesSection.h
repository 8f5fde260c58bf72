#pragma once

#include "Quorlith/Stores/Computers/MachinesModel.h"

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class KeyedRows;

// The "Computers" section of a form: one row per computer of a machines model, with its platform
// icon, name, "Default" mark and status line; a computer whose install line ran out gets a "Get a new
// line" row under it. Before the first load, three placeholder rows; after it, an empty text when
// there is no computer. The footer says where work goes, or that the last refresh failed.
//
//   [icon]  Office PC  Default
//           ● Online
namespace MachinesSection {

struct Actions {
    std::function<void(const QString& name)> open;  // the computer's page
    std::function<void()> newWindowsLine;           // the connect-a-Windows-PC sheet
};

[[nodiscard]] QString header();
[[nodiscard]] QList<QWidget*> rows(const MachinesModel& model, std::optional<bool> hasOwnAI, const Actions& actions);
// Nothing when there is no default computer and the model is not stale.
[[nodiscard]] std::optional<QString> footer(const MachinesModel& model);
[[nodiscard]] std::optional<QString> footer(const QList<KnownMachine>& machines, bool stale);
// The colour a status's line is drawn in: accent while working, green online, orange online without
// the owner's AI, else the secondary text colour.
[[nodiscard]] QColor statusColor(const MachineStatus& status);
// One computer's row label.
[[nodiscard]] QWidget* rowLabel(const KnownMachine& machine, const MachineStatus& status, QWidget* parent = nullptr);

// The rows of `rows`, kept by computer: `set` again updates the rows of the computers that stay, so the
// row with the keyboard keeps it through a reload.
class MachineRows final : public QWidget {
public:
    explicit MachineRows(Actions actions, QWidget* parent = nullptr);
    void set(const MachinesModel& model, std::optional<bool> hasOwnAI);
    [[nodiscard]] KeyedRows* rows() const { return rows_; }

private:
    Actions actions_;
    KeyedRows* rows_;
};

inline const QString emptyText = QStringLiteral("No computer connected. Connect a Mac, a Windows PC, or your own server.");
inline const QString staleText = QStringLiteral("Could not refresh. Press F5 to try again.");

}
