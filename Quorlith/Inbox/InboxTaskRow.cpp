/*
 * Draws one to-do as a widget and keeps it in step with the models. Each refresh goes through
 * `setTask`, which gathers record, tick, expansion, bot and problem into one `Look`, compares it
 * with the last one shown and hands it to `apply` only when they differ. Clicks go the other way:
 * they tell the inbox model or the `openTask` callback, and the row changes its looks at the next
 * `setTask`. Static helpers word the due day and meta line and build the menus, so they work
 * without a row.
 */
#include "Quorlith/Inbox/InboxTaskRow.h"

#include "Quorlith/Design/AppearanceWatch.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Inbox/InboxTaskList.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Inbox/InboxModel.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "Quorlith/Wire/LocaleText.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

// Empty when the task has no due date that `TaskStore::dueDate` can give; `metaLine` then leaves
// the part out. Only the day is compared, so any time on today's date reads "Today".
QString InboxTaskRow::dueText(const QLTask& task, const QDate& today) {
    const auto due = TaskStore::dueDate(task.due);
    if (!due) return {};
    return due->date() == today ? QStringLiteral("Today") : LocaleText::skeleton(*due, QStringLiteral("EEEMMMd"));
}

QString InboxTaskRow::metaLine(const QLTask& task, const std::optional<QString>& botName, const QDate& today) {
    return metaLine(task, botName, dueText(task, today));
}

// The state is read only when a bot name is given. With "Ledger", state "needs_you" and due
// "Today" the result is "Needs you, Today", the name giving way to the state; with no bot the same
// task reads just "Today". With neither bot nor due day the line is empty, and `apply` hides it.
QString InboxTaskRow::metaLine(const QLTask& task, const std::optional<QString>& botName, const QString& due) {
    QStringList parts;
    if (botName) {
        if (task.state == QLatin1String("working"))
            parts << *botName + QStringLiteral(" is working on it");
        else if (task.state == QLatin1String("needs_you"))
            parts << QStringLiteral("Needs you");
        else
            parts << *botName;
    }
    if (!due.isEmpty()) parts << due;
    return parts.join(QStringLiteral(", "));
}

// Strictly before: a task due today is not overdue, nor is one without a due date.
bool InboxTaskRow::overdue(const QLTask& task, const QDate& today) {
    const auto due = TaskStore::dueDate(task.due);
    return due && due->date() < today;
}

// Builds the parts that each row has, and leaves the face, tick, problem line and details to
// `apply`, which makes them at first need. The `task` parameter has been moved from by the time
// the body runs, so the body reads `task_`.
InboxTaskRow::InboxTaskRow(UiKit& kit, InboxModel& inbox, AppModel& model, QLTask task, QDate today,
                           std::function<void(const QString&)> openTask, QWidget* parent)
    : QWidget(parent), kit_(kit), inbox_(inbox), model_(model), task_(std::move(task)), openTask_(std::move(openTask)) {
    setObjectName(QStringLiteral("inbox.task.") + task_.id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    column->addLayout(top);

    // The leading slot: the tick, or the face of the bot that holds the task; either is made when
    // first needed.
    faceSlot_ = new QWidget(this);
    faceSlot_->setFixedWidth(24);
    auto* slotLayout = new QVBoxLayout(faceSlot_);
    slotLayout->setContentsMargins(0, 1, 0, 0);
    slotLayout->setSpacing(0);
    top->addWidget(faceSlot_, 0, Qt::AlignTop);

    // The title: a text button that opens and closes the row.
    auto* texts = new QWidget(this);
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(2);
    title_ = new QLText(task_.title, QLFont::body(), QLText::Tone::primary, 2, texts);
    textColumn->addWidget(title_);
    meta_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 2, texts);
    meta_->setObjectName(QStringLiteral("inbox.meta.") + task_.id);
    textColumn->addWidget(meta_);
    open_ = new QLRowButton(texts, this);
    open_->setObjectName(QStringLiteral("inbox.open.") + task_.id);
    // The id is captured by value and stays right across refreshes, since `setTask` brings a
    // record with the same id. The click only changes the model's expansion; the row opens when
    // the next `setTask` sees it.
    const QString id = rowId(task_);
    InboxModel* rows = &inbox_;
    connect(open_, &QAbstractButton::clicked, this, [rows, id] { rows->toggleExpanded(id); });
    top->addWidget(open_, 1);

    mark_ = new QLabel(this);
    // Captures the label's pointer rather than the row, and is used twice: once now, and by the
    // watch that draws the mark again in the new appearance's colour.
    const auto drawMark = [mark = mark_] {
        mark->setPixmap(Glyphs::pixmap("exclamationmark", QLFont::footnote(QFont::Bold).pixelSize(), Color::caution(), mark->devicePixelRatioF()));
    };
    drawMark();
    new AppearanceWatch(mark_, drawMark);
    mark_->setContentsMargins(0, 3, 0, 0);
    mark_->setAccessibleName(QStringLiteral("High priority"));
    top->addWidget(mark_, 0, Qt::AlignTop);

    // Must come last: `apply` writes to the title, meta line, opener and mark made above. `shown_`
    // is still empty here, so this first pass is applied in full.
    setTask(task_, today);
}

