/*
 * Builds the popup behind the composer's plus as a list of actions made from two inputs: the chat
 * modes, held by reference, and a copy of the model state. The setters and the signal that the
 * menu is about to open all lead to one rebuild, which throws the old entries away and adds new
 * ones. Choices of quick pick and effort are written straight to the chat modes; the other plain
 * entries only emit a signal. Small static helpers work out what is current, so the text, the
 * symbol and the tick of an entry come from the same rules.
 */
#include "Quorlith/ChatScreen/ComposerPlusMenu.h"

#include "Quorlith/ChatScreen/Composer.h"
#include "Quorlith/ChatScreen/ComputersSheet.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Stores/Chat/ChatModes.h"

#include <QActionGroup>
#include <QPointer>

namespace {

// Dynamic property names shared by the code that fills an entry and by secondLine() and symbol(),
// which read it back. An action without them, such as an effort row, reads as an empty string.
const char* secondLineProperty = "ql.secondLine";
const char* symbolProperty = "ql.symbol";

// Rendered for the widget's pixel ratio, so the symbol stays sharp on a scaled screen; without a
// widget the ratio is 1.0.
QIcon symbolIcon(SymbolName name, const QWidget* widget) {
    return QIcon(Glyphs::pixmap(name, 16, Color::primary(), widget ? widget->devicePixelRatioF() : 1.0));
}

}

ComposerPlusMenu::ComposerPlusMenu(ChatModes& modes, QWidget* parent) : QMenu(parent), modes_(modes) {
    setObjectName(QStringLiteral("composer.plus.menu"));
    // Drawn afresh each time it opens, from the stores as they are then.
    connect(this, &QMenu::aboutToShow, this, &ComposerPlusMenu::rebuild);
    // Gives the menu its entries before it is first opened, from the default chat key and empty
    // models.
    rebuild();
}

void ComposerPlusMenu::setChatKey(QString chatKey) {
    chatKey_ = std::move(chatKey);
    rebuild();
}

void ComposerPlusMenu::setModels(Models models) {
    models_ = std::move(models);
    rebuild();
}

QString ComposerPlusMenu::secondLine(const QAction* action) {
    return action ? action->property(secondLineProperty).toString() : QString();
}

QString ComposerPlusMenu::symbol(const QAction* action) {
    return action ? action->property(symbolProperty).toString() : QString();
}

QString ComposerPlusMenu::machineName(const Models& models) {
    if (models.selectedMachine) return *models.selectedMachine;
    if (models.defaultMachine) return *models.defaultMachine;
    return QStringLiteral("Computer");
}

// A selected name that is not in the list gives nothing; the default machine is not tried in its
// place. machineName() still shows that name, so the entry can carry a name next to the general
// symbol.
std::optional<WorldMachine> ComposerPlusMenu::currentMachine(const Models& models) {
    const std::optional<QString> name = models.selectedMachine ? models.selectedMachine : models.defaultMachine;
    if (!name) return std::nullopt;
    for (const WorldMachine& machine : models.machines)
        if (machine.name == *name) return machine;
    return std::nullopt;
}

// A missing list counts as empty, and one shorter than three is returned whole.
QList<QuickPick> ComposerPlusMenu::shownQuickPicks(const EngineChoice& engine) {
    return engine.quickPicks.value_or(QList<QuickPick>()).mid(0, 3);
}

// Matches the exact, case-sensitive pick; any other text gets "scope".
SymbolName ComposerPlusMenu::quickPickSymbol(const QString& pick) {
    if (pick == QLatin1String("scout")) return "hare";
    if (pick == QLatin1String("deep op")) return "brain";
    return "scope";
}

SymbolName ComposerPlusMenu::modeSymbol(PermissionMode mode) {
    switch (mode) {
    case PermissionMode::ask: return "hand.raised";
    case PermissionMode::autoMode: return "scope";
    case PermissionMode::plan: return "binoculars";
    case PermissionMode::bypass: return "bolt.shield";
    }
    // Reached by a value that no case above names.
    return "scope";
}

