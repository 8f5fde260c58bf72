#include "Quorlith/Bots/AgentsView.h"

#include "Quorlith/BotFace/BotStage.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Bots/AgentRow.h"
#include "Quorlith/Bots/BarButton.h"
#include "Quorlith/Bots/BotPage.h"
#include "Quorlith/Bots/BotsLog.h"
#include "Quorlith/Bots/NewBotPage.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppModel.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QSet>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A bot as this screen opens it: its own page, which leaves (Escape, or after its removal) through
// the close it is given; the stack pops it only while it is still on top.
QWidget* makeBotPage(AccountSession& account, UiKit& kit, Router& router, const QString& agentId, NavStack* stack,
                     BotPage::CatalogPage catalog, BotPage::ToolBeltOpener toolBelt, BotPage::SheetOpener sheets) {
    QPointer<NavStack> guard(stack);
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto* page = new BotPage(account, kit, router, agentId, [guard, holder] {
        if (guard && *holder) guard->dismiss(*holder);
    });
    page->setCatalogPage(std::move(catalog));
    page->setToolBeltOpener(std::move(toolBelt));
    page->setSheetOpener(std::move(sheets));
    *holder = page;
    return page;
}

}

// What a row shows; a row is rebuilt only when this changed.
struct AgentsView::RowInputs {
    Agent agent;
    std::optional<AgentThread> thread;
    QString name;
    BotLook look;
    bool main = false;
    friend bool operator==(const RowInputs&, const RowInputs&) = default;
};

struct AgentsView::Row {
    RowInputs inputs;
    QLRowButton* button = nullptr;
    QLRowDivider* divider = nullptr;
};

AgentsView::AgentsView(UiKit& kit, AccountSession& account, Router& router, QWidget* parent)
    : QWidget(parent), kit_(kit), account_(account), model_(account.model()), router_(router) {
    setObjectName(QStringLiteral("agents.view"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    root_ = new QWidget;
    root_->setObjectName(QStringLiteral("agents.root"));
    root_->setWindowTitle(QStringLiteral("Bots"));  // what the way back from a pushed page says
    stack_ = new NavStack(root_, this);
    outer->addWidget(stack_);

    auto* rootLayout = new QVBoxLayout(root_);
    rootLayout->setContentsMargins(0, 12, 0, 0);
    rootLayout->setSpacing(8);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 0, 12, 0);
    bar->addWidget(new QLText(QStringLiteral("Bots"), QLFont::headline(), QLText::Tone::primary, 1, root_));
    bar->addStretch(1);
    auto* refresh = barButton("arrow.clockwise", QStringLiteral("Refresh"), QStringLiteral("agents.refresh"), root_);
    refresh->setToolTip(QStringLiteral("Refresh (F5)"));
    connect(refresh, &QToolButton::clicked, this, [this] { load(); });
    bar->addWidget(refresh);
    auto* plus = barButton("plus", QStringLiteral("Make a bot"), QStringLiteral("agents.plus"), root_);
    plus_ = plus;
    connect(plus, &QToolButton::clicked, this, &AgentsView::startCreate);
    bar->addWidget(plus);
    rootLayout->addLayout(bar);

    body_ = new QStackedWidget(root_);
    rootLayout->addWidget(body_, 1);

    // The list: a column at most 680 wide, centred.
    // The rows take the keyboard; the list around them only scrolls.
    const ScrollColumn scrolled = makeScrollColumn(body_, {.margins = {20, 4, 20, 20},
                                                           .spacing = 0,
                                                           .maximumWidth = QLForm::maximumColumnWidth,
                                                           .place = ScrollColumnLook::Place::centredInRow});
    QScrollArea* scroll = scrolled.area;
    scroll->setObjectName(QStringLiteral("agents.scroll"));
    list_ = scrolled.content;
    list_->setObjectName(QStringLiteral("agents.list"));
    rowsLayout_ = scrolled.column;

    banner_ = new QWidget(list_);
    banner_->setObjectName(QStringLiteral("agents.stopped"));
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(0, 8, 0, 8);
    bannerRow->setSpacing(10);
    bannerRow->addWidget(new QLDot([] { return Color::red(); }, 16, false, banner_), 0, Qt::AlignVCenter);
    bannerRow->addWidget(new QLText(stoppedText, QLFont::subheadline(), QLText::Tone::primary, 0, banner_), 1);
    banner_->hide();
    rowsLayout_->addWidget(banner_);
    rowsLayout_->addStretch(1);
    body_->addWidget(scroll);

    stageHolder_ = new QWidget(body_);
    auto* stageLayout = new QVBoxLayout(stageHolder_);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    body_->addWidget(stageHolder_);

    // The pages this screen opens.
    QPointer<AgentsView> self(this);
    stack_->addDestination<QString>([self](const QString& id) -> QWidget* {
        if (!self) return nullptr;
        return makeBotPage(self->account_, self->kit_, self->router_, id, self->stack_, self->catalogPage_, self->toolBeltOpener_, self->sheetOpener_);
    });
    stack_->addDestination<NewBotRoute>([self](const NewBotRoute&) -> QWidget* {
        if (!self) return nullptr;
        // The form closes itself through this page's own entry: a late close never pops another page.
        auto holder = std::make_shared<QPointer<QWidget>>();
        QPointer<NavStack> stack(self->stack_);
        auto* page = new NewBotPage(
            self->kit_, self->model_, self->account_.api(),
            [self](const QString& id) {
                if (self) self->made(id);
            },
            [stack, holder] {
                if (stack && *holder) stack->dismiss(*holder);
            });
        *holder = page;
        return page;
    });

    // The plus button from the keyboard, anywhere in the window while this screen shows.
    auto* make = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), this);
    make->setContext(Qt::WindowShortcut);
    connect(make, &QShortcut::activated, this, [this] {
        if (plus_->isVisible()) startCreate();
    });
    plus->setToolTip(QStringLiteral("Make a bot (Ctrl+Shift+N)"));

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { load(); });
    // A pushed page (a bot's own page) refreshes itself with the same key.
    connect(stack_, &NavStack::pathChanged, f5, [this, f5] { f5->setEnabled(stack_->depth() == 0); });

    connect(&model_, &AppModel::changed, this, &AgentsView::scheduleRebuild);
    connect(&router_, &Router::changed, this, &AgentsView::serveOpenAgent);
    rebuild();
}

