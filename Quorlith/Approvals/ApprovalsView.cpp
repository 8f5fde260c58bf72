#include "Quorlith/Approvals/ApprovalsView.h"

#include "Quorlith/Approvals/ApprovalDetailView.h"
#include "Quorlith/Approvals/ApprovalRow.h"
#include "Quorlith/Approvals/ApprovalsEmpty.h"
#include "Quorlith/Approvals/HistoryRow.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLSegmentTab.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Approvals/ApprovalActions.h"
#include "Quorlith/Stores/Approvals/ApprovalHistoryStore.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "Quorlith/Views/ApprovalRules.h"
#include "Quorlith/Views/ErrorRow.h"
#include "Quorlith/Views/ContextSettingsButton.h"
#include "Quorlith/Views/QLTip.h"
#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/ServerText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// A tool button's symbol in a colour of the appearance shown, also after a change of it.
void tintSymbol(QToolButton* button, SymbolName symbol, qreal side, QColor (*color)()) {
    const auto tint = [button, symbol, side, color] { button->setIcon(QIcon(Glyphs::pixmap(symbol, side, color(), button->devicePixelRatioF()))); };
    tint();
    new AppearanceWatch(button, tint);
}

bool isPending(const Approval& approval) { return approval.status == QLatin1String("pending"); }

// Keeps a widget in the middle of the one it stands over, above its other children.
class CentredOver final : public QObject {
public:
    CentredOver(QWidget* child, QWidget* over) : QObject(over), child_(child) { place(over); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
            place(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void place(QWidget* over) {
        if (!child_) return;
        const QSize size = child_->sizeHint();
        child_->setGeometry(QRect(QPoint((over->width() - size.width()) / 2, (over->height() - size.height()) / 2), size));
        child_->raise();
    }
    QPointer<QWidget> child_;
};

// The rows answer their own right click with the answers a touch screen gives by swiping.
class RowMenuFilter final : public QObject {
public:
    RowMenuFilter(std::function<void(const QPoint&)> show, QObject* parent) : QObject(parent), show_(std::move(show)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu) return false;
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // From the keyboard (the Menu key, Shift+F10) the menu opens at the row's leading edge.
        auto* row = qobject_cast<QWidget*>(watched);
        if (menuEvent->reason() == QContextMenuEvent::Keyboard && row)
            show_(row->mapToGlobal(QPoint(12, row->height() / 2)));
        else
            show_(menuEvent->globalPos());
        return true;
    }

private:
    std::function<void(const QPoint&)> show_;
};

QLText* sectionHeader(const QString& title, QWidget* parent) {
    auto* header = new QLText(title, QLFont::footnote(QFont::DemiBold), QLText::Tone::secondary, 1, parent);
    header->setObjectName(QStringLiteral("approvals.section"));
    header->setContentsMargins(0, 12, 0, 2);
    return header;
}

}  // namespace

QList<ApprovalsView::Section> ApprovalsView::waitingSections(const QList<Approval>& items, const QDateTime& now) {
    Section soon{QStringLiteral("Runs out soon"), {}};
    Section high{QStringLiteral("High risk"), {}};
    Section waiting{QStringLiteral("Waiting"), {}};
    for (const Approval& approval : items) {
        if (approval.awaitsDecision()) {
            const auto expiry = parseISODate(approval.expiresAt);
            if (expiry && now.msecsTo(*expiry) < soonSeconds * 1000) {
                soon.items.append(approval);
                continue;
            }
        }
        if (ApprovalRules::riskLevel(approval) == ApprovalRules::RiskLevel::high)
            high.items.append(approval);
        else
            waiting.items.append(approval);
    }
    QList<Section> sections;
    for (Section* section : {&soon, &high, &waiting})
        if (!section->items.isEmpty()) sections.append(*section);
    return sections;
}

ApprovalsView::ApprovalsView(ApprovalCardNeeds needs, API api, Preferences& preferences, QWidget* parent)
    : ApprovalsView(std::move(needs), std::move(api), parent) {
    tip_ = new QLTipRow(preferences, {QLTip::approval()}, root_);
    tip_->setObjectName(QStringLiteral("approvals.tip"));
    // Above the list, under the tabs.
    static_cast<QVBoxLayout*>(root_->layout())->insertWidget(2, tip_);
    tip_->hide();
    rebuildList();
}