// Takes a snapshot of the record and both models without touching a widget. Whatever `apply` draws
// from the models has to be a field of `Look`; a value read elsewhere would not count in the
// comparison, and its changes would go unnoticed.
InboxTaskRow::Look InboxTaskRow::lookOf(const QLTask& task, QDate today) const {
    Look look;
    look.task = task;
    look.today = today;
    look.expanded = inbox_.expanded() == rowId(task);
    // The tick comes from the model's checked set, not from the task's own state, so it can show
    // before the record changes.
    look.ticked = inbox_.checked().contains(task.id);
    // A task whose bot is not among the bots shows like one without a bot.
    if (const std::optional<Agent> bot = task.assigneeId ? model_.agent(*task.assigneeId) : std::nullopt) {
        // The three bot fields are set together: `botLook` decides between face and tick,
        // `botName` goes into the meta line.
        look.botName = model_.displayName(*bot);
        look.botLook = model_.lookForKey(bot->roleKey(), bot->id);
        look.botKey = bot->roleKey();
    }
    look.offersHandOver = !model_.agents().isEmpty();
    look.problem = inbox_.rowProblem(rowId(task));
    return look;
}

void InboxTaskRow::setTask(const QLTask& task, QDate today) {
    // Stored before the comparison, because the click handlers and menus read `task_` when they
    // run.
    task_ = task;
    const Look look = lookOf(task, today);
    if (shown_ && *shown_ == look) return;
    apply(look);
    // Set only after `apply`, which needs the previous look in `shown_` to tell an opening or
    // closing from a plain refresh.
    shown_ = look;
}

