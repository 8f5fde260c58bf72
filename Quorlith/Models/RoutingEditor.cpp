#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Models/RoutingEditor.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Views/MainBotLoading.h"
#include "Quorlith/Wire/EngineTexts.h"

#include <QCloseEvent>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using RoutingEdits::Scope;

namespace {

const QString routingPath = QStringLiteral("/api/world/models/routing");
const QString loadFallback = QStringLiteral("Routing did not load. Press F5 to try again.");
const QString saveFallback = QStringLiteral("That did not save. Nothing changed.");

QString failureText(const std::exception_ptr& failure, const QString& fallback) {
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& known) {
        const QString text = known.text();
        return text.isEmpty() ? fallback : text;
    } catch (...) {
        return fallback;
    }
}

QString scopeName(Scope scope) { return scope == Scope::kind ? QStringLiteral("kind") : QStringLiteral("bot"); }

// One pick of a menu: the id it writes and the words it shows.
struct RoutingPick {
    QString id;
    QString label;
};

QList<RoutingPick> targetPicks(const QList<RoutingEdits::Choice>& choices) {
    QList<RoutingPick> picks;
    picks.reserve(choices.size());
    // A choice that is not ready can still be picked; "Not ready" stands beside its label.
    for (const RoutingEdits::Choice& choice : choices)
        picks.append({choice.id, choice.ready ? choice.label : choice.label + QStringLiteral("\tNot ready")});
    return picks;
}

// Brings a menu's picks (its actions that carry an id) to `picks`, in their order, kept by id, so a
// menu that shows keeps its place. Actions without an id stay first.
void syncMenuPicks(QMenu* menu, const QList<RoutingPick>& picks, const std::function<void(const QString&)>& pick) {
    QHash<QString, QAction*> had;
    QList<QAction*> kept;
    for (QAction* action : menu->actions()) {
        if (!action->data().isValid()) continue;
        had.insert(action->data().toString(), action);
        kept.append(action);
    }
    QList<QAction*> next;
    for (const RoutingPick& entry : picks) {
        QAction* action = had.take(entry.id);
        if (!action) {
            if (std::any_of(next.cbegin(), next.cend(), [&](const QAction* a) { return a->data().toString() == entry.id; })) continue;
            action = new QAction(menu);
            action->setData(entry.id);
            QObject::connect(action, &QAction::triggered, menu, [pick, id = entry.id] { pick(id); });
        }
        action->setText(entry.label);
        next.append(action);
    }
    // Deleted later: the action that went may be the one being triggered.
    for (QAction* gone : std::as_const(had)) {
        menu->removeAction(gone);
        kept.removeOne(gone);
        gone->deleteLater();
    }
    // Compared by hand: Qt's comparison of two empty lists hands memcmp a null pointer.
    if (std::equal(kept.cbegin(), kept.cend(), next.cbegin(), next.cend())) return;
    for (QAction* action : std::as_const(next)) {
        menu->removeAction(action);
        menu->addAction(action);
    }
}

QLMenuButton* routingMenuButton(QWidget* parent, const QFont& font) {
    auto* button = new QLMenuButton(parent);
    button->setFont(font);
    button->setAutoRaise(true);
    // The chevron after the words says the button opens a list.
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setLayoutDirection(Qt::RightToLeft);
    // Drawn again in the secondary colour of the appearance in force, also after a switch.
    const auto chevron = [button] {
        button->setIcon(QIcon(Glyphs::pixmap(SymbolName("chevron.down"), 10, Color::secondary(), button->devicePixelRatioF())));
    };
    chevron();
    new AppearanceWatch(button, chevron);
    auto* menu = new QMenu(button);
    menu->setLayoutDirection(Qt::LeftToRight);
    button->setPopup(menu);
    return button;
}