AgentsView::~AgentsView() {
    qDeleteAll(rows_);
}

void AgentsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    serveOpenAgent();
    if (!shownOnce_) {
        shownOnce_ = true;
        load();
    }
}

QCoro::Task<> AgentsView::load() {
    return runLoad(this, ++generation_);
}

QCoro::Task<> AgentsView::runLoad(QPointer<AgentsView> view, int generation) {
    if (!view) co_return;
    // The model lives in the account session, which outlives this screen's requests.
    QPointer<AppModel> model(&view->model_);
    co_await model->refresh();
    if (!view) co_return;
    API api = view->account_.api();
    std::optional<QList<AgentThread>> items;
    try {
        items = (co_await api.get<LenientList<AgentThread>>(threadsPath, 20)).items;
    } catch (...) {
        // Silent: the rows keep what they showed.
    }
    if (!view) co_return;
    // Loads may overlap: only the latest one asked for writes its threads, so an older answer that lands
    // late never replaces a newer one.
    if (items && generation == view->generation_) {
        QHash<QString, AgentThread> threads;
        for (const AgentThread& thread : *items) {
            if (!threads.contains(thread.agentId)) threads.insert(thread.agentId, thread);
        }
        view->threads_ = std::move(threads);
    }
    view->loaded_ = true;
    view->rebuild();
    Q_EMIT view->loadFinished();
}

void AgentsView::startCreate() {
    if (stack_->isTop<NewBotRoute>()) return;
    stack_->push(NewBotRoute{});
}

void AgentsView::made(const QString& id) {
    [](QPointer<AgentsView> view, QString id) -> QCoro::Task<> {
        if (!view) co_return;
        co_await view->load();
        if (!view) co_return;
        // The form has normally closed itself by now; whatever is on top makes room for the new bot.
        if (view->stack_->depth() > 0) view->stack_->pop();
        if (view->model_.agent(id)) view->stack_->push(id);
    }(this, id);
}

void AgentsView::serveOpenAgent() {
    if (!isVisible()) return;
    const std::optional<QString> id = router_.openAgent();
    if (!id) return;
    router_.setOpenAgent(std::nullopt);
    stack_->push(*id);
}

QList<QAbstractButton*> AgentsView::rowButtons() const {
    QList<QAbstractButton*> buttons;
    for (const Row* row : rows_) buttons.append(row->button);
    return buttons;
}

