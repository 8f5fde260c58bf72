/*
 * Turns a loaded task list plus the list's own memory of past clicks into rows. Every change goes
 * through render(), which filters the tasks with the static functions, hands them to three keyed
 * row sets and sets the footer. A row's button calls back into the list, where act() runs the
 * request and records its outcome in the shared state: ids in flight, ids already dealt with and
 * the last failure text. Tasks are not edited in place, so a handled item is filtered out by id
 * until the list is destroyed. Requests are coroutines that may end after the widget, which is why
 * they hold guarded pointers.
 */
#include "Quorlith/Automations/RunningNowList.h"

#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Approvals/ApprovalActions.h"
#include "Quorlith/Stores/Work/JobRequests.h"
#include "Quorlith/Views/OpsTaskRow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One item of the list with its actions: what needs the owner (approve, skip), a waiting job (cancel,
// also from its menu), a running one, or a failed one (retry). The item's link opens its run or its
// approval; an item with neither is plain text.
class TaskLine final : public QWidget {
public:
    // The numeric value becomes part of the row key, so an item that moves from running to failed
    // gets a new row.
    enum class Kind { needsYou, running, failed };

    // Builds only the parts whose shape is fixed by the key. Texts that can change, such as the
    // words on Approve, are filled by setItem(), which has to follow construction before the row
    // is complete.
    TaskLine(RunningNowList* list, Kind kind, const OpsTaskItem& item) : list_(list), kind_(kind), item_(item) {
        text_ = new OpsTaskRow(item);
        QWidget* link = text_;
        if (item.homeJobId || item.approvalId) {
            auto* button = new QLRowButton(text_);
            button->setObjectName(QStringLiteral("runningNow.item.") + item.id);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            // The handler reads item_ at the click, not the constructor's argument, so a row
            // updated in place opens its current item.
            QObject::connect(button, &QAbstractButton::clicked, this, [this] {
                if (list_) list_->open(item_);
            });
            link_ = button;
            link = button;
        }
        if (kind == Kind::needsYou) {
            auto* column = new QVBoxLayout(this);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(8);
            column->addWidget(link);
            if (item.approvalId) {
                auto* line = new QHBoxLayout;
                line->setSpacing(8);
                // The text is empty here because setItem() chooses the words from faceId on each
                // update. The lambdas capture nothing, which lets them convert to the plain
                // function pointer that button() takes.
                QLCapsuleButton* approve = button(QString(), QStringLiteral("runningNow.approve.") + item.id, [](RunningNowList* l, const OpsTaskItem& i) { l->approve(i); });
                approve->setTint(QColor(0x2F, 0x9E, 0x55));
                first_ = approve;
                second_ = button(QStringLiteral("Skip"), QStringLiteral("runningNow.skip.") + item.id, [](RunningNowList* l, const OpsTaskItem& i) { l->skip(i); });
                line->addWidget(first_);
                line->addWidget(second_);
                line->addWidget(spinner_ = spinner());
                line->addStretch(1);
                column->addLayout(line);
            }
            return;
        }
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(link, 1);
        // A job that already runs offers no action, so first_ and spinner_ stay null and setItem()
        // has to test both.
        if (kind == Kind::running && !waitingJob(item)) return;
        if (kind == Kind::failed) line->addSpacing(8);
        if (kind == Kind::running) {
            // Cancelling is destructive: the button's words are red.
            auto* cancel = new QLButton(QStringLiteral("Cancel"), QLButtonStyle{QLButtonKind::secondary, QLButtonSize::compact});
            cancel->setDestructiveRole(true);
            cancel->setObjectName(QStringLiteral("runningNow.cancel.") + item.id);
            cancel->setAccessibleName(QStringLiteral("Cancel before it starts"));
            QObject::connect(cancel, &QAbstractButton::clicked, this, [this] {
                if (list_) list_->cancel(item_);
            });
            first_ = cancel;
            // The swipe's cancel, as the row's menu and the Delete key's neighbour: a context menu. A
            // heap menu of the row's own: the row, if its job goes meanwhile, stays until it closes.
            QWidget* target = link_ ? static_cast<QWidget*>(link_) : text_;
            target->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(target, &QWidget::customContextMenuRequested, this, [this, target](const QPoint& at) {
                auto* menu = new QMenu(this);
                // popup() returns at once, so the menu must live on after this handler; closing it
                // deletes it.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                // The destructive entry: its symbol in red.
                QAction* cancel = menu->addAction(QIcon(Glyphs::pixmap(SymbolName("xmark.circle"), 16, Color::red(), devicePixelRatioF())),
                                                  QStringLiteral("Cancel before it starts"), this, [this] {
                                                      if (list_) list_->cancel(item_);
                                                  });
                cancel->setObjectName(QStringLiteral("runningNow.cancelBeforeStart"));
                // The requested position is in the target's coordinates, while a popup is placed
                // in screen coordinates.
                menu->popup(target->mapToGlobal(at));
            });
        } else {
            first_ = button(QStringLiteral("Retry"), QStringLiteral("runningNow.retry.") + item.id, [](RunningNowList* l, const OpsTaskItem& i) { l->retry(i); });
        }
        line->addWidget(first_);
        line->addWidget(spinner_ = spinner());
    }