// A row of a form section padded as the form pads its own rows: 6 above and below, at least 56 high,
// the content centred on the height, across the width when it wants the width.
class RoutingFormRow final : public QWidget {
public:
    explicit RoutingFormRow(QWidget* content) : content_(content) {
        setObjectName(QStringLiteral("formRow"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(0);
        setMinimumHeight(44 + 12);
        const bool wide = content->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
        layout->addWidget(content, 1, wide ? Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    }
    [[nodiscard]] QWidget* content() const { return content_; }

private:
    QWidget* content_;
};

// A keyed column stands in its section in place of the section's rows: its rows bring the form's
// padding themselves, so the slot the form made around the column adds none.
KeyedRows* inSectionSlot(KeyedRows* rows) {
    if (QWidget* slot = rows->parentWidget(); slot && slot->layout()) {
        slot->layout()->setContentsMargins(0, 0, 0, 0);
        slot->setMinimumHeight(0);
    }
    return rows;
}

KeyedRows* dividedColumn() {
    auto* rows = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 0});
    rows->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return rows;
}

// One backup of a rule: its number, the AI, and the buttons that move it up and take it out. Kept by
// the backup's engine, so the keyboard follows a backup that moves.
class RoutingBackupLine final : public QWidget {
public:
    RoutingBackupLine(RoutingEditor* editor, Scope scope, const QString& key) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);  // as the rule's own lines
        // Digits of one width, so the numbers line up.
        number_ = new QLText(QString(), QLFont::monospacedDigits(QLFont::footnote()), QLText::Tone::secondary, 1);
        number_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(number_);
        label_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::primary, 1);
        label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(label_, 1);
        up_ = new QLIconButton("arrow.up", QStringLiteral("Move up"), QLIconSize::small, false, QLButtonPhase::idle(), std::nullopt,
                               [this, editor, scope, key] { editor->moveUp(scope, key, index_); });
        up_->setToolTip(QStringLiteral("Move up"));
        row->addWidget(up_);
        remove_ = new QLIconButton("minus.circle", QStringLiteral("Remove"), QLIconSize::small, false, QLButtonPhase::idle(),
                                   std::nullopt, [this, editor, scope, key] { editor->removeBackup(scope, key, index_); });
        remove_->setToolTip(QStringLiteral("Remove"));
        row->addWidget(remove_);
    }

    void present(int index, const QString& engine) {
        index_ = index;
        number_->setText(QStringLiteral("%1.").arg(index + 1));
        label_->setText(enginePickLabel(engine));
        up_->setObjectName(QStringLiteral("routing.moveUp.%1").arg(index));
        up_->setVisible(index > 0);
        remove_->setObjectName(QStringLiteral("routing.remove.%1").arg(index));
    }

private:
    int index_ = 0;
    QLText* number_;
    QLText* label_;
    QLIconButton* up_;
    QLIconButton* remove_;
};

// The rule of one task kind or one bot: its title and primary, the backups in order, and the menu that
// adds one more.
class RoutingRuleBlock final : public QWidget {
public:
    RoutingRuleBlock(RoutingEditor* editor, Scope scope, const QString& key)
        : editor_(editor),
          scope_(scope),
          key_(key),
          choose_([editor, scope, key](const QString& id) { editor->choosePrimary(scope, key, id); }),
          addBackup_([editor, scope, key](const QString& id) { editor->addBackup(scope, key, id); }) {
        setObjectName(QStringLiteral("routing.%1.%2").arg(scopeName(scope), key));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);

        auto* header = new QHBoxLayout;
        title_ = new QLText(QString(), QLFont::body(QFont::Medium), QLText::Tone::primary, 1);
        header->addWidget(title_, 1);
        // The choices alone: a rule's primary is replaced, never taken back to the default here.
        primary_ = routingMenuButton(this, QLFont::body());
        primary_->setObjectName(QStringLiteral("routing.primary"));
        header->addWidget(primary_);
        layout->addLayout(header);