// Brings the widgets to `look`, while `shown_` still holds the look before it (or nothing the
// first time).
void InboxTaskRow::apply(const Look& look) {
    const QLTask& task = look.task;
    // The cast holds because the constructor gives the slot a `QVBoxLayout`.
    auto* slotLayout = static_cast<QVBoxLayout*>(faceSlot_->layout());
    if (look.botLook) {
        BotViewInput face;
        face.look = *look.botLook;
        face.key = look.botKey;
        face.size = 22;
        const bool working = task.state == QLatin1String("working");
        face.animated = working;
        face.busy = working;
        if (!face_) {
            face_ = new BotView(kit_, face, faceSlot_);
            slotLayout->addWidget(face_, 0, Qt::AlignHCenter | Qt::AlignTop);
        } else if (!shown_ || shown_->botLook != look.botLook || shown_->botKey != look.botKey || shown_->task.state != task.state) {
            // Reached only when the bot's look, key or the task's state differs, so a change of
            // title or notes does not disturb a running face. A face hidden while the task had no
            // bot also comes here, as the earlier `botLook` was empty.
            face_->setInput(face);
        }
        face_->show();
        // Face and tick share the slot and are hidden rather than deleted, so a task that changes
        // hands and back uses the same widgets again.
        if (tick_) tick_->hide();
    } else {
        if (!tick_) {
            InboxModel* rows = &inbox_;
            // The handler reads `self->task_` at the click, so it sends the record of the latest
            // refresh, not the one the tick was made with.
            QPointer<InboxTaskRow> self(this);
            tick_ = new QLIconButton(SymbolName("circle"), QStringLiteral("Mark done"), QLIconSize::regular, false, QLButtonPhase::idle(),
                                     Color::tertiary(), [rows, self] {
                                         if (self) rows->toggleDone(self->task_);
                                     },
                                     faceSlot_);
            tick_->setObjectName(QStringLiteral("inbox.tick.") + task.id);
            // Its mark comes in with the painted rows' bounce.
            tick_->setReplaceBounce(InboxTaskList::tickAnimation());
            // The slot is 24 wide, as the painted rows' (the titles line up with the hairlines).
            tick_->setFixedSize(24, 24);
            slotLayout->addWidget(tick_, 0, Qt::AlignHCenter | Qt::AlignTop);
        }
        tick_->setSystemName(look.ticked ? SymbolName("checkmark.circle.fill") : SymbolName("circle"));
        tick_->setTint(look.ticked ? std::optional<QColor>(Color::ink()) : std::optional<QColor>(Color::tertiary()));
        const QString tickName = look.ticked ? QStringLiteral("Done. Click to undo") : QStringLiteral("Mark done");
        tick_->setToolTip(tickName);
        tick_->setAccessibleName(tickName);
        tick_->show();
        if (face_) face_->hide();
    }


    QFont titleFont = look.expanded ? QLFont::title3(QFont::DemiBold) : QLFont::body();
    titleFont.setStrikeOut(look.ticked);
    title_->setText(task.title);
    title_->setTextFont(titleFont);
    title_->setTone(look.ticked ? QLText::Tone::secondary : QLText::Tone::primary);
    title_->setMaxLines(look.expanded ? 0 : 2);
    const QString meta = metaLine(task, look.botName, look.today);
    meta_->setText(meta);
    // Being overdue turns the whole line red, the bot's words included. Both this and the wording
    // use `look.today`, so they agree on the day.
    meta_->setTone(overdue(task, look.today) ? QLText::Tone::red : QLText::Tone::secondary);
    meta_->setVisible(!meta.isEmpty());
    // The opener holds the title and meta texts as its content, so it is given their words for
    // screen readers, renewed with each change.
    open_->setAccessibleName(task.title);
    open_->setAccessibleDescription(meta);
    mark_->setVisible(task.priority == QLatin1String("high"));
    // A failed hand-over or delete shows on the row it was asked of.
    if (look.problem && !problem_) {
        problem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, this);
        problem_->setObjectName(QStringLiteral("inbox.rowProblem.") + task.id);
        // Lines up with the title: the slot's 24 plus the top line's spacing of 12 gives 36, the
        // same inset as the details.
        problem_->setContentsMargins(faceSlot_->minimumWidth() + 12, 0, 0, 0);
        // Index 0 is the top line, so 1 puts the problem above the details, whether or not they
        // have been made yet.
        static_cast<QVBoxLayout*>(layout())->insertWidget(1, problem_);
    }
    // Once made, the line stays and is emptied and hidden when the problem clears.
    if (problem_) {
        problem_->setText(look.problem.value_or(QString()));
        problem_->setVisible(look.problem.has_value());
    }

    // `notes_` and `hand_` exist only once the details do, so this runs before they are filled.
    // Details made once are kept up to date while closed too.
    if (look.expanded && !details_) makeDetails();
    if (details_) {
        notes_->setText(task.notes);
        notes_->setVisible(!task.notes.isEmpty());
        hand_->setText(task.assigneeId ? QStringLiteral("Hand to another bot") : QStringLiteral("Hand to a bot"));
        hand_->setVisible(look.offersHandOver);
        // The details come down from the top edge as they fade in, and go back up the same way; with
        // the desktop's reduced motion they show and go at once.
        const bool wasExpanded = shown_ && shown_->expanded;
        // Motion runs only when the expansion changes. A row first shown already expanded counts
        // as opening, since `shown_` is empty then.
        if (look.expanded && !wasExpanded) {
            details_->setVisible(true);
            QLTransition::arrive(details_, QLTransition::Far{.edge = Qt::TopEdge}, expandAnimation(), &kit_.lowPower());
        } else if (!look.expanded && wasExpanded) {
            QPointer<InboxTaskRow> self(this);
            QLTransition::leave(details_, QLTransition::Far{.edge = Qt::TopEdge}, expandAnimation(), &kit_.lowPower(), [self] {
                // This runs when the leaving ends, by which time the row may be gone or open
                // again; in either case the details are left alone.
                if (!self || (self->shown_ && self->shown_->expanded)) return;
                // Said while the row is still as tall as it showed, so the list sees where its rows stood.
                Q_EMIT self->detailsGone();
                // Checked a second time because a slot of `detailsGone` may delete the row.
                if (self) self->details_->hide();
            });
        } else {
            details_->setVisible(look.expanded);
        }
    }
}