    // What makes a line of another shape: a new line is made for it.
    static QString key(Kind kind, const OpsTaskItem& item) {
        const bool link = item.homeJobId || item.approvalId;
        QString shape = QString::number(int(kind)) + (link ? u'l' : u'-') + (item.approvalId ? u'a' : u'-');
        if (kind == Kind::running) shape += waitingJob(item) ? u'w' : u'-';
        return item.id + u'\n' + shape;
    }

    [[nodiscard]] const OpsTaskItem& item() const { return item_; }
    // Refreshes a row whose key is unchanged. The stored item is replaced first, so that later
    // clicks act on the new data.
    void setItem(const OpsTaskItem& item, bool busy) {
        item_ = item;
        // The title is found by position: OpsTaskRow must have a layout with the title as its
        // first item. If another kind of widget stands there, the cast gives null and the title is
        // left as it was.
        if (auto* title = qobject_cast<QLText*>(text_->layout()->itemAt(0)->widget())) title->setText(item.title);
        text_->captionText()->setText(OpsTaskRow::caption(item));
        // With a link, the button carries the name and includes the caption, as in "Weekly report,
        // " followed by the caption. Without one the text itself is named by its title alone.
        if (link_) link_->setAccessibleName(item.title + QStringLiteral(", ") + OpsTaskRow::caption(item));
        else text_->setAccessibleName(item.title);
        // first_ is null for an item without an approval. A missing faceId counts as false and
        // gives the plain "Approve".
        if (kind_ == Kind::needsYou && first_) {
            const QString approve = item.faceId.value_or(false) ? QStringLiteral("Approve with your password") : QStringLiteral("Approve");
            first_->setText(approve);
            first_->setAccessibleName(approve);
        }
        if (spinner_) spinner_->setVisible(busy);
        // Approve and Skip stay beside the spinner; Cancel and Retry give it their place.
        if (first_ && kind_ != Kind::needsYou) first_->setVisible(!busy);
    }

private:
    // The home job is part of the test because cancelling needs its id; a waiting item without one
    // gets no Cancel button.
    static bool waitingJob(const OpsTaskItem& item) { return item.state == QLatin1String("waiting") && item.homeJobId; }
    // Approve is the ink capsule (tinted green); the other answers are outlined.
    QLCapsuleButton* button(const QString& text, const QString& name, void (*action)(RunningNowList*, const OpsTaskItem&)) {
        // The object name also picks the style: changing the "runningNow.approve." prefix at the
        // call would turn Approve into an outlined capsule.
        const bool approve = name.startsWith(QLatin1String("runningNow.approve."));
        QLCapsuleButton* b = approve ? static_cast<QLCapsuleButton*>(new QLInkCapsuleButton(text)) : new QLOutlineCapsuleButton(text);
        b->setFont(QLFont::subheadline(QFont::DemiBold));
        b->setObjectName(name);
        b->setAccessibleName(text);
        QObject::connect(b, &QAbstractButton::clicked, this, [this, action] {
            if (list_) action(list_, item_);
        });
        return b;
    }
    // Made without a parent; the layout it is added to adopts it. The explicit hide keeps it
    // hidden when the row itself is shown, until setItem() reports the item busy.
    static QLSpinner* spinner() {
        auto* s = new QLSpinner(nullptr, 14);
        s->setAccessibleName(QStringLiteral("Working"));
        s->hide();
        return s;
    }