        backups_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 4, -1});
        layout->addWidget(backups_);

        add_ = routingMenuButton(this, QLFont::footnote());
        add_->setText(QStringLiteral("Add a backup"));
        add_->setObjectName(QStringLiteral("routing.addBackup"));
        layout->addWidget(add_, 0, Qt::AlignLeft);

        if (scope == Scope::kind && key == QLatin1String("voice"))
            layout->addWidget(new QLText(QStringLiteral("Saved; voice uses it in a later build."), QLFont::caption(),
                                         QLText::Tone::secondary, 0));

        if (scope == Scope::bot) {
            // The swipe of a touch list becomes the block's context menu (and the Delete key). The menu
            // is the block's own and goes when it closes, so the block can leave while it shows.
            auto* remove = new QAction(QStringLiteral("Remove"), this);
            remove->setObjectName(QStringLiteral("routing.removeBot"));
            remove->setShortcut(QKeySequence::Delete);
            remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            QObject::connect(remove, &QAction::triggered, this, [editor, key] { editor->removeBotRule(key); });
            addAction(remove);
            setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
                auto* menu = new QMenu(this);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->addActions(actions());
                menu->popup(mapToGlobal(at));
            });
        }
    }

    void present(const QString& title, const RoutingRule& rule, const QList<RoutingPick>& picks) {
        title_->setText(title);
        primary_->setText(rule.primary ? enginePickLabel(rule.primary->engine) : QStringLiteral("Default"));
        syncMenuPicks(primary_->popup(), picks, choose_);

        // Each backup by its engine; a repeated engine (as the service may send it) by its repeat.
        QStringList keys;
        QHash<QString, int> repeats;
        for (const RoutingTarget& target : rule.fallbacks)
            keys.append(target.engine + QLatin1Char('#') + QString::number(repeats[target.engine]++));
        const auto engineAt = [&rule](qsizetype i) { return rule.fallbacks.at(i).engine; };
        backups_->sync(
            keys,
            [&](qsizetype i) -> QWidget* {
                auto* line = new RoutingBackupLine(editor_, scope_, key_);
                line->present(int(i), engineAt(i));
                return line;
            },
            [&](QWidget* line, qsizetype i) { static_cast<RoutingBackupLine*>(line)->present(int(i), engineAt(i)); });
        backups_->setVisible(!backups_->isEmpty());

        add_->setVisible(rule.fallbacks.size() < RoutingEdits::maximumBackups);
        syncMenuPicks(add_->popup(), picks, addBackup_);
    }

private:
    RoutingEditor* editor_;
    Scope scope_;
    QString key_;
    std::function<void(const QString&)> choose_;
    std::function<void(const QString&)> addBackup_;
    QLText* title_;
    QLMenuButton* primary_;
    KeyedRows* backups_;
    QLMenuButton* add_;
};

// One computer: whether it is online, and a switch per AI it may run.
class RoutingComputerBlock final : public QWidget {
public:
    RoutingComputerBlock(RoutingEditor* editor, const QString& name) : editor_(editor), name_(name) {
        setObjectName(QStringLiteral("routing.computer.") + name);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);

        auto* header = new QHBoxLayout;
        dot_ = new QLDot([this] { return online_ ? Color::positive() : Color::secondary(); }, 10, false);
        header->addWidget(dot_);
        header->addWidget(new QLText(name, QLFont::body(QFont::Medium), QLText::Tone::primary, 1), 1);
        layout->addLayout(header);

        engines_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 4, -1});
        layout->addWidget(engines_);
    }

    void present(const RoutingView::Computer& computer, const QStringList& allowed) {
        online_ = computer.online.value_or(false);
        dot_->setObjectName(online_ ? QStringLiteral("routing.online") : QStringLiteral("routing.offline"));
        dot_->update();
        // The switches show the rules; only the owner's own toggles are edits.
        presenting_ = true;
        engines_->setItems<QLSwitch>(
            computer.engines.value_or(QStringList()), [](const QString& engine) -> QString { return engine; },
            [this, &allowed](const QString& engine) {
                const QString pick = engine.contains(QLatin1Char(':')) ? engine : QStringLiteral("cli:") + engine;
                auto* toggle = new QLSwitch(enginePickLabel(pick));
                toggle->setObjectName(QStringLiteral("routing.engine.") + engine);
                toggle->setFont(QLFont::footnote());
                toggle->setChecked(allowed.contains(engine));
                QObject::connect(toggle, &QAbstractButton::toggled, this, [this, engine](bool on) {
                    if (!presenting_) editor_->setEngine(name_, engine, on);
                });
                return toggle;
            },
            [&allowed](QLSwitch* toggle, const QString& engine) { toggle->setChecked(allowed.contains(engine)); });
        presenting_ = false;
        engines_->setVisible(!engines_->isEmpty());
    }

