// The choice rows under a reply: the card choices of its approval, its go-ahead and its quick
// actions. Each is kept while what it offers stays; one a person is at work in (a choice running or
// failed, its menu open, the keyboard in it) is kept through any change until it is idle again.
#include "Quorlith/ChatScreen/MessageRow.h"

#include "Quorlith/ChatScreen/MessageRowParts.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/Approvals/ApprovalActions.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "Quorlith/Wire/ServerText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

using namespace MessageRowRules;
using namespace MessageRowParts;

namespace {

// Joins what makes each card's choice look or act as it does, so a changed label, rank or option
// gives a different string. The separators keep neighbouring fields apart: "ab" and "c" do not
// read the same as "a" and "bc". Plans are read by the card's index, so there must be a plan for
// each card, in the same order.
QString cardSignature(const QList<AskActionCard>& cards, const QList<CardChoicePlan>& plans) {
    QStringList parts;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const AskActionCard& card = cards.at(i);
        const CardChoicePlan& plan = plans.at(i);
        parts.append(QStringList{card.action, card.approvalId, card.optionId.value_or(QString()), plan.id, plan.label,
                                 QString::number(int(plan.rank)), QString::number(plan.faceId)}
                         .join(QChar(0x1f)));
    }
    return parts.join(QChar(0x1e));
}

}  // namespace

// Says whether a kept row may be replaced or altered now. No holder counts as idle, since there is
// nothing to disturb. A holder without an ApprovalActionsRow inside is judged by the keyboard
// focus alone.
bool MessageRow::choiceRowIdle(const QWidget* holder) const {
    if (!holder) return true;
    const auto* row = holder->findChild<ApprovalActionsRow*>();
    if (row && (row->pressed() || row->resolved() || row->problem() || (row->moreMenu() && row->moreMenu()->isVisible())))
        return false;
    const QWidget* focus = QApplication::focusWidget();
    // isAncestorOf looks below the holder, so the focus counts when it is on one of the controls
    // inside it, not on the holder itself.
    return !(focus && holder->isAncestorOf(focus));
}

// A kept row that could not take a change yet tells the row once it is idle (its choice done, its
// menu closed, the keyboard gone), and the body is set again.
void MessageRow::watchChoiceRow(QWidget* holder) {
    // A busy row can come through here on several passes. The property lets the connections be
    // made once for each holder; without it, one change of state would ask for as many syncs as
    // there had been passes.
    if (holder->property("watched").toBool()) return;
    holder->setProperty("watched", true);
    if (auto* row = holder->findChild<ApprovalActionsRow*>()) {
        connect(row, &ApprovalActionsRow::stateChanged, this, [this] { syncSoon(); });
        if (QMenu* menu = row->moreMenu()) connect(menu, &QMenu::aboutToHide, this, [this] { syncSoon(); });
    }
    // The holder is the context object here, so this connection to the application-wide signal
    // ends when the holder is destroyed and the captured pointer is not used after that. Focus
    // moving between two buttons of the same row also asks for a sync; choiceRowIdle then still
    // finds the focus inside and the row stays.
    connect(qApp, &QApplication::focusChanged, holder, [this, holder](QWidget* old, QWidget*) {
        if (old && holder->isAncestorOf(old)) syncSoon();
    });
}

