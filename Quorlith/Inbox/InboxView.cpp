#include "Quorlith/Inbox/InboxView.h"

#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Platform/Haptics.h"

#include "Quorlith/BotFace/BotStage.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/GrowingField.h"
#include "Quorlith/Design/QLSearchField.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Inbox/InboxAddButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Inbox/InboxApprovalRow.h"
#include "Quorlith/Inbox/InboxDoneView.h"
#include "Quorlith/Inbox/InboxListView.h"
#include "Quorlith/Inbox/InboxSectionSlot.h"
#include "Quorlith/Inbox/InboxTaskList.h"
#include "Quorlith/Inbox/InboxTaskRow.h"
#include "Quorlith/Inbox/NewTaskSheet.h"
#include "Quorlith/Inbox/TaskDetailView.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Inbox/InboxModel.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "Quorlith/Views/ContextSettingsButton.h"
#include "Quorlith/Wire/LocaleText.h"

#include <algorithm>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QTimer>
#include <QVariantAnimation>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int inboxColumnWidth = 680;
constexpr int addFocusDelayMs = 150;
constexpr int listTopPadding = 8;
constexpr int quickFieldMaxLines = 8;
constexpr qreal rowDividerInset = 36;
// The room between two sections of the page.
constexpr int sectionGap = 32;

// A glyph and words, as the quick line's chips show what it understood; the words change in place.
QWidget* chip(SymbolName glyph, QLText** words, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto* icon = new QLabel(holder);
    // Drawn again in the appearance's colour when it changes.
    const auto draw = [icon, glyph] {
        icon->setPixmap(Glyphs::pixmap(glyph, QLFont::footnote(QFont::Medium).pixelSize(), Color::secondary(), icon->devicePixelRatioF()));
    };
    draw();
    new AppearanceWatch(icon, draw);
    line->addWidget(icon);
    *words = new QLText(QString(), QLFont::footnote(QFont::Medium), QLText::Tone::secondary, 1, holder);
    line->addWidget(*words);
    return holder;
}

// The trailing part of a place or bot row: the count (hidden without one) and a chevron.
QWidget* trailing(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* count = new QLText(QString(), QLFont::monospacedDigits(QLFont::subheadline()), QLText::Tone::secondary, 1, holder);
    count->setObjectName(QStringLiteral("inbox.count"));
    line->addWidget(count, 0, Qt::AlignVCenter);
    // The chevron at the footnote's size (semibold), in the tertiary colour.
    auto* chevron = new QLGlyph(SymbolName("chevron.right"), QLFont::footnote(QFont::DemiBold).pixelSize(), false, holder);
    chevron->setObjectName(QStringLiteral("inbox.chevron"));
    chevron->setColor(Color::tertiary());
    new AppearanceWatch(chevron, [chevron] { chevron->setColor(Color::tertiary()); });
    line->addWidget(chevron, 0, Qt::AlignVCenter);
    return holder;
}