private:
    RoutingEditor* editor_;
    QString name_;
    bool online_ = false;
    bool presenting_ = false;
    QLDot* dot_;
    KeyedRows* engines_;
};

}  // namespace

RoutingEditor::RoutingEditor(const API& api, AppModel& model, UiKit& kit, QWidget* parent)
    : QWidget(parent), api_(api), model_(model), kit_(kit) {
    setWindowTitle(QStringLiteral("Routing"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    titleBar_ = bar;
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(QLForm::sidePadding, 8, 8, 0);
    auto* title = new QLText(QStringLiteral("Routing"), QLFont::title2(QFont::DemiBold), QLText::Tone::primary, 1, bar);
    barLayout->addWidget(title, 1);
    auto* refresh = new QLIconButton("arrow.clockwise", QStringLiteral("Refresh"), QLIconSize::regular, false,
                                     QLButtonPhase::idle(), std::nullopt, [this] { load(); }, bar);
    refresh->setObjectName(QStringLiteral("routing.refresh"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    barLayout->addWidget(refresh);
    // Pushed on a stack, Refresh goes on the stack's bar, which names the page.
    setProperty(NavStack::toolbarItemProperty, QVariant::fromValue<QWidget*>(refresh));
    layout->addWidget(bar);

    form_ = new QLForm(this);
    layout->addWidget(form_, 1);
    makeForm();

    loading_ = makeMainBotLoading(kit_, model_, 56, form_);
    loading_->setObjectName(QStringLiteral("routing.loading"));

    savedTimer_ = new QTimer(this);
    savedTimer_->setSingleShot(true);
    savedTimer_->setInterval(savedShownMs);
    connect(savedTimer_, &QTimer::timeout, this, [this] { setPhase(QLButtonPhase::idle()); });

    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, &RoutingEditor::load);
    // Of the workspace model the editor shows only the bots' names: another change touches nothing.
    connect(&model_, &AppModel::changed, this, [this] {
        if (botNames() == shownBotNames_) return;
        render();
    });

    render();
}

void RoutingEditor::makeForm() {
    loadProblemText_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0);
    loadProblemText_->setObjectName(QStringLiteral("routing.loadProblem"));
    loadProblemSection_ = form_->addSection(std::nullopt, {loadProblemText_});

    kindRows_ = dividedColumn();
    kindsSection_ = form_->addSection(QStringLiteral("By task"), {kindRows_},
                                      QStringLiteral("The first AI that is ready answers. The next ones step in, in order, when it cannot."));
    inSectionSlot(kindRows_);

    // The bots' rules, then the button that adds one, as rows of one column.
    botRows_ = dividedColumn();
    botsSection_ = form_->addSection(QStringLiteral("By bot"), {botRows_});
    inSectionSlot(botRows_);

    computerRows_ = dividedColumn();
    computersSection_ = form_->addSection(QStringLiteral("By computer"), {computerRows_},
                                          QStringLiteral("Which AIs each computer may run. All on means no limit."));
    inSectionSlot(computerRows_);

    auto* save = new QWidget;
    save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* saveColumn = new QVBoxLayout(save);
    saveColumn->setContentsMargins(0, 0, 0, 0);
    saveColumn->setSpacing(6);
    auto* button = new QLInkCapsuleButton(QStringLiteral("Save routing"));
    button->setObjectName(QStringLiteral("routing.save"));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(button, &QAbstractButton::clicked, this, &RoutingEditor::save);
    saveButton_ = button;
    savingSpinner_ = new QLSpinner(button);
    savingSpinner_->setObjectName(QStringLiteral("routing.saving"));
    savingSpinner_->hide();
    saveColumn->addWidget(button);
    saveProblemText_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0);
    saveProblemText_->setObjectName(QStringLiteral("routing.problem"));
    saveColumn->addWidget(saveProblemText_);
    saveSection_ = form_->addSection(std::nullopt, {save});
}

RoutingEditor::~RoutingEditor() = default;

void RoutingEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // On a stack its bar stands for the page's own title line.
    titleBar_->setVisible(!qobject_cast<NavStack*>(parentWidget()));
    load();
}