void AgentsView::scheduleRebuild() {
    // The model announces each field it sets; one rebuild serves them all.
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        rebuildQueued_ = false;
        rebuild();
    });
}

void AgentsView::rebuild() {
    const QList<Agent>& agents = model_.agents();
    plus_->setVisible(!agents.isEmpty());

    // The empty stage, once the first load ended and there are no bots.
    if (loaded_ && agents.isEmpty()) {
        const QString detail = model_.loadError().value_or(emptyDetail);
        if (!stage_ || stageDetail_ != detail) {
            delete stage_;
            BotStage::Input input;
            input.look = model_.mainBotLook();
            const std::optional<Agent> main = model_.mainAgent();
            input.key = main ? main->roleKey() : QStringLiteral("ops");
            input.size = 96;
            input.line = emptyLine;
            input.detail = detail;
            QPointer<AgentsView> self(this);
            input.action = QLAction{QStringLiteral("Make a bot"), std::nullopt, [self]() -> QCoro::Task<std::optional<QString>> {
                                        if (self) self->startCreate();
                                        co_return std::nullopt;
                                    }};
            input.pointsAt = BotStage::Point::action;
            input.nudges = true;
            input.centerAt = 0.34;
            stage_ = new BotStage(kit_, input, stageHolder_);
            stage_->setObjectName(QStringLiteral("agents.stage"));
            stageHolder_->layout()->addWidget(stage_);
            stageDetail_ = detail;
        }
        body_->setCurrentWidget(stageHolder_);
        return;
    }
    if (stage_) {
        delete stage_;
        stage_ = nullptr;
    }
    body_->setCurrentWidget(body_->widget(0));
    banner_->setVisible(!model_.worldEnabled());

    // Rows: kept while what they show is the same, made afresh otherwise, in the model's order.
    QHash<QString, Row*> old;
    for (Row* row : rows_) old.insert(row->inputs.agent.id, row);
    QList<Row*> next;
    QSet<QString> seen;
    for (const Agent& agent : agents) {
        if (seen.contains(agent.id)) continue;
        seen.insert(agent.id);
        RowInputs inputs{agent, threads_.contains(agent.id) ? std::optional<AgentThread>(threads_.value(agent.id)) : std::nullopt,
                         model_.displayName(agent), model_.lookForKey(agent.roleKey(), agent.id), model_.mainBotID() == agent.id};
        Row* row = old.take(agent.id);
        if (row && row->inputs == inputs) {
            next.append(row);
            continue;
        }
        if (row) {
            // The bot's row stays (it may have the keyboard, or be under the pointer), and so does its
            // face: what changed is set in place.
            QWidget* holder = row->button->content();
            if (auto* shown = holder->findChild<AgentRow*>(QString(), Qt::FindDirectChildrenOnly)) shown->setAgent(model_, agent, inputs.thread);
            row->button->setAccessibleName(inputs.name);
            row->inputs = inputs;
            next.append(row);
            continue;
        }
        row = new Row{inputs, nullptr, nullptr};
        auto* holder = new QWidget;
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holderLayout->addWidget(new AgentRow(kit_, model_, agent, inputs.thread, holder));
        row->button = new QLRowButton(holder, list_);
        row->button->setObjectName(QStringLiteral("agents.open.") + agent.id);
        row->button->setAccessibleName(inputs.name);
        const QString id = agent.id;
        connect(row->button, &QAbstractButton::clicked, this, [this, id] { stack_->push(id); });
        // The separator starts under the name: the face's width and the gap after it.
        row->divider = new QLRowDivider(AgentRow::faceSize + AgentRow::gap, list_);
        next.append(row);
    }
    for (Row* gone : std::as_const(old)) {
        delete gone->button;
        delete gone->divider;
        delete gone;
    }
    rows_ = next;
    // Banner first, then each row with its separator (none after the last), then the stretch.
    for (int i = rowsLayout_->count() - 1; i >= 0; --i) {
        QLayoutItem* item = rowsLayout_->itemAt(i);
        if (item->widget() && item->widget() != banner_) delete rowsLayout_->takeAt(i);
    }
    int index = 1;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        rowsLayout_->insertWidget(index++, rows_[i]->button);
        rows_[i]->divider->setVisible(i + 1 < rows_.size());
        rowsLayout_->insertWidget(index++, rows_[i]->divider);
    }
}
