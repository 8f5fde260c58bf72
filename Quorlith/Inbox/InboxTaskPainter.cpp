#include "Quorlith/Inbox/InboxTaskPainter.h"

#include "Quorlith/BotFace/BotBake.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Inbox/InboxTaskList.h"
#include "Quorlith/Inbox/InboxTaskRow.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Inbox/InboxTaskModel.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int padding = InboxTaskPainter::padding;
constexpr int slotWidth = InboxTaskPainter::slotWidth;
constexpr int faceSize = InboxTaskPainter::faceSize;
constexpr int gap = 12;
constexpr int tickGlyph = 22;
constexpr int markSide = 12;
constexpr qreal dividerInset = 36;

struct Metrics {
    int title = QFontMetrics(QLFont::body()).height();
    int footnote = QFontMetrics(QLFont::footnote()).height();
};
const Metrics& metrics() {
    static const Metrics shared;
    return shared;
}

int heightOf(const InboxTaskItem& item) {
    const Metrics& m = metrics();
    const int text = m.title + (item.meta.isEmpty() ? 0 : 2 + m.footnote);
    const int top = std::max(text, item.botId ? faceSize + 1 : slotWidth);
    return padding + top + (item.problem ? 10 + m.footnote : 0) + padding;
}

}  // namespace

InboxTaskPainter::InboxTaskPainter(InboxTaskList* list, AppModel& model) : QStyledItemDelegate(list), list_(list), model_(model) {}

InboxTaskPainter::~InboxTaskPainter() = default;

int InboxTaskPainter::paintedHeight(const InboxTaskItem& item) { return heightOf(item); }

QRect InboxTaskPainter::faceRect(const QRect& box) {
    return {box.left() + (slotWidth - faceSize) / 2, box.top() + padding + 1, faceSize, faceSize};
}

void InboxTaskPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString& id = list_->taskModel()->items().at(index.row()).task.id;
    // The row's own widget shows it (opened, or closing); a gliding row is drawn where it glides.
    if (list_->openRow() && list_->openRow()->task().id == id) return;
    if (list_->glides(id)) return;
    paintRow(painter, option, index);
}