void RoutingEditor::closeEvent(QCloseEvent* event) {
    if (!dirty_) {
        QWidget::closeEvent(event);
        return;
    }
    // Kept open while the question shows; "Discard" closes it again, now clean.
    event->ignore();
    QPointer<RoutingEditor> self(this);
    confirmLeave([self] {
        if (self) self->close();
    });
}

void RoutingEditor::confirmLeave(std::function<void()> leave) {
    if (!dirty_) {
        if (leave) leave();
        return;
    }
    if (leaveQuestion_) {
        leaveQuestion_->raise();
        return;
    }
    auto* box = new QLConfirmSheet(QStringLiteral("Routing"), QStringLiteral("Your routing changes are not saved. Leave without saving?"), this);
    box->setObjectName(QStringLiteral("routing.leaveQuestion"));
    QLButton* cancel = box->addButton(QStringLiteral("Cancel"), QLConfirmSheet::Role::cancel);
    cancel->setObjectName(QStringLiteral("routing.leaveQuestion.cancel"));
    box->setDefaultButton(cancel);
    QLButton* discard = box->addButton(QStringLiteral("Discard"), QLConfirmSheet::Role::destructive);
    discard->setObjectName(QStringLiteral("routing.leaveQuestion.discard"));
    connect(discard, &QAbstractButton::clicked, this, [this, leave = std::move(leave)] {
        dirty_ = false;
        if (leave) leave();
    });
    leaveQuestion_ = box;
    QLSheetCard::present(*box, this);
}

void RoutingEditor::load() {
    [](QPointer<RoutingEditor> self, API api, int generation) -> QCoro::Task<> {
        std::optional<RoutingView> answer;
        std::exception_ptr failure;
        try {
            // One immediate repeat on a network or time-out failure.
            answer = co_await api.get<RoutingView>(routingPath, timeoutSeconds);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || generation != self->loadGeneration_ || !api.open()) co_return;
        if (answer)
            self->applyLoaded(std::move(*answer));
        else
            self->failLoad(failureText(failure, loadFallback));
    }(this, api_, ++loadGeneration_);
}

void RoutingEditor::applyLoaded(RoutingView view) {
    // A reload that brings what shows already touches nothing.
    if (view_ && *view_ == view && !loadProblem_ && (dirty_ || rules_ == view.routing)) return;
    // Unsaved edits stay, and so does the `updatedAt` they were made over.
    if (!dirty_) rules_ = view.routing;
    view_ = std::move(view);
    loadProblem_.reset();
    render();
}

void RoutingEditor::failLoad(const QString& text) {
    loadProblem_ = text;
    render();
}

void RoutingEditor::save() {
    if (phase_.is(QLButtonPhase::Case::loading)) return;
    problem_.reset();
    setPhase(QLButtonPhase::loading());
    // The request belongs to no widget: when the screen is gone first, the save still reaches the
    // service and its answer is simply not shown.
    [](QPointer<RoutingEditor> self, API api, QJsonObject body, int editsWhenSent) -> QCoro::Task<> {
        std::optional<RoutingView> answer;
        std::exception_ptr failure;
        try {
            answer = co_await api.request<RoutingView>(QStringLiteral("PUT"), routingPath, QJsonValue(body), timeoutSeconds);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !api.open()) co_return;
        if (answer)
            self->applySaved(std::move(*answer), editsWhenSent);
        else
            self->failSave(failureText(failure, saveFallback));
    }(this, api_, rules_.toJson(), edits_);
}