ApprovalsView::ApprovalsView(ApprovalCardNeeds needs, API api, QWidget* parent)
    : QWidget(parent), needs_(std::move(needs)), api_(std::move(api)), history_(std::make_unique<ApprovalHistoryStore>(api_)) {
    setObjectName(QStringLiteral("approvals.page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    root_ = new QWidget(stack_);
    auto* rootLayout = new QVBoxLayout(root_);
    rootLayout->setContentsMargins(20, 12, 20, 0);
    rootLayout->setSpacing(8);
    auto* bar = new QHBoxLayout;
    auto* title = new QLText(QStringLiteral("Approvals"), QLFont::headline(), QLText::Tone::primary, 1, root_);
    bar->addWidget(title);
    bar->addStretch(1);
    auto* refresh = new QToolButton(root_);
    refresh->setObjectName(QStringLiteral("approvals.refresh"));
    refresh->setToolTip(QStringLiteral("Refresh (F5)"));
    refresh->setAccessibleName(QStringLiteral("Refresh"));
    refresh->setAutoRaise(true);
    tintSymbol(refresh, SymbolName("arrow.clockwise"), 16, &Color::ink);
    connect(refresh, &QToolButton::clicked, this, &ApprovalsView::startLoad);
    bar->addWidget(refresh);
    // The settings that belong to this screen, in a sheet the host shows.
    auto* gear = new ContextSettingsButton(QStringLiteral("approvals.settings"), root_);
    connect(gear, &QAbstractButton::clicked, this, &ApprovalsView::settingsRequested);
    bar->addWidget(gear);
    rootLayout->addLayout(bar);

    // The "Show" picker: one segment per tab; setTab keeps exactly one of them checked.
    auto* picker = new QHBoxLayout;
    picker->setSpacing(0);
    auto makeSegment = [&](const QString& text) {
        auto* button = new QLSegmentTab(text, root_);
        button->setObjectName(QStringLiteral("approvals.tab.") + text);
        picker->addWidget(button);
        return button;
    };
    waitingTab_ = makeSegment(QStringLiteral("Waiting"));
    historyTab_ = makeSegment(QStringLiteral("History"));
    waitingTab_->setChecked(true);
    picker->addStretch(1);
    rootLayout->addLayout(picker);
    connect(waitingTab_, &QAbstractButton::clicked, this, [this] { setTab(Tab::waiting); });
    connect(historyTab_, &QAbstractButton::clicked, this, [this] { setTab(Tab::history); });

    // The rows take the keyboard; the area around them only scrolls.
    const ScrollColumn scrolled = makeScrollColumn(root_, {.margins = {0, 0, 0, 16}, .spacing = 6});
    scroll_ = scrolled.area;
    scroll_->setObjectName(QStringLiteral("approvals.scroll"));
    content_ = scrolled.content;
    list_ = new KeyedRows({.orientation = Qt::Vertical, .spacing = 6}, content_);
    list_->setObjectName(QStringLiteral("approvals.list"));
    scrolled.column->addWidget(list_);
    historyRows_ = new VirtualColumn(VirtualColumn::Look{.spacing = 6, .estimatedHeight = 44}, content_);
    historyRows_->setObjectName(QStringLiteral("approvals.history"));
    historyRows_->setAccessibleName(QStringLiteral("History"));
    historyRows_->hide();
    scrolled.column->addWidget(historyRows_);
    // The failure line stands at the end of either list.
    tail_ = new KeyedRows({.orientation = Qt::Vertical, .spacing = 6}, content_);
    tail_->setObjectName(QStringLiteral("approvals.tail"));
    scrolled.column->addWidget(tail_);
    scrolled.column->addStretch(1);
    rootLayout->addWidget(scroll_, 1);
    // Scrolling, or the list growing or shrinking under the view, may bring the history's end near.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ApprovalsView::historyNearEnd);
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ApprovalsView::historyNearEnd);
    connect(history_.get(), &ApprovalHistoryStore::changed, this, &ApprovalsView::rebuildList);
    // Over the list, in its middle, until the first read has ended.
    spinner_ = new QLSpinner(root_, 24);
    spinner_->setObjectName(QStringLiteral("approvals.spinner"));
    root_->installEventFilter(new CentredOver(spinner_, root_));
    spinner_->raise();
    stack_->addWidget(root_);

    // The tabs from the keyboard: Alt+1 Waiting, Alt+2 History.
    auto* waitingKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_1), this);
    waitingKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(waitingKey, &QShortcut::activated, this, [this] { setTab(Tab::waiting); });
    auto* historyKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_2), this);
    historyKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(historyKey, &QShortcut::activated, this, [this] { setTab(Tab::history); });

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &ApprovalsView::startLoad);

    connect(&needs_.router, &Router::changed, this, &ApprovalsView::routerChanged);
    // Names and faces follow the bot list and the main bot.
    connect(&needs_.model, &AppModel::changed, this, [this] {
        if (stack_->currentWidget() == root_) rebuildList();
    });
    rebuildList();
    startLoad();
    routerChanged();
}

