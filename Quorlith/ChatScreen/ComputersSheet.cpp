#include "Quorlith/ChatScreen/ComputersSheet.h"

#include <QLabel>
#include <QVBoxLayout>

ComputersSheet::ComputersSheet(UiKit& kit, API api, QWidget* parent) : QDialog(parent), kit_(kit), api_(std::move(api)) {}
ComputersSheet::~ComputersSheet() = default;
void ComputersSheet::setMachines(QList<WorldMachine> machines) { machines_ = std::move(machines); }
void ComputersSheet::setSelectedMachine(std::optional<QString> name) { selected_ = std::move(name); }
void ComputersSheet::setDefaultMachine(std::optional<QString> name) { default_ = std::move(name); }
std::optional<QString> ComputersSheet::chatMachine() const { return selected_ ? selected_ : default_; }
QCoro::Task<> ComputersSheet::setEnabled(QString, bool) { co_return; }
QString ComputersSheet::title(qsizetype count) {
    return count < 2 ? QStringLiteral("Computers") : QStringLiteral("Computers (%1)").arg(count);
}
QString ComputersSheet::statusLine(const WorldMachine&, const QDateTime&) { return {}; }
SymbolName ComputersSheet::machineSymbol(const std::optional<QString>&, const std::optional<QString>&) {
    return "desktopcomputer";
}
QString ComputersSheet::switchPath(const QString& name) {
    return QStringLiteral("/api/world/machines/") + API::encodePathSegment(name);
}
void ComputersSheet::rebuild() {}
void ComputersSheet::setProblem(std::optional<QString> problem) { problem_ = std::move(problem); }
QWidget* ComputersSheet::makeRow(const WorldMachine&) { return nullptr; }