// A stored effort wins even when the model's list does not hold it. The entry then shows its label
// while no row in the submenu is ticked.
QString ComposerPlusMenu::currentEffort(const ChatModes& modes, const std::optional<EngineModel>& model) {
    if (!model) return {};
    if (const auto stored = modes.efforts().constFind(model->id); stored != modes.efforts().constEnd()) return *stored;
    if (model->defaultEffort) return *model->defaultEffort;
    const QStringList efforts = model->efforts.value_or(QStringList());
    return efforts.isEmpty() ? QString() : efforts.first();
}

// The stored pick is not checked against the shown ones: if it is the engine's fourth, the entry
// names it but none of the three rows is ticked.
std::optional<QString> ComposerPlusMenu::currentPick(const ChatModes& modes, const std::optional<EngineChoice>& engine) {
    if (!engine) return std::nullopt;
    if (const auto stored = modes.picks().constFind(engine->id); stored != modes.picks().constEnd()) return *stored;
    return std::nullopt;
}

// Used for the plain entries and the quick-pick rows. The object name is the title alone, so an
// entry can be found without its tab and second line: the text "Model\tX" has the name "Model".
QAction* ComposerPlusMenu::addEntry(QMenu* menu, const QString& title, const QString& second, SymbolName symbol) {
    // The second line goes to the menu's right-hand column (the text after a tab).
    QAction* action = menu->addAction(symbolIcon(symbol, this), second.isEmpty() ? title : title + QLatin1Char('\t') + second);
    action->setProperty(secondLineProperty, second);
    action->setProperty(symbolProperty, symbol.toString());
    action->setObjectName(title);
    return action;
}