ApprovalsView::~ApprovalsView() = default;

void ApprovalsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;  // the window coming back from the desktop's side is not a new visit
    // The first showing follows the read the page started as it was made.
    if (std::exchange(shownOnce_, true)) startLoad();
}

const QList<Approval>& ApprovalsView::history() const { return history_->items(); }

void ApprovalsView::startLoad() { runLoad(QPointer<ApprovalsView>(this)); }

QCoro::Task<> ApprovalsView::runLoad(QPointer<ApprovalsView> page) {
    if (page) co_await page->load();
}

QCoro::Task<> ApprovalsView::runHistory(QPointer<ApprovalsView> page) {
    if (page) co_await page->loadHistory();
}

QCoro::Task<> ApprovalsView::runOpen(QPointer<ApprovalsView> page, QString id) {
    if (page) co_await page->open(id);
}

QCoro::Task<> ApprovalsView::load() {
    QPointer<ApprovalsView> self(this);
    API api = api_;
    std::optional<QList<Approval>> answer;
    std::optional<QString> failure;
    const quint64 read = reads_.leave();
    try {
        const LenientList<Approval> list = co_await api.get<LenientList<Approval>>(pendingPath, 20);
        answer = list.items;
    } catch (const Failure& error) {
        failure = error.text();
    } catch (...) {
        failure = QStringLiteral("That did not go through. Try again.");
    }
    if (!self) co_return;
    // Two reads can cross on the wire (a second refresh while the first is out): an older answer landing
    // late never takes back what a newer one showed.
    if (!reads_.land(read)) co_return;
    if (answer) {
        QList<Approval> pending;
        for (const Approval& approval : *answer)
            if (isPending(approval)) pending.append(approval);
        items_ = pending;
        needs_.model.setNeedsYouCount(int(items_.size()));
        error_.reset();
    } else {
        error_ = failure;
    }
    loaded_ = true;
    spinner_->hide();
    rebuildList();
    if (tab_ == Tab::history) co_await loadHistory();
}

QCoro::Task<> ApprovalsView::loadHistory() {
    // The store outlives nothing of the page's: it dies with it, and its read then ends quietly.
    QPointer<ApprovalHistoryStore> store(history_.get());
    if (store) co_await store->load();
}

void ApprovalsView::historyNearEnd() {
    if (tab_ != Tab::history || !history_->hasMore() || history_->loading() || !historyRows_->isVisible()) return;
    QWidget* viewport = scroll_->viewport();
    // The column's own height, worked out as its rows were handed over: its geometry may not have
    // caught up with a page that just landed.
    const int end = historyRows_->mapTo(viewport, QPoint(0, 0)).y() + historyRows_->sizeHint().height();
    // Within a screenful below the view: the next page, before the reader gets there.
    if (end > 2 * viewport->height()) return;
    [](QPointer<ApprovalHistoryStore> store) -> QCoro::Task<> {
        if (store) co_await store->loadMore();
    }(QPointer<ApprovalHistoryStore>(history_.get()));
}

