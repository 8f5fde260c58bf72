#include "Quorlith/Inbox/InboxView.h"

#include "Quorlith/BotFace/BotStage.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Inbox/InboxApprovalRow.h"
#include "Quorlith/Inbox/InboxDoneView.h"
#include "Quorlith/Inbox/InboxListView.h"
#include "Quorlith/Inbox/InboxTaskRow.h"
#include "Quorlith/Inbox/NewTaskSheet.h"
#include "Quorlith/Inbox/TaskDetailView.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Inbox/InboxModel.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "Quorlith/Wire/LocaleText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int inboxColumnWidth = 680;
constexpr int addFocusDelayMs = 150;

// A glyph and words, as the quick line's chips show what it understood.
QWidget* chip(SymbolName glyph, const QString& words, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto* icon = new QLabel(holder);
    icon->setPixmap(Glyphs::pixmap(glyph, 12, Color::secondary(), holder->devicePixelRatioF()));
    line->addWidget(icon);
    line->addWidget(new QLText(words, QLFont::footnote(QFont::Medium), QLText::Tone::secondary, 1, holder));
    return holder;
}

QWidget* trailing(std::optional<qsizetype> count, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    if (count) line->addWidget(new QLText(QLocale().toString(qint64(*count)), QLFont::subheadline(), QLText::Tone::secondary, 1, holder));
    auto* chevron = new QLabel(holder);
    chevron->setPixmap(Glyphs::pixmap("chevron.right", 10, Color::tertiary(), holder->devicePixelRatioF()));
    line->addWidget(chevron);
    return holder;
}

}  // namespace