void RoutingEditor::applySaved(RoutingView view, int editsWhenSent) {
    // A load still on its way was asked before this save: its answer is older, so it is dropped.
    ++loadGeneration_;
    if (edits_ == editsWhenSent) {
        rules_ = view.routing;
        dirty_ = false;
    } else {
        // Edits made while the save was on its way stay; they now stand on the rules just written.
        rules_.updatedAt = view.routing.updatedAt;
        rules_.updatedBy = view.routing.updatedBy;
    }
    view_ = std::move(view);
    ++saved_;
    kit_.haptics().success();
    setPhase(QLButtonPhase::success());
    savedTimer_->start();
}

void RoutingEditor::failSave(const QString& text) {
    problem_ = text;
    setPhase(QLButtonPhase::idle());
}

void RoutingEditor::setPhase(QLButtonPhase phase) {
    phase_ = std::move(phase);
    render();
}

QString RoutingEditor::botTitle(const QString& botId) const {
    if (const std::optional<Agent> bot = model_.agent(botId)) return model_.displayName(*bot);
    if (const std::optional<QString>& main = model_.mainBotID())
        if (const std::optional<Agent> bot = model_.agent(*main)) return model_.displayName(*bot);
    return model_.mainBotName();
}

template <class Edit>
void RoutingEditor::edit(Edit&& change) {
    change(rules_);
    dirty_ = true;
    ++edits_;
    // Shown at once and in place: the control that made the edit keeps the keyboard (a row whose rule
    // went leaves the page now and is deleted once its own event is over).
    render();
}

void RoutingEditor::choosePrimary(Scope scope, const QString& key, const QString& engine) {
    edit([&](RoutingRules& rules) { RoutingEdits::choosePrimary(rules, scope, key, engine); });
}
void RoutingEditor::addBackup(Scope scope, const QString& key, const QString& engine) {
    edit([&](RoutingRules& rules) { RoutingEdits::addBackup(rules, scope, key, engine); });
}
void RoutingEditor::moveUp(Scope scope, const QString& key, int index) {
    edit([&](RoutingRules& rules) { RoutingEdits::moveUp(rules, scope, key, index); });
}
void RoutingEditor::removeBackup(Scope scope, const QString& key, int index) {
    edit([&](RoutingRules& rules) { RoutingEdits::removeBackup(rules, scope, key, index); });
}
void RoutingEditor::addBotRule(const QString& botId) {
    edit([&](RoutingRules& rules) { RoutingEdits::addBotRule(rules, botId); });
}
void RoutingEditor::removeBotRule(const QString& botId) {
    edit([&](RoutingRules& rules) { RoutingEdits::removeBotRule(rules, botId); });
}
void RoutingEditor::setEngine(const QString& computerName, const QString& engine, bool on) {
    if (!view_ || !view_->computers) return;
    for (const RoutingView::Computer& computer : *view_->computers)
        if (computer.name == computerName)
            edit([&](RoutingRules& rules) { RoutingEdits::setEngine(rules, computer, engine, on); });
}

QStringList RoutingEditor::botNames() const {
    QStringList names{model_.mainBotName()};
    for (const Agent& bot : model_.agents()) names << bot.id + QLatin1Char('=') + model_.displayName(bot);
    return names;
}

