#include "Quorlith/ChatScreen/ComposerPlusMenu.h"

#include "Quorlith/Chat/ChatModes.h"

ComposerPlusMenu::ComposerPlusMenu(ChatModes& modes, QWidget* parent) : QMenu(parent), modes_(modes) {}
void ComposerPlusMenu::setChatKey(QString chatKey) { chatKey_ = std::move(chatKey); }
void ComposerPlusMenu::setModels(Models models) { models_ = std::move(models); }
void ComposerPlusMenu::rebuild() {}
QString ComposerPlusMenu::secondLine(const QAction*) { return {}; }
QString ComposerPlusMenu::machineName(const Models&) { return QStringLiteral("Computer"); }
std::optional<WorldMachine> ComposerPlusMenu::currentMachine(const Models&) { return std::nullopt; }
QList<QuickPick> ComposerPlusMenu::shownQuickPicks(const EngineChoice&) { return {}; }
SymbolName ComposerPlusMenu::quickPickSymbol(const QString&) { return "scope"; }
SymbolName ComposerPlusMenu::modeSymbol(PermissionMode) { return "hand.raised"; }
QString ComposerPlusMenu::currentEffort(const ChatModes&, const std::optional<EngineModel>&) { return {}; }
std::optional<QString> ComposerPlusMenu::currentPick(const ChatModes&, const std::optional<EngineChoice>&) { return std::nullopt; }
void ComposerPlusMenu::showEvent(QShowEvent* event) { QMenu::showEvent(event); }
QAction* ComposerPlusMenu::addEntry(QMenu* menu, const QString& title, const QString&, SymbolName) { return menu->addAction(title); }
