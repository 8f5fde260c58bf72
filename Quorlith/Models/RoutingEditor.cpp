#include "Quorlith/Models/RoutingEditor.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Wire/EngineTexts.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using RoutingEdits::Scope;

namespace {

const QString routingPath = QStringLiteral("/api/world/models/routing");
const QString loadFallback = QStringLiteral("Routing did not load. Pull to try again.");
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

// A menu button whose menu lists the target choices. `withDefault` adds "Default" first, which takes the
// primary back to the service's default.
QToolButton* targetMenu(QWidget* parent, const QString& text, const QFont& font, const QList<RoutingEdits::Choice>& choices,
                        std::function<void(const QString&)> pick, std::function<void()> pickDefault = {}) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setFont(font);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    auto* menu = new QMenu(button);
    if (pickDefault) {
        menu->addAction(QStringLiteral("Default"), button, [pickDefault] { pickDefault(); });
        menu->addSeparator();
    }
    for (const RoutingEdits::Choice& choice : choices) {
        // A choice that is not ready can still be picked; "Not ready" stands beside its label.
        const QString label = choice.ready ? choice.label : choice.label + QStringLiteral("\tNot ready");
        QAction* action = menu->addAction(label);
        action->setData(choice.id);
        QObject::connect(action, &QAction::triggered, button, [pick, id = choice.id] { pick(id); });
    }
    button->setMenu(menu);
    return button;
}

}  // namespace