// Ends in one of four ways: the kept piece unchanged, the kept piece left as it is because it is
// busy, the kept piece altered in place when it opens or closes, or a new holder. The checks run
// in that order, so no choices are built for a row that stays.
QWidget* MessageRow::cardChoicesPiece(QWidget* kept) {
    const AskThreadMessage& message = inputs_.message;
    const bool open = cardChoicesOpen(message);
    const QList<CardChoicePlan> plans = cardChoicePlans(message.cards, cast().mainName);
    // The approval's status and the open flag are part of the signature, because either can change
    // the row while the cards stay the same. A third separator keeps them apart from the card
    // list.
    const QString signature = cardSignature(message.cards, plans) + QChar(0x1d) + message.approvalStatus.value_or(QString()) +
                              QChar(0x1d) + QString::number(open);
    if (sameMakeUp(kept, signature)) return kept;
    // The busy row goes back without passing through made() with the new signature, so the change
    // is still to be taken up on the pass that watchChoiceRow asks for.
    if (kept && !choiceRowIdle(kept)) {
        watchChoiceRow(kept);
        return kept;
    }
    QList<ApprovalChoice> choices;
    // The choices can be pressed long after this call, so they hold guarded pointers to the
    // approvals and the router, and their own copy of the link opener, instead of reaching back
    // into the row's context.
    QPointer<ApprovalActions> acting(context_.approvals);
    std::function<void(QUrl)> openLink = [open = context_.openURL](const QUrl& url) {
        if (open) open(url);
    };
    QPointer<Router> router(&context_.router);
    for (qsizetype i = 0; i < message.cards.size(); ++i) {
        const AskActionCard& card = message.cards.at(i);
        const CardChoicePlan& plan = plans.at(i);
        ApprovalChoice choice;
        choice.id = plan.id;
        choice.label = plan.label;
        // The plan and the row's choice have separate rank types, so they are matched by name and
        // not cast by number. A rank that is neither primary nor secondary becomes extra.
        choice.rank = plan.rank == CardChoicePlan::Rank::primary  ? ApprovalChoice::Rank::primary
                    : plan.rank == CardChoicePlan::Rank::secondary ? ApprovalChoice::Rank::secondary
                                                                   : ApprovalChoice::Rank::extra;
        if (plan.faceId) choice.systemImage = SymbolName("faceid");
        const QString id = card.approvalId;
        std::function<void()> inbox = [router, id] {
            if (router) showInInbox(*router, id);
        };
        // The order of these cases matters for "answer": with an option id it is taken by the
        // earlier case and sent as that option, and without one it falls through to the later
        // case, which looks for evidence to open.
        if (card.action == QLatin1String("approve")) {
            choice.outcome = ApprovalOutcome::approved();
            // The lambda is not itself a coroutine. It calls approveRun, which takes its arguments
            // by value into its own frame, so the running task does not depend on the lambda's
            // captures. The other choices work the same way.
            choice.run = [acting, id] { return approveRun(acting, id); };
        } else if (card.action == QLatin1String("skip")) {
            choice.outcome = ApprovalOutcome::skipped();
            choice.run = [acting, id] { return rejectRun(acting, id); };
        } else if (card.action == QLatin1String("answer") && card.optionId) {
            choice.outcome = ApprovalOutcome::answered(plan.label);
            choice.run = [acting, id, option = *card.optionId, openLink] { return answerRun(acting, id, option, openLink); };
        } else if (card.action == QLatin1String("open")) {
            choice.outcome = ApprovalOutcome::answered(plan.label);
            // Opening goes through answerRun like an answer, but the choice is marked as not
            // resolving. A card with no option id sends "open" as the option.
            choice.resolves = false;
            choice.run = [acting, id, option = card.optionId.value_or(QStringLiteral("open")), openLink] {
                return answerRun(acting, id, option, openLink);
            };
        } else if (card.action == QLatin1String("answer")) {
            choice.outcome = ApprovalOutcome::answered(plan.label);
            choice.resolves = false;
            // Both ways out are handed over: evidenceRun opens the evidence link when it gets one
            // and otherwise falls back to the inbox.
            choice.run = [acting, id, openLink, inbox] { return evidenceRun(acting, id, openLink, inbox); };
        } else {
            // An action not named above still gets a working button, which shows the approval in
            // the inbox and leaves the request undecided.
            choice.outcome = ApprovalOutcome::answered(plan.label);
            choice.resolves = false;
            choice.run = [inbox] { return inboxRun(inbox); };
        }
        choices.append(std::move(choice));
    }
    // A missing status and "pending" both mean that nothing is decided yet. Another status is
    // turned into an outcome for the row to show.
    const std::optional<ApprovalOutcome> decided =
        (!message.approvalStatus || *message.approvalStatus == QLatin1String("pending"))
            ? std::nullopt
            : ApprovalOutcome::fromStatus(message.approvalStatus, std::nullopt);
    // The row is made without a parent, because it goes either into the kept holder or into a new
    // one. Each of the two paths below must give it a parent, which then owns it.
    auto* row = new ApprovalActionsRow(context_.clock, choices, decided, std::nullopt, false, [](ApprovalOutcome) {});
    // Open, the choices sit on the live card's surface with 10.5 of padding (whole pixels here);
    // closed, the decision stands alone.
    const auto dress = [open](QWidget* holder) {
        // The open state is stored on the holder so that a later pass can compare it with the new
        // one and tell opening or closing from other changes.
        holder->setProperty("open", open);
        const int pad = open ? 10 : 0;
        holder->layout()->setContentsMargins(pad, pad, pad, pad);
        // The dot in the object name is escaped, as a style sheet would otherwise read what
        // follows it as a class. Selecting by name keeps the background off the child widgets.
        holder->setStyleSheet(open ? QStringLiteral("#chat\\.cardChoices { background: %1; border-radius: 16px; }").arg(rgba(Color::ink(), 0.05))
                                   : QString());
    };
    if (kept && kept->objectName() == QLatin1String("chat.cardChoices") && kept->property("open").toBool() != open) {
        // The approval was settled: the same piece closes in place, the open choices giving way to
        // the decision on the row's spring (0.3).
        QLTransition::swap(kept, [kept, row, dress] {
            // The old row is deleted at once and not later, so it has left the layout before the
            // new one is added. The holder was found idle above, so no running choice is cut off
            // here.
            for (ApprovalActionsRow* old : kept->findChildren<ApprovalActionsRow*>(Qt::FindDirectChildrenOnly)) delete old;
            dress(kept);
            row->setParent(kept);
            kept->layout()->addWidget(row);
            // setParent leaves a widget hidden, and the holder may already be on screen, so the
            // new row is shown explicitly.
            row->show();
        }, QLMotion::spring(0.3, 1.0), lowPower());
        return made(kept, signature);
    }
    auto* holder = new QWidget(body_);
    holder->setObjectName(QStringLiteral("chat.cardChoices"));
    holder->setMaximumWidth(surfaceMaxWidth);
    auto* line = new QVBoxLayout(holder);
    // dress sets the margins through holder->layout(), so the layout has to exist before this
    // call.
    dress(holder);
    row->setParent(holder);
    line->addWidget(row);
    return made(holder, signature);
}