// A place or bot row reads as one line centred across: the face, the title, the count and the chevron
// (the kit's row tops its parts, for rows whose title may take more lines).
void centreAcross(QLRow* row) {
    QLayout* line = row->layout();
    for (int i = 0; i < line->count(); ++i) {
        QLayoutItem* item = line->itemAt(i);
        if (QLayout* texts = item->layout()) {
            // The title takes the row's height and draws its one line in the middle of it.
            for (int j = texts->count() - 1; j >= 0; --j)
                if (texts->itemAt(j)->spacerItem()) delete texts->takeAt(j);
        } else {
            item->setAlignment(Qt::AlignVCenter);
        }
    }
    row->titleText()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    line->invalidate();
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
    auto* searchBox = new QLSearchField(QStringLiteral("Search"), root_);
    searchBox->setObjectName(QStringLiteral("inbox.searchBox"));
    search_ = searchBox->field();
    search_->setObjectName(QStringLiteral("inbox.search"));
    connect(search_, &QLineEdit::textChanged, this, &InboxView::setQuery);
    bar->addWidget(searchBox);
    auto* refreshButton = new QToolButton(root_);
    refreshButton->setObjectName(QStringLiteral("inbox.refresh"));
    refreshButton->setToolTip(QStringLiteral("Refresh (F5)"));
    refreshButton->setAccessibleName(QStringLiteral("Refresh"));
    refreshButton->setAutoRaise(true);
    const auto drawRefresh = [refreshButton] {
        refreshButton->setIcon(QIcon(Glyphs::pixmap("arrow.clockwise", 16, Color::ink(), refreshButton->devicePixelRatioF())));
    };
    drawRefresh();
    new AppearanceWatch(refreshButton, drawRefresh);
    connect(refreshButton, &QToolButton::clicked, this, &InboxView::refresh);
    bar->addWidget(refreshButton);
    // The approvals' own settings, beside the approvals that wait here; the sheet is the Settings
    // area's, asked for by route.
    auto* gear = new ContextSettingsButton(QStringLiteral("inbox.settings"), root_);
    connect(gear, &QAbstractButton::clicked, this,
            [this] { needs_.navigator.present(Route::of(Route::Kind::screenSettings, {}, QStringLiteral("approvals")), this); });
    bar->addWidget(gear);
    rootLayout->addLayout(bar);

    stageHolder_ = new QWidget(root_);
    stageLayout_ = new QVBoxLayout(stageHolder_);
    stageLayout_->setContentsMargins(0, 0, 0, 0);
    rootLayout->addWidget(stageHolder_, 1);

    const ScrollColumn scrolled = makeScrollColumn(
        root_, {.margins = {20, listTopPadding, 20, 120}, .spacing = 0, .maximumWidth = inboxColumnWidth, .place = ScrollColumnLook::Place::centred});
    scroll_ = scrolled.area;
    scroll_->setObjectName(QStringLiteral("inbox.scroll"));
    content_ = scrolled.content;
    QVBoxLayout* column = scrolled.column;
    scrollTimer_ = new QTimer(this);
    scrollTimer_->setSingleShot(true);
    scrollTimer_->setInterval(0);
    connect(scrollTimer_, &QTimer::timeout, this, &InboxView::centreOnScrollTarget);
    // Only a person's scrolling triggers an action (wheel, keys, the bar itself): it ends the centring.
    connect(scroll_->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        scrollTarget_.clear();
        stopScrolling();
    });
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, scrollTimer_, qOverload<>(&QTimer::start));
    scroll_->viewport()->installEventFilter(this);
    rootLayout->addWidget(scroll_, 1);

    // 1. The Inbox section: the quick line (while it is open), the line for an empty Inbox, and the
    // waiting approvals and the to-dos that need the owner.
    auto* inboxSection = new QWidget(content_);
    inboxSection->setObjectName(QStringLiteral("inbox.section.inbox"));
    auto* inboxColumn = new QVBoxLayout(inboxSection);
    inboxColumn->setContentsMargins(0, 0, 0, 0);
    inboxColumn->setSpacing(0);
    column->addWidget(inboxSection);

    quickLine_ = new QWidget(inboxSection);
    quickLine_->setObjectName(QStringLiteral("inbox.quick"));
    auto* quickColumn = new QVBoxLayout(quickLine_);
    quickColumn->setContentsMargins(0, 0, 0, 8);
    quickColumn->setSpacing(6);
    // The field row stands at least 52 high, the circle centred on the field's first line's height.
    auto* fieldHolder = new QWidget(quickLine_);
    fieldHolder->setObjectName(QStringLiteral("inbox.quick.row"));
    fieldHolder->setMinimumHeight(52);
    auto* fieldRow = new QHBoxLayout(fieldHolder);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->setSpacing(12);
    auto* circle = new QLabel(fieldHolder);
    circle->setFixedWidth(24);
    circle->setObjectName(QStringLiteral("inbox.quick.circle"));
    // Base 22, light, growing with the text up to 1.4 times; it only marks the line as a to-do.
    const auto drawCircle = [circle] {
        circle->setPixmap(Glyphs::pixmap("circle", QLScaledGlyph{22, QFont::Light, 1.4, false}.size(), Color::tertiary(), circle->devicePixelRatioF()));
    };
    drawCircle();
    new AppearanceWatch(circle, drawCircle);
    fieldRow->addWidget(circle);
    // Grows downward as the words wrap; Return sends the to-do (the words stay one sentence).
    quickField_ = new QPlainTextEdit(fieldHolder);
    quickField_->setObjectName(QStringLiteral("inbox.quick.field"));
    quickField_->setPlaceholderText(QStringLiteral("New to-do"));
    quickField_->setAccessibleName(QStringLiteral("New to-do"));
    quickField_->setFrameShape(QFrame::NoFrame);
    quickField_->setTabChangesFocus(true);
    quickField_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    quickField_->viewport()->setAutoFillBackground(false);
    quickField_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    GrowingField::attach(quickField_, 1, quickFieldMaxLines, 4);
    fieldRow->addWidget(quickField_, 1);
    quickColumn->addWidget(fieldHolder);
    chips_ = new QWidget(quickLine_);
    chips_->setObjectName(QStringLiteral("inbox.quick.chips"));
    auto* chipsLayout = new QHBoxLayout(chips_);
    chipsLayout->setContentsMargins(36, 0, 0, 0);
    chipsLayout->setSpacing(10);
    dueChip_ = chip("calendar", &dueChipText_, chips_);
    chipsLayout->addWidget(dueChip_);
    botChip_ = chip("person.crop.circle", &botChipText_, chips_);
    chipsLayout->addWidget(botChip_);
    chipsLayout->addStretch(1);
    chips_->hide();
    quickColumn->addWidget(chips_);
    quickProblem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, quickLine_);
    quickProblem_->setObjectName(QStringLiteral("inbox.quick.problem"));
    quickProblem_->setContentsMargins(36, 0, 0, 0);
    quickColumn->addWidget(quickProblem_);
    // The line opens on its own spring, pushing what stands below it down as it grows.
    quickSlot_ = new InboxSectionSlot(quickLine_, 0, inboxSection, needs_.cards.kit.lowPower(), inboxSection);
    inboxColumn->addWidget(quickSlot_);
    connect(quickField_, &QPlainTextEdit::textChanged, this, [this] { needs_.inbox.setNewWords(quickField_->toPlainText()); });
    quickField_->installEventFilter(this);
    quickSuccesses_ = inbox.successes();
    connect(&inbox, &InboxModel::wordsChanged, this, &InboxView::renderQuickLine);
    connect(&inbox, &InboxModel::focusQuickLine, this, [this] { quickField_->setFocus(Qt::OtherFocusReason); });

    zero_ = new QLText(QStringLiteral("Inbox zero. Nothing waits on you."), QLFont::subheadline(), QLText::Tone::secondary, 0, inboxSection);
    zero_->setObjectName(QStringLiteral("inbox.zero"));
    zero_->setContentsMargins(0, 8, 0, 8);
    zero_->hide();
    inboxColumn->addWidget(zero_);
    // The rows of every list here come, go and glide on the one rows' spring.
    const auto arrive = [this](QWidget* row) {
        QLTransition::arrive(row, {}, InboxTaskList::rowsAnimation(), &needs_.cards.kit.lowPower());
    };
    const auto leave = [this](QWidget* row, std::function<void()> done) {
        QLTransition::leave(row, {}, InboxTaskList::rowsAnimation(), &needs_.cards.kit.lowPower(), std::move(done));
    };
    const auto glide = [this](QWidget* row, std::function<void(qreal, bool)> step) {
        QLTransition::drive(row, QLTransition::Transition::glide, InboxTaskList::rowsAnimation(), &needs_.cards.kit.lowPower(), true,
                            std::move(step));
    };
    inboxRows_ = new VirtualColumn(VirtualColumn::Look{.dividerInset = rowDividerInset, .estimatedHeight = 180}, inboxSection);
    inboxRows_->setObjectName(QStringLiteral("inbox.rows.inbox"));
    inboxRows_->setAccessibleName(QStringLiteral("Approvals"));
    // A card out of view is kept while its answer is under way or its outcome shows, or while it
    // holds its own words (the column keeps the keyboard and popups by itself).
    inboxRows_->setHolds([](const QWidget* row) {
        const auto* approvalRow = qobject_cast<const InboxApprovalRow*>(row);
        const ApprovalCardView* card = approvalRow ? approvalRow->card() : nullptr;
        if (!card) return false;
        if (card->state() != ApprovalCardView::State::pending || card->settledOutcome()) return true;
        return card->ownWordsField() && !card->ownWordsField()->toPlainText().isEmpty();
    });
    // A card that comes into the waiting list fades in, and one that leaves fades out, on the list's
    // spring.
    inboxRows_->setArrival(arrive);
    inboxRows_->setLeave(leave);
    // The cards that stay glide to their new places on the same spring.
    inboxRows_->setGlide(glide);
    // A search's change moves them too: the cards it hides fade out, those it shows fade in (near the
    // view), the others glide.
    inboxRows_->setFilterMotion(true);
    inboxColumn->addWidget(inboxRows_);
    // A card kept for the person at it goes once they leave it (after the focus has settled: a card
    // that shows its outcome hands the keyboard on to itself).
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this] {
        if (staying_.isEmpty()) return;
        QMetaObject::invokeMethod(this, [this] {
            if (!staying_.isEmpty()) renderInboxSection();
        }, Qt::QueuedConnection);
    });
    inboxTasks_ = taskList(QStringLiteral("Inbox"));
    inboxTasks_->setObjectName(QStringLiteral("inbox.tasks.inbox"));
    const LowPower& power = needs_.cards.kit.lowPower();
    inboxTasksSlot_ = new InboxSectionSlot(inboxTasks_, 0, inboxSection, power, inboxSection);
    inboxColumn->addWidget(inboxTasksSlot_);

    // 2. Today.
    todaySection_ = new QWidget(content_);
    todaySection_->setObjectName(QStringLiteral("inbox.section.today"));
    auto* todayColumn = new QVBoxLayout(todaySection_);
    todayColumn->setContentsMargins(0, 0, 0, 0);
    todayColumn->setSpacing(12);
    todayHeader_ = new QLSectionHeader(QStringLiteral("Today"), QStringLiteral("0"), {}, todaySection_);
    todayColumn->addWidget(todayHeader_);
    todayTasks_ = taskList(QStringLiteral("Today"));
    todayTasks_->setObjectName(QStringLiteral("inbox.tasks.today"));
    todayColumn->addWidget(todayTasks_);
    todaySlot_ = new InboxSectionSlot(todaySection_, sectionGap, inboxSection, power, content_);
    column->addWidget(todaySlot_);
    column->addSpacing(sectionGap);

    // 3. The places.
    placeRows_ = new KeyedRows(KeyedRows::Look{.dividerInset = 0}, content_);
    placeRows_->setObjectName(QStringLiteral("inbox.section.places"));
    // A place that comes with its first to-do fades in, and one that empties fades out, on the rows'
    // spring.
    placeRows_->setArrival(arrive);
    placeRows_->setLeave(leave);
    // The places that stay glide to their new places as one comes or goes.
    placeRows_->setGlide(glide);
    column->addWidget(placeRows_);

    // 4. The bots, when the service offers tasks.
    botsSection_ = new QWidget(content_);
    botsSection_->setObjectName(QStringLiteral("inbox.section.bots"));
    auto* botsColumn = new QVBoxLayout(botsSection_);
    botsColumn->setContentsMargins(0, 0, 0, 0);
    botsColumn->setSpacing(12);
    botsColumn->addWidget(new QLSectionHeader(QStringLiteral("Bots"), std::nullopt, {}, botsSection_));
    botRows_ = new KeyedRows(KeyedRows::Look{.dividerInset = rowDividerInset}, botsSection_);
    botRows_->setObjectName(QStringLiteral("inbox.rows.bots"));
    // The bots that stay glide to their new places as one comes or goes, on the rows' spring.
    botRows_->setGlide(glide);
    botsColumn->addWidget(botRows_);
    botsSlot_ = new InboxSectionSlot(botsSection_, sectionGap, inboxSection, power, content_);
    column->addWidget(botsSlot_);
    column->addStretch(1);

    addButton_ = new InboxAddButton(QStringLiteral("New task"), [this] { startAdding(); }, root_);
    addButton_->setObjectName(QStringLiteral("inbox.add"));
    addButton_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(addButton_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        auto* menu = new QMenu(addButton_);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("New task…"), this, &InboxView::showNewTaskSheet);
        menu->popup(addButton_->mapToGlobal(at));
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
    auto* find = new QShortcut(QKeySequence::Find, root_);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });

    connect(&inbox, &InboxModel::changed, this, &InboxView::render);
    connect(&needs_.cards.model, &AppModel::changed, this, &InboxView::render);
    connect(&needs_.navigator.router(), &Router::changed, this, &InboxView::routerChanged);
    render();
    routerChanged();
    inbox.load();
}