InboxView::InboxView(InboxNeeds needs, QWidget* parent) : QWidget(parent), needs_(std::move(needs)) {
    setObjectName(QStringLiteral("inbox.page"));
    setWindowTitle(QStringLiteral("Inbox"));
    InboxModel& inbox = needs_.inbox;
    inbox.startShowing();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    root_ = new QWidget;
    root_->setWindowTitle(QStringLiteral("Inbox"));
    stack_ = new NavStack(root_, this);
    outer->addWidget(stack_);
    stack_->addDestination<InboxPlace>([this](const InboxPlace& place) { return placePage(place); });

    auto* rootLayout = new QVBoxLayout(root_);
    rootLayout->setContentsMargins(0, 12, 0, 0);
    rootLayout->setSpacing(8);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 0, 20, 0);
    bar->addWidget(new QLText(QStringLiteral("Inbox"), QLFont::headline(), QLText::Tone::primary, 1, root_));
    bar->addStretch(1);
    search_ = new QLineEdit(root_);
    search_->setObjectName(QStringLiteral("inbox.search"));
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setAccessibleName(QStringLiteral("Search"));
    search_->setClearButtonEnabled(true);
    search_->setMaximumWidth(240);
    connect(search_, &QLineEdit::textChanged, this, &InboxView::setQuery);
    bar->addWidget(search_);
    auto* refreshButton = new QToolButton(root_);
    refreshButton->setObjectName(QStringLiteral("inbox.refresh"));
    refreshButton->setToolTip(QStringLiteral("Refresh (F5)"));
    refreshButton->setAccessibleName(QStringLiteral("Refresh"));
    refreshButton->setAutoRaise(true);
    refreshButton->setIcon(QIcon(Glyphs::pixmap("arrow.clockwise", 16, Color::ink(), devicePixelRatioF())));
    connect(refreshButton, &QToolButton::clicked, this, &InboxView::refresh);
    bar->addWidget(refreshButton);
    rootLayout->addLayout(bar);

    stageHolder_ = new QWidget(root_);
    stageLayout_ = new QVBoxLayout(stageHolder_);
    stageLayout_->setContentsMargins(0, 0, 0, 0);
    rootLayout->addWidget(stageHolder_, 1);

    const ScrollColumn scrolled = makeScrollColumn(
        root_, {.margins = {20, 8, 20, 120}, .spacing = 32, .maximumWidth = inboxColumnWidth, .place = ScrollColumnLook::Place::centred});
    scroll_ = scrolled.area;
    scroll_->setObjectName(QStringLiteral("inbox.scroll"));
    content_ = scrolled.content;
    column_ = scrolled.column;
    rootLayout->addWidget(scroll_, 1);

    // The quick to-do line: kept across redraws, so it keeps the keyboard and the words.
    quickLine_ = new QWidget(content_);
    quickLine_->setObjectName(QStringLiteral("inbox.quick"));
    auto* quickColumn = new QVBoxLayout(quickLine_);
    quickColumn->setContentsMargins(0, 0, 0, 8);
    quickColumn->setSpacing(6);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(12);
    auto* circle = new QLabel(quickLine_);
    circle->setFixedWidth(24);
    circle->setPixmap(Glyphs::pixmap("circle", 20, Color::tertiary(), devicePixelRatioF()));
    fieldRow->addWidget(circle);
    quickField_ = new QLineEdit(quickLine_);
    quickField_->setObjectName(QStringLiteral("inbox.quick.field"));
    quickField_->setPlaceholderText(QStringLiteral("New to-do"));
    quickField_->setAccessibleName(QStringLiteral("New to-do"));
    quickField_->setFrame(false);
    quickField_->setMinimumHeight(40);
    fieldRow->addWidget(quickField_, 1);
    quickColumn->addLayout(fieldRow);
    chips_ = nullptr;
    auto* chipsHolder = new QWidget(quickLine_);
    chipsHolder->setObjectName(QStringLiteral("inbox.quick.chips"));
    auto* chipsLayout = new QHBoxLayout(chipsHolder);
    chipsLayout->setContentsMargins(36, 0, 0, 0);
    chipsLayout->setSpacing(10);
    quickColumn->addWidget(chipsHolder);
    quickProblem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, quickLine_);
    quickProblem_->setObjectName(QStringLiteral("inbox.quick.problem"));
    quickProblem_->setContentsMargins(36, 0, 0, 0);
    quickColumn->addWidget(quickProblem_);
    quickLine_->hide();
    connect(quickField_, &QLineEdit::textEdited, &inbox, &InboxModel::setNewWords);
    connect(quickField_, &QLineEdit::returnPressed, &inbox, &InboxModel::saveQuickTask);
    quickField_->installEventFilter(this);
    connect(&inbox, &InboxModel::wordsChanged, this, &InboxView::renderQuickLine);
    connect(&inbox, &InboxModel::focusQuickLine, this, [this] { quickField_->setFocus(Qt::OtherFocusReason); });

    addButton_ = new QLIconButton("plus", QStringLiteral("New task"), QLIconSize::regular, true, QLButtonPhase::idle(), std::nullopt,
                                  [this] { startAdding(); }, root_);
    addButton_->setObjectName(QStringLiteral("inbox.add"));
    addButton_->setFixedSize(56, 56);
    addButton_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(addButton_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("New task…"), this, &InboxView::showNewTaskSheet);
        menu.exec(addButton_->mapToGlobal(at));
    });
    root_->installEventFilter(this);

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), root_);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &InboxView::refresh);
    auto* newTask = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), root_);
    newTask->setContext(Qt::WidgetWithChildrenShortcut);
    connect(newTask, &QShortcut::activated, this, [this] {
        if (needs_.inbox.tasksOn()) startAdding();
    });

    connect(&inbox, &InboxModel::changed, this, &InboxView::rebuild);
    connect(&needs_.cards.model, &AppModel::changed, this, &InboxView::rebuild);
    connect(&needs_.navigator.router(), &Router::changed, this, &InboxView::routerChanged);
    rebuild();
    renderQuickLine();
    routerChanged();
    inbox.load();
}

InboxView::~InboxView() = default;

QDate InboxView::today() const { return needs_.cards.clock.now().toLocalTime().date(); }

void InboxView::setQuery(const QString& query) {
    if (query_ == query) return;
    query_ = query;
    rebuild();
}

