/*
 * Splits a bot's approvals into cards that still wait and painted rows for the settled ones. Each
 * present() call takes a whole thread detail, hands the pending approvals to the keyed cards and
 * the others to the history model, and then decides whether the list and the empty note show. The
 * delegate measures and paints a row from the same constants and helpers, so a change to one side
 * of that pair needs the same change in the other.
 */
#include "Quorlith/Bots/AgentApprovalsPane.h"

#include "Quorlith/Bots/AgentHistoryModel.h"
#include "Quorlith/Bots/FullHeightListView.h"
#include "Quorlith/Bots/PaneUnavailable.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Typography.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// One settled approval, with the divider that follows it 12 below:
//
//   | 6                                              |
//   | [mark] 10 [title (subheadline, medium)       ] |
//   |           2 [decision word (caption)         ] |
//   |           2 [time (caption 2)                ] |
//   | 6, then 12                                     |
//   |------------------------------------------------| divider, then 12 before the next row
class HistoryRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int padding = 6;
    static constexpr int spacing = 12;
    static constexpr int markSide = 18;
    static constexpr int gap = 10;

    // Measures from the viewport where there is a view, because the option's rectangle need not
    // have the row's final width while sizes are being asked for. A viewport 400 wide leaves 400 -
    // 18 - 10 = 372 for text; the floor of 40 keeps wrapping possible in a very narrow one.
    static int textWidth(const QStyleOptionViewItem& option) {
        int width = option.rect.width();
        if (auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) width = view->viewport()->width();
        return qMax(40, width - markSide - gap);
    }

    // The rectangle is 2^20 high so that only the width limits the wrapped title.
    static int titleHeight(const QString& title, int width) {
        return QFontMetrics(QLFont::subheadline(QFont::Medium))
            .boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, title)
            .height();
    }

    // The two gaps of 2 and the font heights must match the steps paint() takes down the row.
    static int contentHeight(const QModelIndex& index, int width) {
        return titleHeight(index.data().toString(), width) + 2 + QFontMetrics(QLFont::caption()).height() + 2 +
               QFontMetrics(QLFont::caption2()).height();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int width = textWidth(option);
        const bool last = index.row() == index.model()->rowCount() - 1;
        // Around the content come 6 + 6 + 12 + 1 = 25, plus 12 before a following row: a content
        // height of 50 gives 87, or 75 for the last row, which ends at its divider.
        return {width + markSide + gap, padding + contentHeight(index, width) + padding + spacing + 1 + (last ? 0 : spacing)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        if (option.state & QStyle::State_HasFocus) {
            // The keyboard's row: a faint rounded fill behind it.
            painter->setPen(Qt::NoPen);
            painter->setBrush(Color::withOpacity(Color::ink(), 0.06));
            // Covers the content and its two paddings but stops short of the divider, and reaches
            // 4 past the row on either side.
            painter->drawRoundedRect(QRectF(row.left() - 4, row.top(), row.width() + 8, padding * 2 + contentHeight(index, textWidth(option))), 8, 8);
        }
        const int width = textWidth(option);
        const int left = row.left() + markSide + gap;
        int y = row.top() + padding;
        // A name that gives no symbol paints nothing, and the text keeps its indent so that titles
        // stay aligned.
        if (auto symbol = SymbolName::find(index.data(AgentHistoryModel::IconRole).toString()))
            Glyphs::paint(*painter, QRectF(row.left(), y, markSide, markSide), *symbol,
                          AgentFigures::color(AgentFigures::Tint(index.data(AgentHistoryModel::TintRole).toInt())));
        const QString title = index.data().toString();
        const int height = titleHeight(title, width);
        painter->setFont(QLFont::subheadline(QFont::Medium));
        painter->setPen(Color::primary());
        painter->drawText(QRect(left, y, width, height), Qt::TextWordWrap, title);
        y += height + 2;
        const QFontMetrics caption(QLFont::caption());
        painter->setFont(QLFont::caption());
        painter->setPen(Color::secondary());
        // Drawing at a point places the baseline there, so the ascent is added to turn the line's
        // top into its baseline.
        painter->drawText(QPoint(left, y + caption.ascent()), index.data(AgentHistoryModel::WordRole).toString());
        y += caption.height() + 2;
        const QFontMetrics caption2(QLFont::caption2());
        painter->setFont(QLFont::caption2());
        painter->setPen(Color::tertiary());
        painter->drawText(QPoint(left, y + caption2.ascent()), index.data(AgentHistoryModel::TimeRole).toString());
        // With a content height of 50, y is now 6 + 50 + 6 + 12 = 74 below the row's top, and the
        // divider fills the last pixel of the 75 that sizeHint() counts.
        y += caption2.height() + padding + spacing;
        painter->fillRect(QRectF(row.left(), y, row.width(), 1), Color::separator());
        painter->restore();
    }
};

}  // namespace

AgentApprovalsPane::AgentApprovalsPane(ApprovalCardNeeds needs, std::function<void()> onCardDone, QWidget* parent)
    : QWidget(parent), needs_(std::move(needs)), onCardDone_(std::move(onCardDone)) {
    setObjectName(QStringLiteral("bot.approvals"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
    cards_ = new KeyedRows({.orientation = Qt::Vertical, .spacing = 12}, this);
    cards_->setObjectName(QStringLiteral("bot.approvals.cards"));
    layout_->addWidget(cards_);
    model_ = new AgentHistoryModel(this);
    list_ = new FullHeightListView(this);
    list_->setObjectName(QStringLiteral("bot.approvals.settled"));
    list_->setAccessibleName(QStringLiteral("Approval history"));
    list_->setItemDelegate(new HistoryRowDelegate(list_));
    list_->setModel(model_);
    // Starts hidden, as there are no settled rows before the first present().
    list_->hide();
    layout_->addWidget(list_);
    note_ = new PaneUnavailable("checkmark.seal", emptyTitle, std::nullopt, this);
    layout_->addWidget(note_);
}

QList<ApprovalCardView*> AgentApprovalsPane::cards() const {
    QList<ApprovalCardView*> out;
    // The cast holds because the factory in present() makes nothing but ApprovalCardView rows.
    for (QWidget* card : cards_->rows()) out.append(static_cast<ApprovalCardView*>(card));
    return out;
}

// No detail counts as an empty list: the waiting cards and the settled rows go, and the note
// shows.
void AgentApprovalsPane::present(const std::optional<AgentThreadDetail>& detail) {
    const QList<Approval> approvals = detail ? detail->approvals : QList<Approval>();
    QList<Approval> waiting, settled;
    // Any status other than pending counts as settled, and both lists keep the order of the
    // detail.
    for (const Approval& approval : approvals)
        (approval.status == QStringLiteral("pending") ? waiting : settled).append(approval);

    // A card that still waits keeps its widget (and whatever the owner started in it: typed words, an
    // answer on its way); a card whose approval went hands the keyboard to its neighbour.
    cards_->setItems(waiting, [](const Approval& approval) { return approval.id; }, [this](const Approval& approval) {
        // The card gets its own copy of the callback, which may be empty and is tested before the
        // call.
        auto* card = new ApprovalCardView(needs_, approval, [done = onCardDone_] { if (done) done(); }, std::nullopt);
        card->setObjectName(QStringLiteral("bot.approvals.card"));
        return card;
    });

    model_->setApprovals(settled);
    list_->setVisible(!settled.isEmpty());
    // Tests the whole list, so a single waiting card is enough to keep the note away even with no
    // settled rows.
    note_->setVisible(approvals.isEmpty());
}