void InboxTaskPainter::paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const InboxTaskItem& item = list_->taskModel()->items().at(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!arriving.isEmpty() && arriving.contains(item.task.id)) painter->setOpacity(painter->opacity() * arrivalShare);
    const QRect box = option.rect;
    const qreal dpr = painter->device()->devicePixelRatioF();
    if (option.state & QStyle::State_HasFocus) {
        painter->fillRect(box, Color::withOpacity(Color::ink(), 0.06));
        FocusRing::paint(*painter, QRectF(box).adjusted(1, 1, -1, -1), 6, option.palette);
    } else if (option.state & QStyle::State_MouseOver) {
        painter->fillRect(box, Color::withOpacity(Color::ink(), 0.03));
    }

    const Metrics& m = metrics();
    const int slot = slotWidth;
    const int top = box.top() + padding;
    if (item.botId) {
        const QRect face = faceRect(box);
        const auto moving = moving_.constFind(*item.botId);
        const std::optional<BotLook> look = moving != moving_.cend() && item.task.state == QLatin1String("working")
                                                ? lookOf(*item.botId, item.task.assigneeId)
                                                : std::nullopt;
        if (look) {
            // A bot at work on it: its face as its motion has it now.
            painter->save();
            painter->translate(face.topLeft());
            BotView::paintPose(*painter, *look, faceSize, (*moving)->lastPose);
            painter->restore();
        } else {
            painter->drawPixmap(face.topLeft(), stillFace(*item.botId, item.task.assigneeId, dpr));
        }
    } else {
        const QPointF centre(box.left() + slotWidth / 2.0, top + slotWidth / 2.0);
        const auto drawGlyph = [&](bool ticked, qreal opacity, qreal scale) {
            if (opacity <= 0) return;
            const QPixmap glyph = Glyphs::pixmap(ticked ? SymbolName("checkmark.circle.fill") : SymbolName("circle"), tickGlyph,
                                                 ticked ? Color::ink() : Color::tertiary(), dpr);
            const QSizeF glyphSize = QSizeF(glyph.size()) / glyph.devicePixelRatio();
            painter->save();
            painter->setOpacity(painter->opacity() * opacity);
            painter->translate(centre);
            painter->scale(scale, scale);
            painter->drawPixmap(QPointF(-glyphSize.width() / 2, -glyphSize.height() / 2), glyph);
            painter->restore();
        };
        if (tick && tick->id == item.task.id) {
            // The old symbol gives way to the new in the first half; then the new one bounces (the
            // spring's overshoot past the end squeezes it a little before it settles).
            const QLTransition::SymbolShares shares = QLTransition::bouncingSymbolShares(tick->progress, tick->moves);
            drawGlyph(tick->wasTicked, shares.oldOpacity, shares.oldScale);
            drawGlyph(item.ticked, shares.newOpacity, shares.newScale);
        } else {
            drawGlyph(item.ticked, 1, 1);
        }
    }

    // The title and meta lines sit in the middle of the band the tick (or face) takes.
    const int textHeight = m.title + (item.meta.isEmpty() ? 0 : 2 + m.footnote);
    const int band = std::max(textHeight, item.botId ? faceSize + 1 : slotWidth);
    const int textTop = top + (band - textHeight) / 2;
    const bool high = item.task.priority == QLatin1String("high");
    const int textLeft = box.left() + slot + gap;
    const int textRight = box.right() - (high ? markSide + gap : 0);
    const int width = std::max(0, textRight - textLeft);
    QFont titleFont = QLFont::body();
    titleFont.setStrikeOut(item.ticked);
    painter->setFont(titleFont);
    painter->setPen(QLText::toneColor(item.ticked ? QLText::Tone::secondary : QLText::Tone::primary));
    const QFontMetrics titleMetrics(titleFont);
    painter->drawText(QRect(textLeft, textTop, width, m.title), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(item.task.title, Qt::ElideRight, width));
    if (!item.meta.isEmpty()) {
        const QFont metaFont = QLFont::footnote();
        painter->setFont(metaFont);
        painter->setPen(QLText::toneColor(item.overdue ? QLText::Tone::red : QLText::Tone::secondary));
        painter->drawText(QRect(textLeft, textTop + m.title + 2, width, m.footnote), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(metaFont).elidedText(item.meta, Qt::ElideRight, width));
    }
    if (high) {
        const QPixmap mark = Glyphs::pixmap("exclamationmark", markSide, QColor(0xFF, 0x95, 0x00), dpr);
        painter->drawPixmap(QPointF(box.right() - markSide, textTop + 3), mark);
    }
    if (item.problem) {
        const int y = box.top() + heightOf(item) - padding - m.footnote;
        const QFont footFont = QLFont::footnote();
        painter->setFont(footFont);
        painter->setPen(QLText::toneColor(QLText::Tone::red));
        const int problemLeft = box.left() + slot + gap;
        const int problemWidth = std::max(0, box.right() - problemLeft);
        painter->drawText(QRect(problemLeft, y, problemWidth, m.footnote), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(footFont).elidedText(*item.problem, Qt::ElideRight, problemWidth));
    }
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(QPen(Color::separator(), 0.5));
        painter->drawLine(QPointF(box.left() + dividerInset, box.bottom() + 0.75), QPointF(box.right(), box.bottom() + 0.75));
    }
    painter->restore();
}


QSize InboxTaskPainter::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return {list_->viewport()->width(), list_->rowHeight(index)};
}

void InboxTaskPainter::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const {
    editor->setGeometry(option.rect);
}

std::optional<BotLook> InboxTaskPainter::lookOf(const QString& botId, const std::optional<QString>& assignee) const {
    const std::optional<Agent> bot = model_.agent(assignee.value_or(botId));
    if (!bot) return std::nullopt;
    return model_.lookForKey(bot->roleKey(), bot->id);
}

QPixmap InboxTaskPainter::stillFace(const QString& botId, const std::optional<QString>& assignee, qreal dpr) const {
    const std::optional<BotLook> look = lookOf(botId, assignee);
    if (!look) return {};
    auto found = faces_.find(botId);
    if (found != faces_.end() && found->look == *look && found->dpr == dpr) return found->pixmap;
    QPixmap pixmap(QSize(faceSize, faceSize) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    BotView::paintPose(painter, *look, faceSize, botRestPose());
    painter.end();
    faces_.insert(botId, Face{*look, dpr, pixmap});
    return pixmap;
}

bool InboxTaskPainter::moveFaces(const QSet<QString>& botIds, BotDate date, bool calm) {
    for (auto it = moving_.begin(); it != moving_.end();)
        it = botIds.contains(it.key()) ? std::next(it) : moving_.erase(it);
    for (const QString& id : botIds) {
        std::shared_ptr<BotMotion>& motion = moving_[id];
        if (!motion) {
            const std::optional<Agent> bot = model_.agent(id);
            motion = std::make_shared<BotMotion>(bot ? bot->roleKey() : id, date);
        }
        // The step a busy face of a row takes: not playful, not the hero, reading.
        motion->lastPose = motion->pose(date, true, false, false, calm, false);
    }
    return !moving_.isEmpty();
}