QCoro::Task<> ApprovalsView::open(QString approvalID) {
    QPointer<ApprovalsView> self(this);
    co_await load();
    if (!self) co_return;
    std::optional<Approval> found;
    for (const QList<Approval>* list : {static_cast<const QList<Approval>*>(&items_), &history_->items()})
        for (const Approval& approval : *list)
            if (!found && approval.id == approvalID) found = approval;
    if (found) pushDetail(*found);
    needs_.router.setOpenApproval(std::nullopt);
}

void ApprovalsView::routerChanged() {
    const auto& id = needs_.router.openApproval();
    if (id == lastOpenRequest_) return;
    lastOpenRequest_ = id;
    if (id) runOpen(QPointer<ApprovalsView>(this), *id);
}

void ApprovalsView::setTab(Tab tab) {
    tab_ = tab;
    waitingTab_->setChecked(tab == Tab::waiting);
    historyTab_->setChecked(tab == Tab::history);
    rebuildList();
    if (tab == Tab::history) runHistory(QPointer<ApprovalsView>(this));
}

void ApprovalsView::approveFromList(const Approval& approval) { runDecision(QPointer<ApprovalsView>(this), &needs_.actions, approval, true); }
void ApprovalsView::denyFromList(const Approval& approval) { runDecision(QPointer<ApprovalsView>(this), &needs_.actions, approval, false); }

QCoro::Task<> ApprovalsView::runDecision(QPointer<ApprovalsView> page, ApprovalActions* actions, Approval approval, bool approve) {
    ApprovalActions::Decided decided;
    if (approve)
        decided = co_await actions->approve(approval);
    else
        decided = co_await actions->reject(approval.id);
    if (!page) co_return;
    co_await page->load();
    if (!page) co_return;
    if (decided.problem) {
        page->error_ = decided.problem;
        page->rebuildList();
    }
}

QList<QWidget*> ApprovalsView::path() const {
    QList<QWidget*> pages;
    for (int i = 1; i < stack_->count(); ++i) pages.append(stack_->widget(i));
    return pages;
}

ApprovalDetailView* ApprovalsView::topDetail() const {
    if (stack_->count() < 2) return nullptr;
    return stack_->widget(stack_->count() - 1)->findChild<ApprovalDetailView*>();
}

void ApprovalsView::popPage() {
    if (stack_->count() < 2) return;
    QWidget* top = stack_->widget(stack_->count() - 1);
    stack_->removeWidget(top);
    top->deleteLater();
    stack_->setCurrentIndex(stack_->count() - 1);
    // The rows did not follow the bots while a page stood over them.
    if (stack_->currentWidget() == root_) rebuildList();
}