void InboxView::refresh() { needs_.inbox.load(); }

void InboxView::push(const InboxPlace& place) { stack_->push(place); }

void InboxView::startAdding() {
    needs_.inbox.setAdding(true);
    // The line takes the keyboard once it has appeared.
    QPointer<QLineEdit> field(quickField_);
    QTimer::singleShot(addFocusDelayMs, this, [field] {
        if (field) field->setFocus(Qt::OtherFocusReason);
    });
}

void InboxView::showNewTaskSheet() {
    auto* sheet = new NewTaskSheet(needs_.inbox.tasks(), needs_.cards.model, this);
    needs_.navigator.presentSheet(sheet, this);
}

void InboxView::routerChanged() {
    Router& router = needs_.navigator.router();
    if (!router.openApproval()) return;
    const QString id = *router.openApproval();
    router.setOpenApproval(std::nullopt);
    needs_.inbox.openApproval(id);
}

bool InboxView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == root_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        // The round button floats over the list, 20 from the trailing edge and 16 from the bottom.
        addButton_->move(root_->width() - addButton_->width() - 20, root_->height() - addButton_->height() - 16);
        addButton_->raise();
    }
    if (watched == quickField_ && event->type() == QEvent::FocusOut) needs_.inbox.quickFocusLost();
    return QWidget::eventFilter(watched, event);
}

void InboxView::renderQuickLine() {
    const InboxModel& inbox = needs_.inbox;
    if (quickField_->text() != inbox.newWords()) quickField_->setText(inbox.newWords());
    auto* holder = quickLine_->findChild<QWidget*>(QStringLiteral("inbox.quick.chips"));
    for (QWidget* old : holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) old->deleteLater();
    const QuickTask preview = inbox.quickPreview();
    auto* chipsLayout = static_cast<QHBoxLayout*>(holder->layout());
    while (QLayoutItem* item = chipsLayout->takeAt(0)) delete item;
    if (preview.due) chipsLayout->addWidget(chip("calendar", LocaleText::skeleton(*preview.due, QStringLiteral("EEEMMMdjmm")), holder));
    if (preview.assigneeId) chipsLayout->addWidget(chip("person.crop.circle", needs_.cards.model.botName(preview.assigneeId), holder));
    chipsLayout->addStretch(1);
    holder->setVisible(preview.due || preview.assigneeId);
    quickProblem_->setText(inbox.addProblem().value_or(QString()));
    quickProblem_->setVisible(inbox.addProblem().has_value());
}

QWidget* InboxView::placeRow(const QString& title, std::optional<qsizetype> count) {
    auto* row = new QLRow(title, std::nullopt, 1, QFont::Normal, nullptr, trailing(count, content_));
    row->leadingColumn()->hide();
    auto* button = new QLRowButton(row, content_);
    button->setObjectName(QStringLiteral("inbox.list.") + title);
    button->setAccessibleName(count ? QStringLiteral("%1, %2").arg(title).arg(*count) : title);
    connect(button, &QAbstractButton::clicked, this, [this, title] { push(InboxPlace{InboxPlace::Kind::list, title}); });
    return button;
}

QWidget* InboxView::botRow(const Agent& bot) {
    const AppModel& model = needs_.cards.model;
    BotViewInput face;
    face.look = model.lookForKey(bot.roleKey(), bot.id);
    face.key = bot.roleKey();
    face.size = 24;
    face.animated = false;
    const qsizetype count = lists_.botTasks(bot.id).size();
    const QString name = model.displayName(bot);
    auto* row = new QLRow(name, std::nullopt, 1, QFont::Normal, new BotView(needs_.cards.kit, face), trailing(count > 0 ? std::optional(count) : std::nullopt, content_));
    auto* button = new QLRowButton(row, content_);
    button->setObjectName(QStringLiteral("inbox.bot.") + bot.id);
    button->setAccessibleName(count > 0 ? QStringLiteral("%1, %2").arg(name).arg(count) : name);
    const QString id = bot.id;
    connect(button, &QAbstractButton::clicked, this, [this, id] { push(InboxPlace{InboxPlace::Kind::bot, id}); });
    return button;
}