// Needs a go-ahead action among the message's actions, and an id on it: both optionals are read
// without a check. Unlike the card choices, a settled go-ahead is not closed in place; an idle row
// with a new status gets a new holder.
QWidget* MessageRow::goAheadPiece(QWidget* kept) {
    const AskThreadMessage& message = inputs_.message;
    const AskReplyAction action = *goAheadAction(message.actions);
    const bool pending = !message.approvalStatus || *message.approvalStatus == QLatin1String("pending");
    const QString signature = action.id.value_or(QString()) + QChar(0x1f) + action.label + QChar(0x1f) +
                              message.approvalStatus.value_or(QString());
    if (sameMakeUp(kept, signature)) return kept;
    if (kept && !choiceRowIdle(kept)) {
        watchChoiceRow(kept);
        return kept;
    }
    QPointer<ApprovalActions> acting(context_.approvals);
    ApprovalChoice choice;
    choice.id = QStringLiteral("goahead-") + *action.id;
    choice.label = action.label;
    choice.rank = ApprovalChoice::Rank::primary;
    choice.outcome = ApprovalOutcome::approved();
    choice.run = [acting, id = *action.id] { return approveRun(acting, id); };
    const std::optional<ApprovalOutcome> decided =
        pending ? std::nullopt : ApprovalOutcome::fromStatus(message.approvalStatus, std::nullopt);
    auto* holder = new QWidget(body_);
    holder->setObjectName(QStringLiteral("chat.goAhead"));
    holder->setMaximumWidth(surfaceMaxWidth);
    auto* line = new QVBoxLayout(holder);
    // The padding is the same whether pending or decided; only the surface behind the row depends
    // on the status.
    line->setContentsMargins(10, 10, 10, 10);
    if (pending)
        holder->setStyleSheet(QStringLiteral("#chat\\.goAhead { background: %1; border-radius: 16px; }").arg(rgba(Color::ink(), 0.05)));
    line->addWidget(new ApprovalActionsRow(context_.clock, {choice}, decided, std::nullopt, false, [](ApprovalOutcome) {}, holder));
    return made(holder, signature);
}