RoutingEditor::RoutingEditor(const API& api, AppModel& model, UiKit& kit, QWidget* parent)
    : QWidget(parent), api_(api), model_(model), kit_(kit) {
    setWindowTitle(QStringLiteral("Routing"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(QLForm::sidePadding, 8, 8, 0);
    auto* title = new QLText(QStringLiteral("Routing"), QLFont::title2(QFont::DemiBold), QLText::Tone::primary, 1, bar);
    barLayout->addWidget(title, 1);
    auto* refresh = new QLIconButton("arrow.clockwise", QStringLiteral("Refresh"), QLIconSize::regular, false,
                                     QLButtonPhase::idle(), std::nullopt, [this] { load(); }, bar);
    refresh->setObjectName(QStringLiteral("routing.refresh"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    barLayout->addWidget(refresh);
    layout->addWidget(bar);

    form_ = new QLForm(this);
    layout->addWidget(form_, 1);

    loading_ = new BotLoading(kit_, model_.mainBotLook(), model_.mainBotKey(), 56, std::nullopt, form_);
    loading_->setObjectName(QStringLiteral("routing.loading"));

    savedTimer_ = new QTimer(this);
    savedTimer_->setSingleShot(true);
    savedTimer_->setInterval(savedShownMs);
    connect(savedTimer_, &QTimer::timeout, this, [this] { setPhase(QLButtonPhase::idle()); });

    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, &RoutingEditor::load);
    connect(&model_, &AppModel::changed, this, &RoutingEditor::rebuild);

    rebuild();
}

RoutingEditor::~RoutingEditor() = default;

void RoutingEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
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
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Routing"),
                                QStringLiteral("Your routing changes are not saved. Leave without saving?"),
                                QMessageBox::Discard | QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("routing.leaveQuestion"));
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->button(QMessageBox::Discard)->setObjectName(QStringLiteral("routing.leaveQuestion.discard"));
    connect(box->button(QMessageBox::Discard), &QAbstractButton::clicked, this, [this, leave = std::move(leave)] {
        dirty_ = false;
        if (leave) leave();
    });
    leaveQuestion_ = box;
    box->open();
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
    // Unsaved edits stay, and so does the `updatedAt` they were made over.
    if (!dirty_) rules_ = view.routing;
    view_ = std::move(view);
    loadProblem_.reset();
    rebuild();
}

void RoutingEditor::failLoad(const QString& text) {
    loadProblem_ = text;
    rebuild();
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
    rebuild();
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
    // Menus and buttons that started the edit are replaced; let them finish their own event first.
    QTimer::singleShot(0, this, &RoutingEditor::rebuild);
}

void RoutingEditor::choosePrimary(Scope scope, const QString& key, const QString& engine) {
    edit([&](RoutingRules& rules) { RoutingEdits::choosePrimary(rules, scope, key, engine); });
}
void RoutingEditor::clearPrimary(Scope scope, const QString& key) {
    edit([&](RoutingRules& rules) { RoutingEdits::clearPrimary(rules, scope, key); });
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

void RoutingEditor::rebuild() {
    // The old sections go; the new ones are made from the state as it is now.
    for (QWidget* section : form_->sections()) {
        section->hide();
        section->deleteLater();
    }

    if (loadProblem_) {
        auto* row = new QLText(*loadProblem_, QLFont::body(), QLText::Tone::secondary, 0);
        row->setObjectName(QStringLiteral("routing.loadProblem"));
        form_->addSection(std::nullopt, {row});
    }
    if (view_) {
        QList<QWidget*> kinds;
        for (const QString& kind : view_->kinds()) kinds.append(ruleBlock(Scope::kind, kind, routingKindTitle(kind)));
        form_->addSection(QStringLiteral("By task"), kinds,
                          QStringLiteral("The first AI that is ready answers. The next ones step in, in order, when it cannot."));

        QList<QWidget*> bots;
        for (const QString& botId : rules_.bots.keys()) bots.append(ruleBlock(Scope::bot, botId, botTitle(botId)));
        auto* add = new QToolButton;
        add->setObjectName(QStringLiteral("routing.addBot"));
        add->setText(QStringLiteral("Add a bot rule"));
        add->setIcon(QIcon(Glyphs::pixmap("plus", 16, Color::ink(), devicePixelRatioF())));
        add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        add->setPopupMode(QToolButton::InstantPopup);
        add->setAutoRaise(true);
        auto* menu = new QMenu(add);
        for (const Agent& bot : model_.agents()) {
            if (rules_.bots.contains(bot.id)) continue;
            QAction* action = menu->addAction(model_.displayName(bot));
            action->setData(bot.id);
            connect(action, &QAction::triggered, this, [this, id = bot.id] { addBotRule(id); });
        }
        add->setMenu(menu);
        bots.append(add);
        form_->addSection(QStringLiteral("By bot"), bots);

        QList<QWidget*> computers;
        for (const RoutingView::Computer& computer : view_->computers.value_or(QList<RoutingView::Computer>()))
            computers.append(computerBlock(computer));
        form_->addSection(QStringLiteral("By computer"), computers,
                          QStringLiteral("Which AIs each computer may run. All on means no limit."));

        form_->addSection(std::nullopt, {saveSection()});
    }

    const bool firstLoad = !view_ && !loadProblem_;
    loading_->setVisible(firstLoad);
    if (firstLoad) {
        loading_->adjustSize();
        loading_->move((form_->width() - loading_->width()) / 2, (form_->height() - loading_->height()) / 2);
        loading_->raise();
    }
    Q_EMIT changed();
}

QWidget* RoutingEditor::ruleBlock(Scope scope, const QString& key, const QString& title) {
    const RoutingRule rule = RoutingEdits::rule(rules_, scope, key);
    const QList<RoutingEdits::Choice> offered = choices();

    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("routing.%1.%2").arg(scopeName(scope), key));
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->addWidget(new QLText(title, QLFont::body(QFont::Medium), QLText::Tone::primary, 1), 1);
    const QString primaryLabel = rule.primary ? enginePickLabel(rule.primary->engine) : QStringLiteral("Default");
    auto* primary = targetMenu(
        block, primaryLabel, QLFont::body(), offered, [this, scope, key](const QString& id) { choosePrimary(scope, key, id); },
        [this, scope, key] { clearPrimary(scope, key); });
    primary->setObjectName(QStringLiteral("routing.primary"));
    header->addWidget(primary);
    layout->addLayout(header);

    for (int i = 0; i < rule.fallbacks.size(); ++i) {
        auto* row = new QHBoxLayout;
        auto* number = new QLText(QStringLiteral("%1.").arg(i + 1), QLFont::footnote(), QLText::Tone::secondary, 1);
        // Monospaced digits, so the numbers line up.
        QFont digits = number->textFont();
        digits.setStyleHint(QFont::Monospace);
        digits.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        number->setTextFont(digits);
        number->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(number);
        auto* label = new QLText(enginePickLabel(rule.fallbacks[i].engine), QLFont::footnote(), QLText::Tone::primary, 1);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(label, 1);
        if (i > 0) {
            auto* up = new QLIconButton("arrow.up", QStringLiteral("Move up"), QLIconSize::small, false, QLButtonPhase::idle(),
                                        std::nullopt, [this, scope, key, i] { moveUp(scope, key, i); });
            up->setObjectName(QStringLiteral("routing.moveUp.%1").arg(i));
            up->setToolTip(QStringLiteral("Move up"));
            row->addWidget(up);
        }
        auto* remove = new QLIconButton("minus.circle", QStringLiteral("Remove"), QLIconSize::small, false,
                                        QLButtonPhase::idle(), std::nullopt, [this, scope, key, i] { removeBackup(scope, key, i); });
        remove->setObjectName(QStringLiteral("routing.remove.%1").arg(i));
        remove->setToolTip(QStringLiteral("Remove"));
        row->addWidget(remove);
        layout->addLayout(row);
    }

    if (rule.fallbacks.size() < RoutingEdits::maximumBackups) {
        auto* add = targetMenu(block, QStringLiteral("Add a backup"), QLFont::footnote(), offered,
                               [this, scope, key](const QString& id) { addBackup(scope, key, id); });
        add->setObjectName(QStringLiteral("routing.addBackup"));
        layout->addWidget(add, 0, Qt::AlignLeft);
    }

    if (scope == Scope::kind && key == QLatin1String("voice"))
        layout->addWidget(new QLText(QStringLiteral("Saved; voice uses it in a later build."), QLFont::caption(),
                                     QLText::Tone::secondary, 0));

    if (scope == Scope::bot) {
        // The swipe of a touch list becomes the block's context menu (and the Delete key).
        block->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* remove = new QAction(QStringLiteral("Remove"), block);
        remove->setObjectName(QStringLiteral("routing.removeBot"));
        remove->setShortcut(QKeySequence::Delete);
        remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(remove, &QAction::triggered, this, [this, key] { removeBotRule(key); });
        block->addAction(remove);
    }
    return block;
}

QWidget* RoutingEditor::computerBlock(const RoutingView::Computer& computer) {
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("routing.computer.") + computer.name);
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* header = new QHBoxLayout;
    const bool online = computer.online.value_or(false);
    auto* dot = new QLDot([online] { return online ? Color::positive() : Color::secondary(); }, 10, false);
    dot->setObjectName(online ? QStringLiteral("routing.online") : QStringLiteral("routing.offline"));
    header->addWidget(dot);
    header->addWidget(new QLText(computer.name, QLFont::body(QFont::Medium), QLText::Tone::primary, 1), 1);
    layout->addLayout(header);

    const QStringList allowed = RoutingEdits::allowedEngines(rules_, computer);
    for (const QString& engine : computer.engines.value_or(QStringList())) {
        const QString pick = engine.contains(QLatin1Char(':')) ? engine : QStringLiteral("cli:") + engine;
        auto* toggle = new QLSwitch(enginePickLabel(pick), block);
        toggle->setObjectName(QStringLiteral("routing.engine.") + engine);
        toggle->setFont(QLFont::footnote());
        toggle->setChecked(allowed.contains(engine));
        connect(toggle, &QAbstractButton::toggled, this,
                [this, name = computer.name, engine](bool on) { setEngine(name, engine, on); });
        layout->addWidget(toggle);
    }
    return block;
}

QWidget* RoutingEditor::saveSection() {
    auto* section = new QWidget;
    section->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    const bool busy = phase_.is(QLButtonPhase::Case::loading);
    auto* button = new QLInkCapsuleButton(phase_.is(QLButtonPhase::Case::success) ? QStringLiteral("Saved")
                                                                                 : QStringLiteral("Save routing"));
    button->setObjectName(QStringLiteral("routing.save"));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setEnabled(!busy);
    connect(button, &QAbstractButton::clicked, this, &RoutingEditor::save);
    if (busy) {
        auto* spinner = new QLSpinner(button);
        spinner->setObjectName(QStringLiteral("routing.saving"));
        spinner->move(16, (button->sizeHint().height() - spinner->sizeHint().height()) / 2);
    }
    layout->addWidget(button);

    if (problem_) {
        auto* text = new QLText(*problem_, QLFont::footnote(), QLText::Tone::red, 0);
        text->setObjectName(QStringLiteral("routing.problem"));
        layout->addWidget(text);
    }
    return section;
}

#include "moc_RoutingEditor.cpp"
