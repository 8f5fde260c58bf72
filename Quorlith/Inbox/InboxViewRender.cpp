#include "Quorlith/Inbox/InboxView.h"
#include "Quorlith/Inbox/InboxAddButton.h"

// The Inbox screen's rendering: its stage and sections as the stores change, the quick line and its
// chips, and the scroll that keeps an opened row or a row taken from another screen in view.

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
#include "Quorlith/Design/QLIconButton.h"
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
#include "Quorlith/Platform/OnPool.h"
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
#include <QHash>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QTextCursor>
#include <QTimer>
#include <QVariantAnimation>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>

#include <utility>

namespace {

// How long a row brought into view stays the scroll's target while the rows around it settle.
constexpr int scrollSettleMs = 1500;

// Brings a place or bot row (a row button over a QLRow) to its title and count.
void setLink(QWidget* button, const QString& title, std::optional<qsizetype> count) {
    auto* row = static_cast<QLRow*>(static_cast<QLRowButton*>(button)->content());
    row->titleText()->setText(title);
    auto* number = row->findChild<QLText*>(QStringLiteral("inbox.count"));
    number->setText(count ? QLocale().toString(qint64(*count)) : QString());
    number->setVisible(count.has_value());
    button->setAccessibleName(count ? QStringLiteral("%1, %2").arg(title).arg(*count) : title);
}

}  // namespace

void InboxView::renderQuickLine() {
    const InboxModel& inbox = needs_.inbox;
    if (quickField_->toPlainText() != inbox.newWords()) {
        quickField_->setPlainText(inbox.newWords());
        quickField_->moveCursor(QTextCursor::End);
    }
    const QuickTask preview = inbox.quickPreview();
    if (preview.due) dueChipText_->setText(LocaleText::skeleton(*preview.due, QStringLiteral("EEEMMMdjmm")));
    dueChip_->setVisible(preview.due.has_value());
    if (preview.assigneeId) botChipText_->setText(needs_.cards.model.botName(preview.assigneeId));
    botChip_->setVisible(preview.assigneeId.has_value());
    fadeChips(preview.due || preview.assigneeId);
    quickProblem_->setText(inbox.addProblem().value_or(QString()));
    quickProblem_->setVisible(inbox.addProblem().has_value());
    // Each to-do that came in plays the success feedback once.
    if (inbox.successes() > quickSuccesses_) needs_.cards.kit.haptics().success();
    quickSuccesses_ = inbox.successes();
}

// The chips come and go with an opacity transition; a fade under way turns back where it stands.
void InboxView::fadeChips(bool shown) {
    if (shown == chipsWanted_) return;
    chipsWanted_ = shown;
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(chips_->graphicsEffect());
    if (!fade) {
        fade = new QGraphicsOpacityEffect(chips_);
        fade->setOpacity(chips_->isVisibleTo(quickLine_) ? 1.0 : 0.0);
        chips_->setGraphicsEffect(fade);
    }
    if (chipsFade_) chipsFade_->stop();
    if (shown) chips_->show();
    QPointer<QWidget> chips(chips_);
    chipsFade_ = QLMotion::run(fade, fade->opacity(), shown ? 1.0 : 0.0, QLMotion::animation(QLMotion::Kind::listInsert),
                               [fade, chips, shown](const QVariant& value) {
                                   fade->setOpacity(value.toDouble());
                                   if (!shown && chips && value.toDouble() <= 0.0) chips->hide();
                               });
}