    // Becomes null when the list is destroyed, so each handler tests it before calling back.
    QPointer<RunningNowList> list_;
    Kind kind_;
    OpsTaskItem item_;
    OpsTaskRow* text_ = nullptr;
    QLRowButton* link_ = nullptr;
    // Typed as the common base because Cancel is a QLButton and the other actions are capsules.
    QAbstractButton* first_ = nullptr;
    QLCapsuleButton* second_ = nullptr;
    QLSpinner* spinner_ = nullptr;
};

}  // namespace

// Creates every section and row set before the first render(), which uses all of them without null
// checks. With no task list yet, that render hides both sections.
RunningNowList::RunningNowList(Needs needs, std::optional<OpsTasksView> ops, QWidget* parent)
    : QWidget(parent), needs_(std::move(needs)), ops_(std::move(ops)) {
    setObjectName(QStringLiteral("runningNow"));
    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(16);

    needsSection_ = new QWidget(this);
    auto* needsColumn = new QVBoxLayout(needsSection_);
    needsColumn->setContentsMargins(0, 0, 0, 0);
    needsColumn->setSpacing(8);
    needsColumn->addWidget(new QLText(QStringLiteral("Needs you"), QLFont::headline(), QLText::Tone::primary, 1));
    needsRows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 8, -1});
    needsColumn->addWidget(needsRows_);
    content->addWidget(needsSection_);

    runningSection_ = new QWidget(this);
    auto* column = new QVBoxLayout(runningSection_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new QLText(QStringLiteral("Running now"), QLFont::headline(), QLText::Tone::primary, 1));
    nothing_ = new QLText(nothingRunning, QLFont::body(), QLText::Tone::secondary, 0);
    nothing_->setObjectName(QStringLiteral("runningNow.nothing"));
    column->addWidget(nothing_);
    runningRows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 8, -1});
    column->addWidget(runningRows_);
    failedRows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 8, -1});
    column->addWidget(failedRows_);
    footer_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0);
    footer_->setObjectName(QStringLiteral("runningNow.footer"));
    column->addWidget(footer_);
    content->addWidget(runningSection_);
    render();
}

// Replaces the tasks but keeps the ids in flight, the hidden ids and the last failure, so a reload
// neither stops a spinner nor brings back a handled row. Passing nullopt hides both sections.
void RunningNowList::setOps(std::optional<OpsTasksView> ops) {
    ops_ = std::move(ops);
    render();
}

void RunningNowList::setSignInFine(bool fine) {
    // An unchanged value causes no render and so no changedShown signal.
    if (needs_.signInFine == fine) return;
    needs_.signInFine = fine;
    render();
}

QList<OpsTaskItem> RunningNowList::needsYou(const OpsTasksView& ops, const QSet<QString>& gone, bool signInFine) {
    QList<OpsTaskItem> items;
    for (const OpsTaskItem& item : ops.needsYou) {
        if (gone.contains(item.id)) continue;
        // Both the source and the wording must match, so other requests stay listed. The test
        // depends on this English phrase in the title, in any letter case.
        if (signInFine && item.source == QLatin1String("request") &&
            item.title.contains(QStringLiteral("cannot sign in on your computer"), Qt::CaseInsensitive))
            continue;
        items.append(item);
    }
    return items;
}