void RoutingEditor::render() {
    shownBotNames_ = botNames();
    loadProblemSection_->setVisible(loadProblem_.has_value());
    loadProblemText_->setText(loadProblem_.value_or(QString()));
    for (QWidget* section : {kindsSection_, botsSection_, computersSection_, saveSection_}) section->setVisible(view_.has_value());

    if (view_) {
        const QList<RoutingPick> picks = targetPicks(choices());
        kindRows_->setItems<RoutingFormRow>(
            view_->kinds(), [](const QString& kind) -> QString { return kind; },
            [this, &picks](const QString& kind) {
                auto* block = new RoutingRuleBlock(this, Scope::kind, kind);
                block->present(routingKindTitle(kind), RoutingEdits::rule(rules_, Scope::kind, kind), picks);
                return new RoutingFormRow(block);
            },
            [this, &picks](RoutingFormRow* row, const QString& kind) {
                static_cast<RoutingRuleBlock*>(row->content())
                    ->present(routingKindTitle(kind), RoutingEdits::rule(rules_, Scope::kind, kind), picks);
            });

        // Keyed "bot:<id>", and the add button last.
        const QStringList botIds = rules_.bots.keys();
        QStringList botKeys;
        for (const QString& botId : botIds) botKeys.append(QStringLiteral("bot:") + botId);
        botKeys.append(QStringLiteral("add"));
        botRows_->sync(
            botKeys,
            [this, &botIds, &picks](qsizetype i) -> QWidget* {
                if (i == botIds.size()) {
                    addBot_ = new QLMenuButton;
                    addBot_->setObjectName(QStringLiteral("routing.addBot"));
                    addBot_->setText(QStringLiteral("Add a bot rule"));
                    addBot_->setIcon(QIcon(Glyphs::pixmap("plus", 16, Color::ink(), devicePixelRatioF())));
                    addBot_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                    addBot_->setAutoRaise(true);
                    addBot_->setPopup(new QMenu(addBot_));
                    return new RoutingFormRow(addBot_);
                }
                auto* block = new RoutingRuleBlock(this, Scope::bot, botIds.at(i));
                block->present(botTitle(botIds.at(i)), RoutingEdits::rule(rules_, Scope::bot, botIds.at(i)), picks);
                return new RoutingFormRow(block);
            },
            [this, &botIds, &picks](QWidget* row, qsizetype i) {
                if (i == botIds.size()) return;
                static_cast<RoutingRuleBlock*>(static_cast<RoutingFormRow*>(row)->content())
                    ->present(botTitle(botIds.at(i)), RoutingEdits::rule(rules_, Scope::bot, botIds.at(i)), picks);
            });
        // The menu offers only the bots without a rule.
        QList<RoutingPick> unruled;
        for (const Agent& bot : model_.agents())
            if (!rules_.bots.contains(bot.id)) unruled.append({bot.id, model_.displayName(bot)});
        if (addBot_) syncMenuPicks(addBot_->popup(), unruled, [this](const QString& botId) { addBotRule(botId); });

        computerRows_->setItems<RoutingFormRow>(
            view_->computers.value_or(QList<RoutingView::Computer>()),
            [](const RoutingView::Computer& computer) -> QString { return computer.name; },
            [this](const RoutingView::Computer& computer) {
                auto* block = new RoutingComputerBlock(this, computer.name);
                block->present(computer, RoutingEdits::allowedEngines(rules_, computer));
                return new RoutingFormRow(block);
            },
            [this](RoutingFormRow* row, const RoutingView::Computer& computer) {
                static_cast<RoutingComputerBlock*>(row->content())->present(computer, RoutingEdits::allowedEngines(rules_, computer));
            });

        renderSave();
    }

    const bool firstLoad = !view_ && !loadProblem_;
    loading_->setVisible(firstLoad);
    if (firstLoad) placeLoading();
    Q_EMIT changed();
}

void RoutingEditor::placeLoading() {
    loading_->adjustSize();
    loading_->move((form_->width() - loading_->width()) / 2, (form_->height() - loading_->height()) / 2);
    loading_->raise();
}

void RoutingEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The placeholder lies over the middle of the list at every size.
    if (loading_->isVisibleTo(this)) placeLoading();
}

void RoutingEditor::renderSave() {
    const bool busy = phase_.is(QLButtonPhase::Case::loading);
    saveButton_->setText(phase_.is(QLButtonPhase::Case::success) ? QStringLiteral("Saved") : QStringLiteral("Save routing"));
    // Dimmed while it saves, unless it holds the keyboard: a control that is turned off gives the
    // keyboard away. A press meanwhile does nothing.
    saveButton_->setEnabled(!busy || saveButton_->hasFocus());
    savingSpinner_->setVisible(busy);
    if (busy) savingSpinner_->move(16, (saveButton_->sizeHint().height() - savingSpinner_->sizeHint().height()) / 2);
    saveProblemText_->setVisible(problem_.has_value());
    saveProblemText_->setText(problem_.value_or(QString()));
}

#include "moc_RoutingEditor.cpp"
