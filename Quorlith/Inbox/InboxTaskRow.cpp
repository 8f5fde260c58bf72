#include "Quorlith/Inbox/InboxTaskRow.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Inbox/InboxModel.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "Quorlith/Wire/LocaleText.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

QString InboxTaskRow::metaLine(const QLTask& task, const std::optional<QString>& botName, const QDate& today) {
    QStringList parts;
    if (botName) {
        if (task.state == QLatin1String("working"))
            parts << *botName + QStringLiteral(" is working on it");
        else if (task.state == QLatin1String("needs_you"))
            parts << QStringLiteral("Needs you");
        else
            parts << *botName;
    }
    if (const auto due = TaskStore::dueDate(task.due))
        parts << (due->date() == today ? QStringLiteral("Today") : LocaleText::skeleton(*due, QStringLiteral("EEEMMMd")));
    return parts.join(QStringLiteral(", "));
}

bool InboxTaskRow::overdue(const QLTask& task, const QDate& today) {
    const auto due = TaskStore::dueDate(task.due);
    return due && due->date() < today;
}

InboxTaskRow::InboxTaskRow(UiKit& kit, InboxModel& inbox, AppModel& model, QLTask task, QDate today,
                           std::function<void(const QString&)> openTask, QWidget* parent)
    : QWidget(parent), inbox_(inbox), model_(model), task_(std::move(task)), openTask_(std::move(openTask)) {
    setObjectName(QStringLiteral("inbox.task.") + task_.id);
    const bool expanded = inbox_.expanded() == rowId(task_);
    const bool ticked = inbox_.checked().contains(task_.id);
    // A task whose bot is not among the bots shows like one without a bot.
    const std::optional<Agent> bot = task_.assigneeId ? model_.agent(*task_.assigneeId) : std::nullopt;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    column->addLayout(top);

    if (bot) {
        BotViewInput face;
        face.look = model_.lookForKey(bot->roleKey(), bot->id);
        face.key = bot->roleKey();
        face.size = 22;
        const bool working = task_.state == QLatin1String("working");
        face.animated = working;
        face.busy = working;
        auto* slot = new QWidget(this);
        slot->setFixedWidth(24);
        auto* slotLayout = new QVBoxLayout(slot);
        slotLayout->setContentsMargins(0, 1, 0, 0);
        slotLayout->addWidget(new BotView(kit, face, slot), 0, Qt::AlignHCenter | Qt::AlignTop);
        top->addWidget(slot, 0, Qt::AlignTop);
    } else {
        const QLTask shown = task_;
        InboxModel* rows = &inbox_;
        tick_ = new QLIconButton(ticked ? SymbolName("checkmark.circle.fill") : SymbolName("circle"),
                                 ticked ? QStringLiteral("Done. Tap to undo") : QStringLiteral("Mark done"), QLIconSize::regular, false,
                                 QLButtonPhase::idle(), ticked ? std::optional<QColor>(Color::ink()) : std::optional<QColor>(Color::tertiary()),
                                 [rows, shown] { rows->toggleDone(shown); }, this);
        tick_->setObjectName(QStringLiteral("inbox.tick.") + task_.id);
        top->addWidget(tick_, 0, Qt::AlignTop);
    }

    // The title: a text button that opens and closes the row.
    auto* texts = new QWidget(this);
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(2);
    QFont titleFont = expanded ? QLFont::resized(QLFont::headline(), 1.15) : QLFont::body();
    titleFont.setStrikeOut(ticked);
    auto* title = new QLText(task_.title, titleFont, ticked ? QLText::Tone::secondary : QLText::Tone::primary, expanded ? 0 : 2, texts);
    textColumn->addWidget(title);
    const QString meta = metaLine(task_, bot ? std::optional<QString>(model_.displayName(*bot)) : std::nullopt, today);
    if (!meta.isEmpty()) {
        meta_ = new QLText(meta, QLFont::footnote(), overdue(task_, today) ? QLText::Tone::red : QLText::Tone::secondary, 2, texts);
        meta_->setObjectName(QStringLiteral("inbox.meta.") + task_.id);
        textColumn->addWidget(meta_);
    }
    auto* open = new QLRowButton(texts, this);
    open->setObjectName(QStringLiteral("inbox.open.") + task_.id);
    open->setAccessibleName(task_.title);
    open->setAccessibleDescription(meta);
    const QString id = rowId(task_);
    InboxModel* rows = &inbox_;
    connect(open, &QAbstractButton::clicked, this, [rows, id] { rows->toggleExpanded(id); });
    top->addWidget(open, 1);

    if (task_.priority == QLatin1String("high")) {
        auto* mark = new QLabel(this);
        mark->setPixmap(Glyphs::pixmap("exclamationmark", 12, QColor(0xFF, 0x95, 0x00), devicePixelRatioF()));
        mark->setContentsMargins(0, 3, 0, 0);
        mark->setAccessibleName(QStringLiteral("High priority"));
        top->addWidget(mark, 0, Qt::AlignTop);
    }

    if (!expanded) return;
    auto* details = new QWidget(this);
    auto* detailColumn = new QVBoxLayout(details);
    detailColumn->setContentsMargins(36, 0, 0, 0);
    detailColumn->setSpacing(10);
    if (!task_.notes.isEmpty())
        detailColumn->addWidget(new QLText(task_.notes, QLFont::subheadline(), QLText::Tone::secondary, 0, details));
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    const QLButtonStyle compact{QLButtonKind::secondary, QLButtonSize::compact, false};
    if (!model_.agents().isEmpty()) {
        auto* hand = new QLButton(task_.assigneeId ? QStringLiteral("Hand to another bot") : QStringLiteral("Hand to a bot"), compact, details);
        hand->setSymbol(SymbolName("person.crop.circle.badge.plus"));
        hand->setObjectName(QStringLiteral("inbox.handTo.") + task_.id);
        connect(hand, &QAbstractButton::clicked, this, [this, hand] { showHandOverMenu(hand); });
        actions->addWidget(hand);
    }
    auto* look = new QLButton(QStringLiteral("Take a look"), compact, details);
    look->setObjectName(QStringLiteral("inbox.look.") + task_.id);
    connect(look, &QAbstractButton::clicked, this, [this] {
        if (openTask_) openTask_(task_.id);
    });
    actions->addWidget(look);
    actions->addStretch(1);
    const QLTask shown = task_;
    auto* trash = new QLIconButton("trash", QStringLiteral("Delete"), QLIconSize::small, false, QLButtonPhase::idle(), Color::red(),
                                   [rows, shown] { rows->deleteTask(shown); }, details);
    trash->setObjectName(QStringLiteral("inbox.delete.") + task_.id);
    actions->addWidget(trash);
    detailColumn->addLayout(actions);
    column->addWidget(details);
}

void InboxTaskRow::showHandOverMenu(QWidget* under) {
    QMenu menu(this);
    for (const Agent& agent : model_.agents()) {
        const QString botId = agent.id;
        menu.addAction(model_.displayName(agent), this, [this, botId] { inbox_.handTo(task_, botId); });
    }
    menu.exec(under->mapToGlobal(QPoint(0, under->height())));
}

void InboxTaskRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Take a look"), this, [this] {
        if (openTask_) openTask_(task_.id);
    });
    menu.addAction(QStringLiteral("Delete"), this, [this] { inbox_.deleteTask(task_); });
    menu.exec(event->globalPos());
}

#include "moc_InboxTaskRow.cpp"