QList<OpsTaskItem> RunningNowList::running(const OpsTasksView& ops, const QSet<QString>& gone) {
    QList<OpsTaskItem> items;
    for (const OpsTaskItem& item : ops.working)
        if (!gone.contains(item.id)) items.append(item);
    return items;
}

// Keeps the order of the done list and skips jobs without a home job, since a retry needs its id.
// Hidden items do not use up a place: with failed jobs A, B, C, D and A hidden, the result is B,
// C, D.
QList<OpsTaskItem> RunningNowList::failed(const OpsTasksView& ops, const QSet<QString>& gone) {
    QList<OpsTaskItem> items;
    for (const OpsTaskItem& item : ops.done) {
        if (item.state != QLatin1String("failed") || !item.homeJobId || gone.contains(item.id)) continue;
        items.append(item);
        if (items.size() == 3) break;
    }
    return items;
}

std::optional<QString> RunningNowList::footer(const std::optional<QString>& said, const OpsTasksView& ops) {
    if (said) return said;
    for (const OpsTaskItem& item : ops.working)
        if (item.state == QLatin1String("waiting")) return cancelHint;
    return std::nullopt;
}

// Runs one action for one item. The id is marked busy and rendered first, so the spinner shows
// before the request is started.
void RunningNowList::act(const QString& id, Work work) {
    busy_.insert(id);
    render();
    // The action outlives the list: the answer is applied only while the list still stands.
    [](QPointer<RunningNowList> self, QString itemId, Work job) -> QCoro::Task<> {
        const std::optional<QString> failure = co_await job();
        if (!self) co_return;
        self->busy_.remove(itemId);
        // Success stores nullopt, which also clears an earlier failure from the footer. On failure
        // the row stays, no longer busy, and can be tried again.
        self->said_ = failure;
        self->render();
        if (failure) co_return;
        self->hide(itemId);
        if (!self->needs_.changed) co_return;
        // A copy in the coroutine's frame keeps the callback alive even if the list is destroyed
        // while it is awaited.
        const std::function<QCoro::Task<>()> changed = self->needs_.changed;
        co_await changed();
    }(this, id, std::move(work));
}

QLMotion::Animation RunningNowList::goneMotion() { return QLMotion::spring(0.5, 1.0); }

// Looks the row up by id in all three row sets. The id joins gone_ only when the leave calls back,
// so renders during the fade still list the item.
void RunningNowList::hide(const QString& id) {
    // The item's row fades away on its spring, then the item stays hidden for as long as the list lives.
    QWidget* leaving = nullptr;
    for (KeyedRows* rows : {needsRows_, runningRows_, failedRows_})
        for (QWidget* row : rows->rows())
            if (static_cast<TaskLine*>(row)->item().id == id) leaving = row;
    const QPointer<RunningNowList> self(this);
    const auto gone = [self, id] {
        if (!self) return;
        self->gone_.insert(id);
        self->render();
    };
    // Without a row on show there is nothing to fade, so the item is marked hidden at once.
    if (!leaving) {
        gone();
        return;
    }
    QLTransition::leave(leaving, {}, goneMotion(), needs_.lowPower, gone);
}

void RunningNowList::approve(const OpsTaskItem& item) {
    if (!item.approvalId) return;
    QPointer<ApprovalActions> approvals(&needs_.approvals);
    // The outer lambda is what act() stores and calls; the inner one is the coroutine, given its
    // values as parameters so that they do not depend on the closure's lifetime.
    act(item.id, [approvals, id = *item.approvalId]() -> QCoro::Task<std::optional<QString>> {
        return [](QPointer<ApprovalActions> actions, QString approvalId) -> QCoro::Task<std::optional<QString>> {
            // A store that is gone counts as a failure: act() puts this text in the footer and
            // keeps the row.
            if (!actions) co_return std::optional<QString>(QStringLiteral("That did not go through. Try again."));
            const ApprovalActions::Decided decided = co_await actions->approveByID(approvalId);
            co_return decided.problem;
        }(approvals, id);
    });
}