void ApprovalsView::pushDetail(const Approval& approval) {
    auto* page = new QWidget(stack_);
    page->setObjectName(QStringLiteral("approvals.detailPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 8, 12, 0);
    auto* header = new QHBoxLayout;
    auto* back = new QToolButton(page);
    back->setObjectName(QStringLiteral("approvals.back"));
    back->setText(QStringLiteral("Approvals"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setAutoRaise(true);
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tintSymbol(back, SymbolName("chevron.left"), 14, &Color::ink);
    header->addWidget(back);
    QPointer<ApprovalsView> self(this);
    QPointer<QWidget> pagePointer(page);
    auto dismiss = [self, pagePointer] {
        if (!self || !pagePointer) return;
        // Close this page (and any pushed over it) once the card has settled.
        while (self->stack_->count() > 1 && self->stack_->indexOf(pagePointer) >= 0) self->popPage();
    };
    auto* detail = new ApprovalDetailView(needs_, api_, approval, [self] {
        if (self) self->startLoad();
    }, dismiss, page);
    auto* title = new QLText(detail->title(), QLFont::headline(), QLText::Tone::primary, 1, page);
    title->setAlignment(Qt::AlignCenter);
    connect(detail, &QWidget::windowTitleChanged, title, &QLText::setText);
    header->addWidget(title, 1);
    header->addSpacing(back->sizeHint().width());
    layout->addLayout(header);
    layout->addWidget(detail, 1);
    connect(back, &QToolButton::clicked, this, &ApprovalsView::popPage);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ApprovalsView::popPage);
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
    // The keyboard starts on the card's first answer.
    if (ApprovalActionsRow* answers = detail->card()->actionsRow())
        for (QAbstractButton* button : answers->findChildren<QAbstractButton*>())
            if (button->isVisibleTo(page) && button->isEnabled() && button->focusPolicy() != Qt::NoFocus) {
                button->setFocus(Qt::OtherFocusReason);
                break;
            }
}

void ApprovalsView::showRowMenu(ApprovalRow* row, const QPoint& at) {
    // The menu belongs to the row: a reload that takes the row away while the menu shows keeps it
    // until the menu closes, and an action reads the approval as the row has it then.
    auto* menu = new QMenu(row);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ApprovalRow> target(row);
    if (!row->approval().decision)
        menu->addAction(QStringLiteral("Approve"), this, [this, target] {
            if (target) approveFromList(target->approval());
        });
    menu->addAction(QStringLiteral("Deny"), this, [this, target] {
        if (target) denyFromList(target->approval());
    });
    menu->popup(at);
}

void ApprovalsView::moveRowFocus(QWidget* row, int step) {
    if (auto* decided = qobject_cast<HistoryRow*>(row)) {
        // The history's next row is made near the view; one the keyboard kept far off has its
        // neighbour made where it stands.
        const qsizetype at = historyRows_->indexOf(decided->approval().id) + step;
        if (at < 0 || at >= historyRows_->count()) return;
        const QString key = historyRows_->keys().at(at);
        QWidget* next = historyRows_->row(key);
        if (!next) next = historyRows_->reveal(key);
        if (!next) return;
        next->setFocus(Qt::TabFocusReason);
        scroll_->ensureWidgetVisible(next, 0, 0);
        return;
    }
    // The rows of the list on screen, in their order (section headers and states take no focus).
    QList<QWidget*> shown;
    for (QWidget* widget : list_->rows())
        if (!widget->isHidden() && qobject_cast<ApprovalRow*>(widget)) shown.append(widget);
    const qsizetype at = shown.indexOf(row) + step;
    if (at >= 0 && at < shown.size()) shown.at(at)->setFocus(Qt::TabFocusReason);
}

void ApprovalsView::showHistory() {
    historyRows_->setVisible(tab_ == Tab::history);
    historyRows_->setItems<HistoryRow>(
        history_->items(), [](const Approval& approval) { return approval.id; },
        [](const Approval& approval) -> QString { return approval.title + QStringLiteral(", ") + HistoryRow::statusLine(approval); },
        [this](const Approval& approval) -> QWidget* {
            auto* row = new HistoryRow(needs_.kit, needs_.model, approval);
            connect(row, &HistoryRow::opened, this, [this, row] { pushDetail(row->approval()); });
            connect(row, &HistoryRow::moveFocus, this, [this, row](int step) { moveRowFocus(row, step); });
            return row;
        },
        [this](HistoryRow* row, const Approval& approval) { row->setApproval(needs_.model, approval); });
    // The rows laid out, the end may stand near the view (a short first page, say).
    QTimer::singleShot(0, this, &ApprovalsView::historyNearEnd);
}

void ApprovalsView::rebuildList() {
    // The tip shows while at least one approval waits on the Waiting tab.
    if (tip_) tip_->setVisible(tab_ == Tab::waiting && !items_.isEmpty() && tip_->current());
    // One kept row per approval (and per header or state line): a reload updates the rows that stay,
    // so the row with the keyboard, or with its menu open, stays where it is; a row that goes hands
    // the keyboard to its neighbour.
    struct Entry {
        enum class Kind { empty, noHistory, header, waiting, retry, error } kind;
        QString key;
        QString text;
        Approval approval;
    };
    QList<Entry> entries;
    if (tab_ == Tab::history) {
        if (loaded_ && history_->items().isEmpty()) entries.append({Entry::Kind::noHistory, QStringLiteral("noHistory"), {}, {}});
    } else {
        if (loaded_ && items_.isEmpty() && !error_) {
            QString key = QStringLiteral("ops");
            if (const auto& main = needs_.model.mainBotID())
                if (const auto bot = needs_.model.agent(*main)) key = bot->roleKey();
            entries.append({Entry::Kind::empty, QStringLiteral("empty:") + key + needs_.model.mainBotLook().hex, key, {}});
        }
        for (const Section& section : waitingSections(items_, needs_.clock.now())) {
            entries.append({Entry::Kind::header, QStringLiteral("section:") + section.title, section.title, {}});
            for (const Approval& approval : section.items)
                entries.append({Entry::Kind::waiting, QStringLiteral("waiting:") + approval.id, {}, approval});
        }
    }
    QList<Entry> tail;
    if (error_) {
        if (!items_.isEmpty() || !history_->items().isEmpty())
            tail.append({Entry::Kind::retry, QStringLiteral("retry"), *error_, {}});
        else
            tail.append({Entry::Kind::error, QStringLiteral("error:") + *error_, *error_, {}});
    }

    QPointer<ApprovalsView> self(this);
    auto reload = [self] {
        if (self) self->startLoad();
    };
    const auto make = [this, reload](const Entry& entry) -> QWidget* {
        switch (entry.kind) {
        case Entry::Kind::noHistory: {
            auto* none = new QLText(noHistoryText, QLFont::body(), QLText::Tone::secondary, 0);
            none->setObjectName(QStringLiteral("approvals.noHistory"));
            return none;
        }
        case Entry::Kind::empty: return new ApprovalsEmpty(needs_.kit, needs_.model.mainBotLook(), entry.text);
        case Entry::Kind::header: return sectionHeader(entry.text, nullptr);
        case Entry::Kind::waiting: {
            auto* row = new ApprovalRow(needs_.kit, needs_.model, needs_.actions, entry.approval, reload);
            connect(row, &ApprovalRow::opened, this, [this, row] { pushDetail(row->approval()); });
            connect(row, &ApprovalRow::moveFocus, this, [this, row](int step) { moveRowFocus(row, step); });
            row->installEventFilter(new RowMenuFilter([this, row](const QPoint& at) { showRowMenu(row, at); }, row));
            return row;
        }
        case Entry::Kind::retry: {
            auto* holder = new QWidget;
            auto* line = new QHBoxLayout(holder);
            line->setContentsMargins(0, 0, 0, 0);
            auto* retry = new QToolButton(holder);
            retry->setObjectName(QStringLiteral("approvals.smallRetry"));
            retry->setText(entry.text);
            retry->setAutoRaise(true);
            retry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            tintSymbol(retry, SymbolName("arrow.clockwise"), 12, &Color::secondary);
            retry->setFont(QLFont::footnote());
            // Its words in the secondary colour too, in the appearance shown.
            const auto tintWords = [retry] {
                QPalette colors = retry->palette();
                colors.setColor(QPalette::ButtonText, Color::secondary());
                colors.setColor(QPalette::WindowText, Color::secondary());
                retry->setPalette(colors);
            };
            tintWords();
            new AppearanceWatch(retry, tintWords);
            connect(retry, &QToolButton::clicked, this, reload);
            line->addWidget(retry);
            line->addStretch(1);
            holder->setFocusProxy(retry);
            return holder;
        }
        case Entry::Kind::error: return new ErrorRow(entry.text, reload);
        }
        return nullptr;
    };
    const auto update = [](QWidget* widget, const Entry& entry) {
        switch (entry.kind) {
        case Entry::Kind::waiting: static_cast<ApprovalRow*>(widget)->setApproval(entry.approval); break;
        case Entry::Kind::retry:
            widget->findChild<QToolButton*>(QStringLiteral("approvals.smallRetry"))->setText(entry.text);
            break;
        default: break;
        }
    };
    const auto keyOf = [](const Entry& entry) { return entry.key; };
    list_->setItems(entries, keyOf, make, update);
    showHistory();
    tail_->setItems(tail, keyOf, make, update);
    // The first rows to arrive take the keyboard.
    if (!focusGiven_ && isVisible()) {
        for (QWidget* widget : list_->rows())
            if (qobject_cast<ApprovalRow*>(widget)) {
                widget->setFocus(Qt::OtherFocusReason);
                focusGiven_ = true;
                break;
            }
    }
    Q_EMIT listChanged();
}

#include "moc_ApprovalsView.cpp"