InboxView::~InboxView() {
    // The rows go after this body, moving the keyboard as they go: nothing of this screen is left to render.
    disconnect(focusWatch_);
}

QDate InboxView::today() const { return needs_.cards.clock.now().toLocalTime().date(); }

void InboxView::setQuery(const QString& query) {
    if (query_ == query) return;
    query_ = query;
    // What the search takes away fades out and what it brings fades in, as any change of the lists.
    render();
}

void InboxView::refresh() { needs_.inbox.load(); }

void InboxView::push(const InboxPlace& place) { stack_->push(place); }

QLMotion::Animation InboxView::quickLineAnimation() { return QLMotion::spring(0.35, 0.8); }

void InboxView::startAdding() {
    needs_.inbox.setAdding(true);
    // The line opens at the top of the list: a page scrolled down goes up to it.
    scrollTarget_.clear();
    const int lineTop = std::max(0, quickSlot_->mapTo(content_, QPoint()).y() - listTopPadding);
    if (scroll_->verticalScrollBar()->value() > lineTop) scrollTo(lineTop);
    // The line takes the keyboard once it has appeared.
    QPointer<QPlainTextEdit> field(quickField_);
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
    // Only the keyboard going elsewhere in the window closes a blank line; a menu or another window
    // taking it for a while does not.
    if (scrollTarget_ && (watched == scrollTarget_.data() || watched == scroll_->viewport())
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        scrollTimer_->start();
    if (watched == quickField_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            needs_.inbox.saveQuickTask();
            return true;
        }
    }
    if (watched == quickField_ && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) needs_.inbox.quickFocusLost();
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* InboxView::placeRow(const QString& title) {
    auto* row = new QLRow(title, std::nullopt, 1, QFont::Normal, nullptr, trailing(content_));
    row->leadingColumn()->hide();
    centreAcross(row);
    auto* button = new QLRowButton(row, content_);
    button->setObjectName(QStringLiteral("inbox.list.") + title);
    connect(button, &QAbstractButton::clicked, this, [this, title] { push(InboxPlace{InboxPlace::Kind::list, title}); });
    return button;
}

QWidget* InboxView::botRow(const Agent& bot) {
    auto* row = new QLRow(bot.id, std::nullopt, 1, QFont::Normal, new BotView(needs_.cards.kit, BotViewInput{}), trailing(content_));
    centreAcross(row);
    auto* button = new QLRowButton(row, content_);
    button->setObjectName(QStringLiteral("inbox.bot.") + bot.id);
    const QString id = bot.id;
    connect(button, &QAbstractButton::clicked, this, [this, id] { push(InboxPlace{InboxPlace::Kind::bot, id}); });
    return button;
}

qsizetype InboxView::rowsMade() const {
    return inboxRows_->madeCount() + inboxTasks_->madeCount() + todayTasks_->madeCount() + placeRows_->madeCount() +
           botRows_->madeCount();
}

InboxTaskList* InboxView::taskList(const QString& title) {
    auto* list = new InboxTaskList(needs_.cards.kit, needs_.inbox, needs_.cards.model,
                                   [this](const QString& id) { push(InboxPlace{InboxPlace::Kind::task, id}); }, content_);
    list->setAccessibleName(title);
    connect(list, &InboxTaskList::currentMoved, this, [this, list](const QRect& rect) { followCurrent(list, rect); });
    return list;
}

QList<QLTask> InboxView::placeItems(const InboxPlace& place) const {
    if (place.kind == InboxPlace::Kind::bot) return lists_.botTasks(place.value);
    if (place.value == QLatin1String("Upcoming")) return lists_.upcomingTasks;
    if (place.value == QLatin1String("Anytime")) return lists_.anytimeTasks;
    return lists_.logbookTasks;
}

QString InboxView::botTitle(const QString& botId) const {
    const AppModel& model = needs_.cards.model;
    if (const auto bot = model.agent(botId)) return model.displayName(*bot);
    if (const auto main = model.mainAgent()) return model.displayName(*main);
    return model.mainBotName();
}

QWidget* InboxView::placePage(const InboxPlace& place) {
    InboxModel& inbox = needs_.inbox;
    const auto openTask = [this](const QString& id) { push(InboxPlace{InboxPlace::Kind::task, id}); };
    switch (place.kind) {
    case InboxPlace::Kind::list:
        if (place.value == QLatin1String("Library")) return needs_.navigator.page(Route::of(Route::Kind::library), stack_);
        if (place.value == QLatin1String("Done"))
            return new InboxDoneView(needs_.cards.kit, needs_.cards.model, needs_.cards.actions, needs_.cards.clock, needs_.api, inbox.decided());
        [[fallthrough]];
    case InboxPlace::Kind::bot: {
        auto* page = new InboxListView(place.kind == InboxPlace::Kind::bot ? botTitle(place.value) : place.value, placeItems(place), openTask);
        placePages_.append({place, page});
        return page;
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