void RunningNowList::skip(const OpsTaskItem& item) {
    if (!item.approvalId) return;
    QPointer<ApprovalActions> approvals(&needs_.approvals);
    act(item.id, [approvals, id = *item.approvalId]() -> QCoro::Task<std::optional<QString>> {
        return [](QPointer<ApprovalActions> actions, QString approvalId) -> QCoro::Task<std::optional<QString>> {
            if (!actions) co_return std::optional<QString>(QStringLiteral("That did not go through. Try again."));
            const ApprovalActions::Decided decided = co_await actions->reject(approvalId);
            co_return decided.problem;
        }(approvals, id);
    });
}

void RunningNowList::cancel(const OpsTaskItem& item) {
    // Applies the same condition as the row's waitingJob(), because this method is public and can
    // be called without a row.
    if (!item.homeJobId || item.state != QLatin1String("waiting")) return;
    act(item.id, [api = needs_.api, job = *item.homeJobId]() { return JobRequests::sendAction(api, job, QStringLiteral("cancel")); });
}

void RunningNowList::retry(const OpsTaskItem& item) {
    if (!item.homeJobId) return;
    act(item.id, [api = needs_.api, job = *item.homeJobId]() { return JobRequests::sendAction(api, job, QStringLiteral("retry")); });
}

// The run takes precedence: an item with both ids opens its run, and if no openRun was given it
// does nothing instead of trying the approval.
void RunningNowList::open(const OpsTaskItem& item) {
    if (item.homeJobId) {
        if (needs_.openRun) needs_.openRun(RunPage{*item.homeJobId, item.title, item.routineId});
    } else if (item.approvalId && needs_.openApproval) {
        needs_.openApproval(*item.approvalId);
    }
}

// Rebuilds what is shown from the tasks, the busy and hidden ids and the last failure. Both ways
// out emit changedShown, so a listener also hears when the sections disappear.
void RunningNowList::render() {
    // Sections are shown or hidden once their rows stand: hiding one even for a moment would send the
    // keyboard held by one of its rows to the next control.
    runningSection_->setVisible(ops_.has_value());
    if (!ops_) {
        needsSection_->setVisible(false);
        Q_EMIT changedShown();
        return;
    }
    const OpsTasksView& ops = *ops_;
    // A key already on show has its row updated through setItem(); a new key gets a new row. Both
    // paths pass the busy flag, so a row rebuilt during a request still shows its spinner.
    auto fill = [this](KeyedRows* rows, TaskLine::Kind kind, const QList<OpsTaskItem>& items) {
        rows->setItems<TaskLine>(
            items, [kind](const OpsTaskItem& item) { return TaskLine::key(kind, item); },
            [this, kind](const OpsTaskItem& item) {
                auto* line = new TaskLine(this, kind, item);
                line->setItem(item, busy_.contains(item.id));
                return line;
            },
            [this](TaskLine* line, const OpsTaskItem& item) { line->setItem(item, busy_.contains(item.id)); });
    };
    const QList<OpsTaskItem> waiting = needsYou(ops, gone_, needs_.signInFine);
    fill(needsRows_, TaskLine::Kind::needsYou, waiting);
    needsSection_->setVisible(!waiting.isEmpty());
    const QList<OpsTaskItem> shownRunning = running(ops, gone_);
    const QList<OpsTaskItem> shownFailed = failed(ops, gone_);
    // Failed rows stand in the same section, so one of them is enough to suppress the empty text.
    nothing_->setVisible(ops.working.isEmpty() && shownFailed.isEmpty());
    fill(runningRows_, TaskLine::Kind::running, shownRunning);
    fill(failedRows_, TaskLine::Kind::failed, shownFailed);
    const std::optional<QString> note = footer(said_, ops);
    footer_->setText(note.value_or(QString()));
    // The caution colour marks a failure only; the cancel hint passes no colour of its own.
    footer_->setColor(said_ ? std::optional<QColor>(Color::caution()) : std::nullopt);
    footer_->setVisible(note.has_value());
    Q_EMIT changedShown();
}

#include "moc_RunningNowList.cpp"