// Shows up to two actions as buttons and puts the rest in a menu. The kept row is replaced when
// the signature changes, unless its menu is open.
QWidget* MessageRow::quickActionsPiece(const QList<AskReplyAction>& actions, QWidget* kept) {
    const QString botName = cast().mainName;
    // The bot's name leads the signature because the labels are passed through firstPersonText
    // with it: a renamed bot can change the wording while the actions stay the same.
    QStringList parts{botName};
    for (const AskReplyAction& action : actions)
        parts.append(QStringList{action.kind, action.id.value_or(QString()), action.label, action.path.value_or(QString())}.join(QChar(0x1f)));
    const QString signature = parts.join(QChar(0x1e));
    if (sameMakeUp(kept, signature)) return kept;
    // An open menu stays with the row it opened from until it closes.
    if (kept && quickMenu_ && quickMenu_->isVisible()) {
        // As in watchChoiceRow, the property stops repeated passes from connecting to the same
        // menu again.
        if (!kept->property("watched").toBool()) {
            kept->setProperty("watched", true);
            connect(quickMenu_, &QMenu::aboutToHide, this, [this] { syncSoon(); });
        }
        return kept;
    }
    auto* holder = new QWidget(body_);
    holder->setObjectName(QStringLiteral("chat.quickActions"));
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // With five actions, 0 and 1 become buttons and 2, 3 and 4 go into the menu. With two or fewer
    // there is no menu at all.
    const qsizetype buttons = actions.size() <= 2 ? actions.size() : 2;
    for (qsizetype i = 0; i < buttons; ++i) {
        const AskReplyAction action = actions.at(i);
        auto* button = new QLButton(firstPersonText(action.label, botName),
                                    QLButtonStyle{QLButtonKind::secondary, QLButtonSize::compact, false}, holder);
        button->setObjectName(QStringLiteral("chat.quickAction"));
        // The action is captured by value, since the list is the caller's and may be gone when the
        // button is clicked. It is the action as received; the first-person wording is for the
        // label alone.
        connect(button, &QAbstractButton::clicked, this, [this, action] { performReplyAction(action); });
        line->addWidget(button);
    }
    // The member must stop naming the old row's menu before a new one may be made, or a row of two
    // actions would go on checking a menu it does not have. Deletion waits for the event loop, as
    // this pass may follow from that menu closing.
    if (quickMenu_) quickMenu_->deleteLater();
    quickMenu_ = nullptr;
    if (actions.size() > 2) {
        auto* more = new QLMenuButton(holder);
        more->setObjectName(QStringLiteral("chat.quickActions.more"));
        more->setAccessibleName(QStringLiteral("More"));
        more->setToolTip(QStringLiteral("More"));
        more->setIcon(QIcon(Glyphs::pixmap(SymbolName("ellipsis"), 16, Color::ink(), devicePixelRatioF())));
        more->setIconSize(QSize(16, 16));
        // A round glass 32 across, which takes the pointer, in the middle of a 44-point frame: the ink
        // faintly over the page, ringed by the separator, as the kit's glass icon buttons are; no
        // menu arrow.
        more->setFixedSize(32, 32);
        // rgba() takes its opacity as a separate argument and ignores the colour's own alpha, so
        // the separator's alpha is passed along with it.
        const QColor ring = Color::separator();
        more->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 16px; background: %2; }"
                                           "QToolButton:focus { border: 2px solid palette(highlight); }"
                                           "QToolButton::menu-indicator { image: none; width: 0; }")
                                .arg(rgba(ring, ring.alphaF()), rgba(Color::ink(), 0.06)));
        auto* menu = new QMenu(holder);
        quickMenu_ = menu;
        for (qsizetype i = 2; i < actions.size(); ++i) {
            const AskReplyAction action = actions.at(i);
            menu->addAction(firstPersonText(action.label, botName), this, [this, action] { performReplyAction(action); });
        }
        more->setPopup(menu);
        auto* frame = new QWidget(holder);
        frame->setObjectName(QStringLiteral("chat.quickActions.moreFrame"));
        frame->setFixedSize(44, 44);
        auto* centred = new QVBoxLayout(frame);
        // A margin of 6 on each side centres the button: 6 + 32 + 6 = 44.
        centred->setContentsMargins(6, 6, 6, 6);
        more->setParent(frame);
        centred->addWidget(more);
        // Focus given to the frame goes on to the button, which is the part that can be pressed.
        frame->setFocusProxy(more);
        line->addWidget(frame);
    }
    line->addStretch(1);
    return made(holder, signature);
}