void InboxTaskRow::detailsComeIn() {
    // `isHidden` tells whether the details were hidden themselves, not whether they are on screen,
    // so this works even if a parent is not shown yet.
    if (details_ && !details_->isHidden())
        QLTransition::arrive(details_, QLTransition::Far{.edge = Qt::TopEdge}, expandAnimation(), &kit_.lowPower());
}

// Asked anew for each motion, so a change of the desktop's setting counts from the next opening or
// closing.
QLMotion::Animation InboxTaskRow::expandAnimation() {
    return QLMotion::systemReduceMotion() ? QLMotion::Animation{} : QLMotion::springAnimation(0.38, 0.86);
}

// Called once, from `apply`, which fills in the notes and the button's wording right after. The
// widgets are children of `details_`, so hiding or moving it takes them all along.
void InboxTaskRow::makeDetails() {
    details_ = new QWidget(this);
    details_->setObjectName(QStringLiteral("inbox.details"));
    auto* detailColumn = new QVBoxLayout(details_);
    detailColumn->setContentsMargins(36, 0, 0, 0);
    detailColumn->setSpacing(10);
    notes_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 0, details_);
    detailColumn->addWidget(notes_);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    const QLButtonStyle compact{QLButtonKind::secondary, QLButtonSize::compact, false};
    hand_ = new QLButton(QStringLiteral("Hand to a bot"), compact, details_);
    hand_->setSymbol(SymbolName("person.crop.circle.badge.plus"));
    hand_->setObjectName(QStringLiteral("inbox.handTo.") + task_.id);
    connect(hand_, &QAbstractButton::clicked, this, &InboxTaskRow::showHandOverMenu);
    actions->addWidget(hand_);
    auto* look = new QLButton(QStringLiteral("Take a look"), compact, details_);
    look->setObjectName(QStringLiteral("inbox.look.") + task_.id);
    connect(look, &QAbstractButton::clicked, this, [this] {
        // Calling an empty `std::function` throws, so a row made without a callback does nothing
        // here.
        if (openTask_) openTask_(task_.id);
    });
    actions->addWidget(look);
    actions->addStretch(1);
    InboxModel* rows = &inbox_;
    QPointer<InboxTaskRow> self(this);
    auto* trash = new QLIconButton("trash", QStringLiteral("Delete"), QLIconSize::small, false, QLButtonPhase::idle(), Color::red(),
                                   [rows, self] {
                                       if (self) rows->deleteTask(self->task_);
                                   },
                                   details_);
    trash->setObjectName(QStringLiteral("inbox.delete.") + task_.id);
    actions->addWidget(trash);
    detailColumn->addLayout(actions);
    // Appended at the end of the column, below the top line and a problem line if there is one.
    layout()->addWidget(details_);
}