void InboxView::renderStage() {
    InboxModel& inbox = needs_.inbox;
    const AppModel& model = needs_.cards.model;
    // Error stage, empty stage or the list. A stage is made again only when it changes.
    Stage next = Stage::list;
    if (inbox.showsProblem())
        next = Stage::problem;
    else if (inbox.inboxLoaded() && inbox.approvals().isEmpty() && lists_.activeCount == 0 && lists_.logbookTasks.isEmpty() &&
             !inbox.adding() && query_.isEmpty())
        next = Stage::empty;
    if (next != stage_ || (next != Stage::list && !botStage_)) {
        stage_ = next;
        if (botStage_) {
            retireWidget(botStage_);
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
                if (inbox.tasksOn()) {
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
}

void InboxView::renderInboxSection() {
    InboxModel& inbox = needs_.inbox;
    QSet<QString> hidden;
    if (lists_.shownApprovals.size() != lists_.waitingApprovals.size()) {
        QSet<QString> shown;
        for (const Approval& approval : lists_.shownApprovals) shown.insert(approval.id);
        for (const Approval& approval : lists_.waitingApprovals)
            if (!shown.contains(approval.id)) hidden.insert(QStringLiteral("a:") + approval.id);
    }
    inboxRows_->setHiddenKeys(hidden);
    // Every waiting approval has its place; the search hides those without its words, so a card
    // that is hidden and shown again is the same card, as it was.
    inboxRows_->setItems<InboxApprovalRow>(
        inboxSectionApprovals(), [](const Approval& approval) -> QString { return QStringLiteral("a:") + approval.id; },
        [](const Approval& approval) { return InboxDoneView::rowTitle(approval); },
        [this](const Approval& approval) {
            return new InboxApprovalRow(needs_.cards, needs_.inbox, approval, [this](const QString& id) { push(InboxPlace{InboxPlace::Kind::approval, id}); });
        },
        [](InboxApprovalRow* row, const Approval& approval) { row->setApproval(approval); });
    const QList<QLTask>& tasks = inboxSectionTasks_;
    // Opened before its rows change, so they come in motion; one that empties closes once its rows
    // have started to go.
    if (!tasks.isEmpty()) inboxTasksSlot_->setOpen(true, sectionsMove_);
    inboxTasks_->setTasks(tasks, today());
    if (tasks.isEmpty()) inboxTasksSlot_->setOpen(false, sectionsMove_);
    zero_->setVisible(lists_.shownApprovals.isEmpty() && staying_.isEmpty() && tasks.isEmpty() && inbox.inboxLoaded());
    // Opened by "New task" on its own spring; closed on the default animation.
    quickSlot_->setOpen(inbox.adding(), true, inbox.adding() ? quickLineAnimation() : quickLineCloseAnimation());
}

QList<Approval> InboxView::inboxSectionApprovals() {
    const QList<Approval>& waitingList = lists_.waitingApprovals;
    // Where each waiting approval stands, by id: thousands of them are looked up once each.
    QHash<QString, qsizetype> waiting;
    waiting.reserve(waitingList.size());
    for (qsizetype i = 0; i < waitingList.size(); ++i) waiting.insert(waitingList.at(i).id, i);
    // The cards that stay, each after the waiting card that stood before it (-1: before them all),
    // in the order they are met.
    QList<std::pair<qsizetype, Approval>> kept;
    QSet<QString> staying;
    const QStringList before = inboxRows_->keys();
    qsizetype after = -1;
    for (const QString& key : before) {
        const QString id = key.mid(2);
        if (const auto found = waiting.constFind(id); found != waiting.cend()) {
            after = *found;
            continue;
        }
        // Answered elsewhere or run out while a person is at its card: the card stays, so the
        // keyboard, a menu or their words are not taken from under them, and it shows how the
        // approval ended once the decided list says so. It goes when they leave it.
        // A card answered here goes as before, once the Inbox reloads.
        auto* row = inboxRows_->rowAs<InboxApprovalRow>(key);
        if (!row || !inboxRows_->personAt(key)) continue;
        if (!staying_.contains(id) && row->card() && row->card()->state() != ApprovalCardView::State::pending) continue;
        Approval record = row->approval();
        for (const Approval& decided : needs_.inbox.decided())
            if (decided.id == id) {
                record = decided;
                break;
            }
        kept.append({after, std::move(record)});
        staying.insert(id);
    }
    staying_ = staying;
    if (kept.isEmpty()) return waitingList;
    // The kept cards are few: each goes in after its waiting card, those after the same one in order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Approval> items;
    items.reserve(waitingList.size() + kept.size());
    auto next = kept.cbegin();
    for (; next != kept.cend() && next->first < 0; ++next) items.append(next->second);
    for (qsizetype i = 0; i < waitingList.size(); ++i) {
        items.append(waitingList.at(i));
        for (; next != kept.cend() && next->first == i; ++next) items.append(next->second);
    }
    return items;
}

QCoro::Task<> InboxView::deriveOnPool(QPointer<InboxView> self, DerivedFrom from, quint64 generation) {
    struct Derived {
        InboxLists lists;
        QList<QLTask> inboxSection;
    };
    try {
        // Made outside the co_await: a capturing lambda inside one is miscompiled by GCC 12.
        QFuture<Derived> deriving = onPool([from] {
            Derived derived{InboxLists::derive(from.tasks, from.approvals, from.query, from.day), {}};
            derived.inboxSection = derived.lists.needsYouTasks + derived.lists.inboxTasks;
            return derived;
        });
        Derived derived = co_await deriving;
        // A newer derivation, or a return to the lists shown, replaced this one.
        if (!self || self->deriveGeneration_ != generation) co_return;
        self->lists_ = std::move(derived.lists);
        self->inboxSectionTasks_ = std::move(derived.inboxSection);
        self->derivedFrom_ = std::move(from);
        self->deriving_.reset();
        self->render();
    } catch (...) {
    }
}

void InboxView::render() {
    InboxModel& inbox = needs_.inbox;
    const AppModel& model = needs_.cards.model;
    const QDate day = today();
    const QList<QLTask>& tasks = inbox.tasks().tasks();
    // The store keeps its list when an answer brings the same tasks, so that comparison is one of
    // pointers; the approvals are compared record by record (a couple of hundred at most).
    const auto from = [&](const std::optional<DerivedFrom>& d) {
        return d && d->day == day && d->query == query_ && d->tasks == tasks && d->approvals == inbox.approvals();
    };
    if (from(derivedFrom_)) {
        // Back to what is shown (words typed and taken back): a derivation under way is let go.
        if (deriving_) {
            deriving_.reset();
            ++deriveGeneration_;
        }
    } else if (tasks.size() + inbox.approvals().size() < deriveInPlaceBelow) {
        deriving_.reset();
        ++deriveGeneration_;
        lists_ = InboxLists::derive(tasks, inbox.approvals(), query_, day);
        derivedFrom_ = DerivedFrom{tasks, inbox.approvals(), query_, day};
        inboxSectionTasks_ = lists_.needsYouTasks + lists_.inboxTasks;
    } else {
        if (!from(deriving_)) {
            deriving_ = DerivedFrom{tasks, inbox.approvals(), query_, day};
            deriveOnPool(this, *deriving_, ++deriveGeneration_);
        }
        // Rendered once the lists land, so the sections never show a moment of lists that are gone.
        return;
    }
    const bool tasksOn = inbox.tasksOn();
    addButton_->setVisible(tasksOn && !inbox.showsProblem());
    renderStage();

    // 1. The Inbox section.
    renderInboxSection();

    // 2. Today.
    // A Today that empties keeps its count while it goes.
    if (!lists_.todayTasks.isEmpty()) {
        todayHeader_->trailingNote()->setText(QString::number(lists_.todayTasks.size()));
        todaySlot_->setOpen(true, sectionsMove_);
    }
    todayTasks_->setTasks(lists_.todayTasks, day);
    if (lists_.todayTasks.isEmpty()) todaySlot_->setOpen(false, sectionsMove_);

    // 3. The places: Upcoming, Anytime and Logbook while they hold something, then Done and Library.
    QList<std::pair<QString, std::optional<qsizetype>>> places;
    const QList<std::pair<QString, qsizetype>> counted{{QStringLiteral("Upcoming"), lists_.upcomingTasks.size()},
                                                       {QStringLiteral("Anytime"), lists_.anytimeTasks.size()},
                                                       {QStringLiteral("Logbook"), lists_.logbookTasks.size()}};
    for (const auto& [title, count] : counted)
        if (count > 0) places.append({title, count});
    places.append({QStringLiteral("Done"), std::nullopt});
    places.append({QStringLiteral("Library"), std::nullopt});
    using Place = std::pair<QString, std::optional<qsizetype>>;
    // A new row is made and then brought to its record like a kept one (its count, its bot's face).
    const auto updatePlace = [](QWidget* row, const Place& place) { setLink(row, place.first, place.second); };
    placeRows_->setItems(
        places, [](const Place& place) { return place.first; },
        [&](const Place& place) {
            QWidget* row = placeRow(place.first);
            updatePlace(row, place);
            return row;
        },
        updatePlace);

    // 4. The bots, once the service has been found to offer tasks.
    const bool showsBots = !model.agents().isEmpty() && inbox.tasksOffered();
    if (showsBots) botsSlot_->setOpen(true, sectionsMove_);
    const auto updateBot = [this, &model](QWidget* button, const Agent& bot) {
        const qsizetype count = lists_.botTaskCount(bot.id);
        setLink(button, model.displayName(bot), count > 0 ? std::optional(count) : std::nullopt);
        BotViewInput face;
        face.look = model.lookForKey(bot.roleKey(), bot.id);
        face.key = bot.roleKey();
        face.size = 24;
        face.animated = false;
        auto* view = button->findChild<BotView*>();
        if (!(view->input().look == face.look) || view->input().key != face.key || view->input().size != face.size) view->setInput(face);
    };
    botRows_->setItems(
        showsBots ? model.agents() : QList<Agent>(), [](const Agent& bot) { return bot.id; },
        [&](const Agent& bot) {
            QWidget* row = botRow(bot);
            updateBot(row, bot);
            return row;
        },
        updateBot);
    if (!showsBots) botsSlot_->setOpen(false, sectionsMove_);

    // The place lists on the stack follow the tasks.
    for (qsizetype i = placePages_.size() - 1; i >= 0; --i) {
        const auto& [place, page] = placePages_.at(i);
        if (!page) {
            placePages_.removeAt(i);
            continue;
        }
        page->setItems(placeItems(place));
        if (place.kind == InboxPlace::Kind::bot) page->setTitle(botTitle(place.value));
    }

    renderQuickLine();
    scrollToExpanded();
    if (inbox.inboxLoaded()) sectionsMove_ = true;
    Q_EMIT listChanged();
}

void InboxView::scrollToExpanded() {
    const std::optional<QString>& expanded = needs_.inbox.expanded();
    if (expanded == scrolledTo_) return;
    if (!expanded) {
        scrolledTo_.reset();
        return;
    }
    // The rows of the Inbox section are scrolled to (a card far from the view is made where it stands,
    // for the view to go to); a row of Today opens where it stands.
    QPointer<QWidget> row = inboxRows_->indexOf(*expanded) >= 0 ? inboxRows_->make(*expanded) : nullptr;
    if (!row && inboxTasks_->openRow() && InboxTaskRow::rowId(inboxTasks_->openRow()->task()) == *expanded) row = inboxTasks_->openRow();
    if (!row && todayTasks_->indexOf(expanded->mid(2)).isValid()) {
        scrolledTo_ = expanded;
        return;
    }
    // A row that is not there yet (an approval opened from elsewhere before the first answer) is
    // scrolled to once it is.
    if (!row) return;
    scrolledTo_ = expanded;
    // Its centre goes to the centre of the view once the layout has placed it. The column lays itself
    // out over several turns of the loop as its sections and cards find their sizes, so the row is
    // centred again whenever the scroll range or the row's place changes, for a short while.
    if (scrollTarget_) scrollTarget_->removeEventFilter(this);
    scrollTarget_ = row;
    row->installEventFilter(this);
    scrollTargetUntil_ = QDeadlineTimer(scrollSettleMs);
    scrollTimer_->start();
}

void InboxView::centreOnScrollTarget() {
    if (!scrollTarget_) return;
    if (scrollTargetUntil_.hasExpired()) {
        scrollTarget_->removeEventFilter(this);
        scrollTarget_.clear();
        return;
    }
    const int centre = scrollTarget_->mapTo(content_, QPoint(0, scrollTarget_->height() / 2)).y();
    scrollTo(std::clamp(centre - scroll_->viewport()->height() / 2, 0, scroll_->verticalScrollBar()->maximum()));
}

// The page scrolls on the default animation: a spring of 0.55 s without bounce.
QLMotion::Animation InboxView::scrollAnimation() { return QLMotion::spring(0.55, 1.0); }

void InboxView::scrollTo(int value) {
    QScrollBar* bar = scroll_->verticalScrollBar();
    // A scroll under way to the same place goes on; one to another place gives way from where it is.
    if (scrollRun_ && scrollRun_->state() == QAbstractAnimation::Running && scrollRunTo_ == value) return;
    stopScrolling();
    if (bar->value() == value) return;
    if (needs_.cards.kit.lowPower().enabled() || !scroll_->isVisible()) {
        bar->setValue(value);
        return;
    }
    scrollRunTo_ = value;
    const QPointer<QScrollBar> target(bar);
    scrollRun_ = QLMotion::run(bar, bar->value(), value, scrollAnimation(), [target](const QVariant& at) {
        if (target) target->setValue(at.toInt());
    });
}

void InboxView::stopScrolling() {
    delete scrollRun_.data();
    scrollRun_ = nullptr;
}

// The lists do not scroll themselves: the page brings the keyboard's row into view.
void InboxView::followCurrent(InboxTaskList* list, const QRect& rect) {
    scrollTarget_.clear();
    stopScrolling();
    const QPoint centre = list->mapTo(content_, rect.center());
    scroll_->ensureVisible(centre.x(), centre.y(), 0, rect.height() / 2 + 8);
}