// Order matters here: clear() removes the actions but does not delete the submenus, so those are
// looked up as direct children before new ones are made. Looking them up later would drop the new
// ones too. deleteLater() leaves a submenu alive until control is back in the event loop, in case
// one of its own actions led to this call.
void ComposerPlusMenu::rebuild() {
    clear();
    // Submenus of an earlier build belong to this menu; drop them with it.
    for (QMenu* old : findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();

    connect(addEntry(this, QStringLiteral("Photos"), {}, "photo"), &QAction::triggered, this, &ComposerPlusMenu::photosRequested);
    connect(addEntry(this, QStringLiteral("Files"), {}, "doc"), &QAction::triggered, this, &ComposerPlusMenu::filesRequested);
    addSeparator();

    connect(addEntry(this, QStringLiteral("Model"), models_.modelLabel, "cpu"), &QAction::triggered, this,
            &ComposerPlusMenu::modelsRequested);
    // No match falls to machineSymbol() with neither platform nor name, which ends at
    // "desktopcomputer".
    const std::optional<WorldMachine> machine = currentMachine(models_);
    const SymbolName machineGlyph = machine ? ComputersSheet::machineSymbol(machine->platform, machine->name)
                                            : ComputersSheet::machineSymbol(std::nullopt, std::nullopt);
    connect(addEntry(this, QStringLiteral("Computer"), machineName(models_), machineGlyph), &QAction::triggered, this,
            &ComposerPlusMenu::computersRequested);

    // Permissions: the composer's own mode picker, locked modes and all.
    const PermissionMode mode = modes_.currentMode(chatKey_);
    auto* permissions = new QMenu(QStringLiteral("Permissions"), this);
    permissions->setObjectName(QStringLiteral("composer.plus.permissions"));
    Composer::addPermissionRows(*permissions, modes_, chatKey_);
    // The entry is the submenu's own action, not one made by addEntry(), so text, symbol,
    // properties and name are set by hand. The think and effort entries below do the same; without
    // the properties secondLine() and symbol() would return nothing for them.
    QAction* permissionsEntry = permissions->menuAction();
    permissionsEntry->setIcon(symbolIcon(modeSymbol(mode), this));
    permissionsEntry->setProperty(symbolProperty, modeSymbol(mode).toString());
    permissionsEntry->setText(QStringLiteral("Permissions\t") + modes_.chip(mode));
    permissionsEntry->setProperty(secondLineProperty, modes_.chip(mode));
    permissionsEntry->setObjectName(QStringLiteral("Permissions"));
    addAction(permissionsEntry);

    // How hard should I think: the engine's quick picks, at most three.
    const std::optional<EngineChoice>& engine = models_.engine;
    // A missing engine, a missing list and an empty list all lead to the disabled entry.
    if (engine && !engine->quickPicks.value_or(QList<QuickPick>()).isEmpty()) {
        const std::optional<QString> pick = currentPick(modes_, engine);
        auto* picks = new QMenu(thinkTitle, this);
        picks->setObjectName(QStringLiteral("composer.plus.think"));
        // The group is exclusive by default, so ticking one row clears the others.
        auto* group = new QActionGroup(picks);
        for (const QuickPick& quick : shownQuickPicks(*engine)) {
            // The using line comes first, then the description; with neither, the row has its
            // title only.
            const QString second = quick.usingLine.value_or(quick.description.value_or(QString()));
            QAction* action = addEntry(picks, quick.pick, second, quickPickSymbol(quick.pick));
            action->setCheckable(true);
            // With no stored pick the optional is empty and equals no row, so none is ticked and
            // the entry reads "Pick for me".
            action->setChecked(pick == quick.pick);
            group->addAction(action);
            // Copied for the handler: the loop's list is gone once the loop ends, and models_ may
            // be replaced while the action still exists.
            const QString engineId = engine->id;
            const QString chosen = quick.pick;
            connect(action, &QAction::triggered, this, [this, engineId, chosen] {
                // An empty pick is stored as no pick.
                modes_.setPick(chosen.isEmpty() ? std::nullopt : std::optional(chosen), engineId);
            });
        }
        QAction* entry = picks->menuAction();
        const QString second = pick.value_or(QStringLiteral("Pick for me"));
        entry->setIcon(symbolIcon("dial.medium", this));
        entry->setProperty(symbolProperty, QStringLiteral("dial.medium"));
        entry->setText(thinkTitle + QLatin1Char('\t') + second);
        entry->setProperty(secondLineProperty, second);
        entry->setObjectName(thinkTitle);
        addAction(entry);
    } else {
        // Shown but disabled, so the entries keep their order whatever the engine offers.
        addEntry(this, thinkTitle, notOffered, "dial.medium")->setEnabled(false);
    }

    // Effort: remembered per model.
    const std::optional<EngineModel>& model = models_.model;
    if (model && !model->efforts.value_or(QStringList()).isEmpty()) {
        const QString effort = currentEffort(modes_, model);
        auto* efforts = new QMenu(QStringLiteral("Effort"), this);
        efforts->setObjectName(QStringLiteral("composer.plus.effort"));
        auto* group = new QActionGroup(efforts);
        // The dereference relies on the check above, where a missing list reads as empty and goes
        // to the else branch.
        for (const QString& option : *model->efforts) {
            QAction* action = efforts->addAction(ChatModes::effortLabel(option));
            // The raw effort value is the name, while the text is its label.
            action->setObjectName(option);
            action->setCheckable(true);
            action->setChecked(option == effort);
            group->addAction(action);
            const QString modelId = model->id;
            // Remembered under the model's id, so another model keeps its own effort.
            connect(action, &QAction::triggered, this, [this, modelId, option] { modes_.setEffort(option, modelId); });
        }
        QAction* entry = efforts->menuAction();
        const QString second = ChatModes::effortLabel(effort);
        entry->setIcon(symbolIcon("gauge.with.dots.needle.50percent", this));
        entry->setProperty(symbolProperty, QStringLiteral("gauge.with.dots.needle.50percent"));
        entry->setText(QStringLiteral("Effort\t") + second);
        entry->setProperty(secondLineProperty, second);
        entry->setObjectName(QStringLiteral("Effort"));
        addAction(entry);
    } else {
        addEntry(this, QStringLiteral("Effort"), notOffered, "gauge.with.dots.needle.50percent")->setEnabled(false);
    }
    addSeparator();

    connect(addEntry(this, QStringLiteral("Computer use"), {}, "desktopcomputer"), &QAction::triggered, this,
            &ComposerPlusMenu::computerUseRequested);
    // The action's signal carries no text, so the handler adds the template.
    connect(addEntry(this, QStringLiteral("Automation"), {}, "repeat"), &QAction::triggered, this,
            [this] { Q_EMIT automationRequested(automationTemplate); });
}

#include "moc_ComposerPlusMenu.cpp"