// The actions carry copies of the task and bot id and a guarded pointer to the model, so they do
// not depend on the row or on the list of bots staying as it was.
QMenu* InboxTaskRow::handOverMenu(InboxModel& inbox, AppModel& model, const QLTask& task, QWidget* owner) {
    auto* menu = new QMenu(owner);
    menu->setObjectName(QStringLiteral("inbox.handMenu"));
    menu->setTitle(task.assigneeId ? QStringLiteral("Hand to another bot") : QStringLiteral("Hand to a bot"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<InboxModel> rows(&inbox);
    for (const Agent& agent : model.agents()) {
        const QString botId = agent.id;
        menu->addAction(model.displayName(agent), menu, [rows, task, botId] {
            if (rows) rows->handTo(task, botId);
        });
    }
    return menu;
}

QMenu* InboxTaskRow::taskMenu(InboxModel& inbox, AppModel& model, const QLTask& task, std::function<void(const QString&)> openTask,
                              QWidget* owner) {
    auto* menu = new QMenu(owner);
    menu->setObjectName(QStringLiteral("inbox.taskMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<InboxModel> rows(&inbox);
    // Only the id is captured, with a copy of the callback, which may be empty.
    menu->addAction(QStringLiteral("Take a look"), menu, [openTask, id = task.id] {
        if (openTask) openTask(id);
    });
    // A to-do a bot holds shows the bot's face, not a tick: the bot finishes it.
    const bool tickable = !(task.assigneeId && model.agent(*task.assigneeId));
    // A task assigned to a bot that the model does not know can still be ticked, matching the row,
    // which shows it a tick instead of a face.
    if (tickable) {
        // Chooses the wording as the menu is built; the action itself toggles whatever the model
        // holds when it is picked.
        const bool ticked = inbox.checked().contains(task.id);
        menu->addAction(ticked ? QStringLiteral("Undo done") : QStringLiteral("Mark done"), menu, [rows, task] {
            if (rows) rows->toggleDone(task);
        });
    }
    if (!model.agents().isEmpty()) {
        QMenu* hand = handOverMenu(inbox, model, task, menu);
        // A submenu closes whenever the pointer moves on to another entry; deleting itself then
        // would take it out of a menu still in use.
        hand->setAttribute(Qt::WA_DeleteOnClose, false);  // the menu it is in owns it
        menu->addMenu(hand);
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), menu, [rows, task] {
        if (rows) rows->deleteTask(task);
    });
    return menu;
}

// The menus belong to the menu owner and delete themselves when they close: a refresh that takes the
// row away while one shows leaves the menu standing.
void InboxTaskRow::showHandOverMenu() {
    // Falls back to the row when no owner was set or the owner has since been destroyed, as
    // `menuOwner_` is a guarded pointer.
    QMenu* menu = handOverMenu(inbox_, model_, task_, menuOwner_ ? menuOwner_.data() : this);
    // With the row closed or no bots to offer, the hand-over button is not visible, and the menu
    // opens under the title instead.
    QWidget* under = hand_ && hand_->isVisible() ? static_cast<QWidget*>(hand_) : static_cast<QWidget*>(open_);
    // `popup` returns at once instead of waiting for a choice, so refreshes go on while the menu
    // is open.
    menu->popup(under->mapToGlobal(QPoint(0, under->height())));
}

void InboxTaskRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = taskMenu(inbox_, model_, task_, openTask_, menuOwner_ ? menuOwner_.data() : this);
    menu->popup(event->globalPos());
    // Accepted so that the event does not travel on to the parent and open a second menu there.
    event->accept();
}

#include "moc_InboxTaskRow.cpp"
