#include "Quorlith/Inbox/InboxApprovalRow.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Stores/Inbox/InboxModel.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "Quorlith/Views/ApprovalRules.h"

#include <QContextMenuEvent>
#include <memory>
#include <QIcon>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

InboxApprovalRow::InboxApprovalRow(ApprovalCardNeeds needs, InboxModel& inbox, Approval approval,
                                   std::function<void(const QString&)> open, QWidget* parent)
    : QWidget(parent), needs_(std::move(needs)), inbox_(inbox), approval_(std::move(approval)), open_(std::move(open)) {
    setObjectName(QStringLiteral("inbox.approval.") + approval_.id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(4);
    makeCard();
}

InboxApprovalRow::CardSource InboxApprovalRow::sourceOf(const Approval& approval) const {
    const ApprovalRules::Face face = ApprovalRules::botFace(approval, needs_.model);
    return CardSource{approval, ApprovalRules::botName(approval, needs_.model), face.key, face.look};
}

void InboxApprovalRow::makeCard() {
    InboxModel* model = &inbox_;
    auto* card = new ApprovalCardView(needs_, approval_, [model] { model->reloadApprovalsSoon(); }, std::nullopt, this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, card);
    if (card_) retireWidget(card_, card);
    card_ = card;
    cardSource_ = sourceOf(approval_);
    card_->setMenuEntries(menuEntries());
}

// The entries act through the card that shows now (the one a person sees), never through a record the
// card does not show: the first answer is the card's own first button, pressed.
QList<ApprovalMenuEntry> InboxApprovalRow::menuEntries() const {
    QList<ApprovalMenuEntry> entries;
    const QPointer<ApprovalCardView> card(card_);
    const Approval& shown = card_->approval();
    // A card that is no longer waiting has nothing left to answer.
    if (offersApprove(shown) && card_->state() == ApprovalCardView::State::pending && card_->actionsRow()) {
        const QList<ApprovalChoice> buttons = card_->actionsRow()->buttonChoices();
        if (!buttons.isEmpty()) {
            const QString id = buttons.first().id;
            const QPointer<InboxModel> inbox(&inbox_);
            entries.append({buttons.first().label, QStringLiteral("inbox.approve.") + shown.id, [card, id, inbox] {
                                if (!card || !card->actionsRow()) return;
                                ApprovalActionsRow* row = card->actionsRow();
                                // Once the answer comes: an approval plays the success feedback, and
                                // either way the Inbox reads again at once (an approved one leaves it).
                                const int successes = row->successes();
                                const int failures = row->failures();
                                auto watch = std::make_shared<QMetaObject::Connection>();
                                *watch = QObject::connect(row, &ApprovalActionsRow::stateChanged, row, [row, inbox, watch, successes, failures] {
                                    const bool approved = row->successes() > successes;
                                    if (!approved && row->failures() == failures) return;
                                    QObject::disconnect(*watch);
                                    if (!inbox) return;
                                    if (approved) inbox->countSuccess();
                                    inbox->load();
                                });
                                row->press(id);
                                // A press that did not start (another answer under way) waits for nothing.
                                if (!row->pressed()) QObject::disconnect(*watch);
                            }});
        }
    }
    const QPointer<const InboxApprovalRow> self(this);
    const QString id = shown.id;
    entries.append({QStringLiteral("Take a look"), QStringLiteral("inbox.lookApproval.") + shown.id,
                    [self, id] {
                        if (self && self->open_) self->open_(id);
                    },
                    SymbolName("arrow.up.right")});
    return entries;
}

void InboxApprovalRow::setApproval(const Approval& approval) {
    approval_ = approval;
    const CardSource source = sourceOf(approval_);
    if (source == cardSource_) return;
    const bool botChanged = source.botName != cardSource_.botName || source.botKey != cardSource_.botKey ||
                            !(source.botLook == cardSource_.botLook);
    cardSource_ = source;
    // The card takes the newer record and its bot's newer name or face in place (and keeps what a
    // person is at work on until they are done), so its buttons and fields stay the same widgets.
    card_->setApproval(approval_);
    if (botChanged) card_->refreshBot();
}

// A popup of the row's own, deleted on close, with the entries of the card's menu. Right click, the
// Menu key and Shift+F10 on any control of the card that has no menu of its own end up here.
void InboxApprovalRow::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("inbox.approvalMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const ApprovalMenuEntry& entry : menuEntries()) {
        QAction* action = menu->addAction(entry.label, this, entry.run);
        action->setObjectName(entry.objectName);
        if (entry.symbol) action->setIcon(QIcon(Glyphs::pixmap(*entry.symbol, 14, Color::ink(), devicePixelRatioF())));
    }
    menu->popup(event->globalPos());
    event->accept();
}

#include "moc_InboxApprovalRow.cpp"