void InboxView::rebuild() {
    InboxModel& inbox = needs_.inbox;
    const AppModel& model = needs_.cards.model;
    const QDate day = today();
    lists_ = InboxLists::derive(inbox.tasks().tasks(), inbox.approvals(), query_, day);
    const bool tasksOn = inbox.tasksOn();
    addButton_->setVisible(tasksOn && !inbox.showsProblem());

    // Error stage, empty stage or the list. A stage is made again only when it changes.
    Stage next = Stage::list;
    if (inbox.showsProblem())
        next = Stage::problem;
    else if (inbox.inboxLoaded() && inbox.approvals().isEmpty() && lists_.activeTasks.isEmpty() && lists_.logbookTasks.isEmpty() &&
             !inbox.adding() && query_.isEmpty())
        next = Stage::empty;
    if (next != stage_ || (next != Stage::list && !botStage_)) {
        stage_ = next;
        if (botStage_) {
            botStage_->hide();
            botStage_->deleteLater();
            botStage_ = nullptr;
        }
        if (next != Stage::list) {
            BotStage::Input input;
            input.look = model.mainBotLook();
            input.key = model.mainAgent() ? model.mainAgent()->roleKey() : QStringLiteral("ops");
            input.centerAt = 0.38;
            input.nudges = true;
            input.pointsAt = BotStage::Point::action;
            if (next == Stage::problem) {
                input.size = 80;
                input.line = QStringLiteral("I could not read your tasks.");
                input.detail = inbox.approvalsError();
                input.isError = true;
                QPointer<InboxModel> target(&inbox);
                input.action = QLAction{QStringLiteral("Try again"), std::nullopt, [target]() -> QCoro::Task<std::optional<QString>> {
                                            if (!target) co_return std::nullopt;
                                            co_return co_await target->tryAgain();
                                        }};
            } else {
                input.size = 88;
                input.line = QStringLiteral("Give me something to do.");
                input.detail = QStringLiteral("Or tell me in chat and I will make the task for you.");
                if (tasksOn) {
                    QPointer<InboxView> self(this);
                    input.action = QLAction{QStringLiteral("New task"), std::nullopt, [self]() -> QCoro::Task<std::optional<QString>> {
                                                if (self) self->startAdding();
                                                co_return std::nullopt;
                                            }};
                }
            }
            botStage_ = new BotStage(needs_.cards.kit, input, stageHolder_);
            botStage_->setObjectName(next == Stage::problem ? QStringLiteral("inbox.problem") : QStringLiteral("inbox.empty"));
            stageLayout_->addWidget(botStage_);
        }
    }
    stageHolder_->setVisible(stage_ != Stage::list);
    scroll_->setVisible(stage_ == Stage::list);

    // The list: every section made again, but the approval cards are kept (an answer may be under way
    // in one), and so is the quick line.
    QWidget* focus = window() ? window()->focusWidget() : nullptr;
    const QString focused = focus && content_->isAncestorOf(focus) && focus != quickField_ ? focus->objectName() : QString();
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && widget != quickLine_) {
            // The kept cards leave their section before it goes.
            for (InboxApprovalRow* row : widget->findChildren<InboxApprovalRow*>()) {
                row->hide();
                row->setParent(content_);
            }
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto openTask = [this](const QString& id) { push(InboxPlace{InboxPlace::Kind::task, id}); };
    const auto openApproval = [this](const QString& id) { push(InboxPlace{InboxPlace::Kind::approval, id}); };

    // 1. The Inbox section.
    auto* inboxSection = new QWidget(content_);
    inboxSection->setObjectName(QStringLiteral("inbox.section.inbox"));
    auto* inboxColumn = new QVBoxLayout(inboxSection);
    inboxColumn->setContentsMargins(0, 0, 0, 0);
    inboxColumn->setSpacing(0);
    if (inbox.adding()) {
        quickLine_->setParent(inboxSection);
        inboxColumn->addWidget(quickLine_);
        quickLine_->show();
    } else {
        quickLine_->hide();
        quickLine_->setParent(content_);
    }
    QList<QWidget*> items;
    QHash<QString, QPointer<InboxApprovalRow>> keptRows;
    for (const Approval& approval : lists_.shownApprovals) {
        InboxApprovalRow* row = approvalRows_.value(approval.id);
        if (!row || !(row->approval() == approval))
            row = new InboxApprovalRow(needs_.cards, inbox, approval, openApproval, inboxSection);
        keptRows.insert(approval.id, row);
        items.append(row);
    }
    for (auto it = approvalRows_.cbegin(); it != approvalRows_.cend(); ++it)
        if (it.value() && keptRows.value(it.key()) != it.value()) it.value()->deleteLater();
    approvalRows_ = keptRows;
    for (const QList<QLTask>* list : {&lists_.needsYouTasks, &lists_.inboxTasks})
        for (const QLTask& task : *list) items.append(new InboxTaskRow(needs_.cards.kit, inbox, needs_.cards.model, task, day, openTask, inboxSection));
    if (items.isEmpty() && inbox.inboxLoaded()) {
        auto* zero = new QLText(QStringLiteral("Inbox zero. Nothing waits on you."), QLFont::subheadline(), QLText::Tone::secondary, 0, inboxSection);
        zero->setObjectName(QStringLiteral("inbox.zero"));
        zero->setContentsMargins(0, 8, 0, 8);
        inboxColumn->addWidget(zero);
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        items.at(i)->setParent(inboxSection);
        items.at(i)->show();
        inboxColumn->addWidget(items.at(i));
        if (i + 1 < items.size()) inboxColumn->addWidget(new QLRowDivider(36, inboxSection));
    }
    column_->addWidget(inboxSection);

    // 2. Today.
    if (!lists_.todayTasks.isEmpty()) {
        auto* today = new QWidget(content_);
        today->setObjectName(QStringLiteral("inbox.section.today"));
        auto* todayColumn = new QVBoxLayout(today);
        todayColumn->setContentsMargins(0, 0, 0, 0);
        todayColumn->setSpacing(12);
        todayColumn->addWidget(new QLSectionHeader(QStringLiteral("Today"), QString::number(lists_.todayTasks.size()), {}, today));
        auto* rows = new QLRowGroup(36, today);
        rows->setItems(lists_.todayTasks, [&](const QLTask& task) -> QWidget* {
            return new InboxTaskRow(needs_.cards.kit, inbox, needs_.cards.model, task, day, openTask, rows);
        });
        todayColumn->addWidget(rows);
        column_->addWidget(today);
    }

    // 3. The places.
    auto* places = new QLRowGroup(0, content_);
    places->setObjectName(QStringLiteral("inbox.section.places"));
    QList<QWidget*> placeRows;
    const QList<std::pair<QString, qsizetype>> counted{{QStringLiteral("Upcoming"), lists_.upcomingTasks.size()},
                                                       {QStringLiteral("Anytime"), lists_.anytimeTasks.size()},
                                                       {QStringLiteral("Logbook"), lists_.logbookTasks.size()}};
    for (const auto& [title, count] : counted)
        if (count > 0) placeRows.append(placeRow(title, count));
    placeRows.append(placeRow(QStringLiteral("Done"), std::nullopt));
    placeRows.append(placeRow(QStringLiteral("Library"), std::nullopt));
    places->setRows(placeRows);
    column_->addWidget(places);

    // 4. The bots, when the service offers tasks.
    if (!model.agents().isEmpty() && tasksOn) {
        auto* bots = new QWidget(content_);
        bots->setObjectName(QStringLiteral("inbox.section.bots"));
        auto* botsColumn = new QVBoxLayout(bots);
        botsColumn->setContentsMargins(0, 0, 0, 0);
        botsColumn->setSpacing(12);
        botsColumn->addWidget(new QLSectionHeader(QStringLiteral("Bots"), std::nullopt, {}, bots));
        auto* rows = new QLRowGroup(36, bots);
        rows->setItems(model.agents(), [&](const Agent& bot) { return botRow(bot); });
        botsColumn->addWidget(rows);
        column_->addWidget(bots);
    }
    column_->addStretch(1);
    renderQuickLine();

    if (!focused.isEmpty())
        if (auto* again = content_->findChild<QWidget*>(focused); again && again->focusPolicy() != Qt::NoFocus)
            again->setFocus(Qt::OtherFocusReason);
    scrollToExpanded();
    Q_EMIT listChanged();
}

void InboxView::scrollToExpanded() {
    const std::optional<QString>& expanded = needs_.inbox.expanded();
    if (expanded == scrolledTo_) return;
    scrolledTo_ = expanded;
    if (!expanded) return;
    const QString name = expanded->startsWith(QLatin1String("a:")) ? QStringLiteral("inbox.approval.") + expanded->mid(2)
                                                                    : QStringLiteral("inbox.task.") + expanded->mid(2);
    QPointer<QWidget> row = content_->findChild<QWidget*>(name);
    if (!row) return;
    // After the layout has placed the row: its centre goes to the centre of the view.
    QTimer::singleShot(0, this, [this, row] {
        if (!row) return;
        const int centre = row->mapTo(content_, QPoint(0, row->height() / 2)).y();
        scroll_->verticalScrollBar()->setValue(centre - scroll_->viewport()->height() / 2);
    });
}

QWidget* InboxView::placePage(const InboxPlace& place) {
    InboxModel& inbox = needs_.inbox;
    const auto openTask = [this](const QString& id) { push(InboxPlace{InboxPlace::Kind::task, id}); };
    switch (place.kind) {
    case InboxPlace::Kind::list:
        if (place.value == QLatin1String("Library")) return needs_.navigator.page(Route::of(Route::Kind::library), stack_);
        if (place.value == QLatin1String("Done"))
            return new InboxDoneView(needs_.cards.kit, needs_.cards.model, needs_.cards.actions, needs_.api, inbox.decided());
        if (place.value == QLatin1String("Upcoming")) return new InboxListView(place.value, lists_.upcomingTasks, openTask);
        if (place.value == QLatin1String("Anytime")) return new InboxListView(place.value, lists_.anytimeTasks, openTask);
        return new InboxListView(place.value, lists_.logbookTasks, openTask);
    case InboxPlace::Kind::bot: {
        const AppModel& model = needs_.cards.model;
        QString title = model.mainBotName();
        if (const auto bot = model.agent(place.value))
            title = model.displayName(*bot);
        else if (const auto main = model.mainAgent())
            title = model.displayName(*main);
        return new InboxListView(title, lists_.botTasks(place.value), openTask);
    }
    case InboxPlace::Kind::task:
        return new TaskDetailView(needs_.api, inbox.tasks(), needs_.cards.model, needs_.navigator.router(), needs_.markdown, place.value,
                                  nullptr, [navigator = QPointer<Navigator>(&needs_.navigator)](const QString& jobId, QWidget* parent) -> QWidget* {
                                      return navigator ? navigator->page(Route::of(Route::Kind::fixProposal, jobId), parent) : nullptr;
                                  });
    case InboxPlace::Kind::approval: {
        for (const Approval& approval : inbox.approvals())
            if (approval.id == place.value) {
                Route route = Route::of(Route::Kind::approvalPage, approval.id);
                route.record = QVariant::fromValue(approval);
                return needs_.navigator.page(route, stack_);
            }
        // No longer waiting: an empty page.
        auto* gone = new QWidget;
        gone->setWindowTitle(QStringLiteral("Approval"));
        return gone;
    }
    }
    return nullptr;
}

#include "moc_InboxView.cpp"
