/*
 * Paints to-do rows and works out how tall they are, with both jobs sharing the same line counts
 * and height sums so that what is drawn fits the space given. A view's paint request passes
 * through a check that leaves out the opened row and gliding rows, then reaches the row drawing
 * proper, which can also be called directly with any box. Title widths and still faces are cached
 * from const methods as they are asked for. Moving faces are stepped separately: a frame first
 * advances each bot's motion, and painting then reads the pose stored there without advancing it.
 */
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

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

constexpr int padding = InboxTaskPainter::padding;
constexpr int slotWidth = InboxTaskPainter::slotWidth;
constexpr int faceSize = InboxTaskPainter::faceSize;
// The space between the slot and the title, and again between the title and the high-priority mark
// when there is one.
constexpr int gap = 12;
// The tick: base 22, light, growing with the text up to 1.4 times.
qreal tickGlyph() {
    static const qreal side = QLScaledGlyph{22, QFont::Light, 1.4, false}.size();
    return side;
}
// The high-priority mark at the footnote's size (bold), 3 below the title's top.
int markSide() {
    static const int side = QLFont::footnote(QFont::Bold).pixelSize();
    return side;
}
// Equal to slotWidth + gap (24 + 12), so the hairline starts at the title's left edge. Change it
// along with either of those.
constexpr qreal dividerInset = 36;

struct Metrics {
    int title = QFontMetrics(QLFont::body()).height();
    int titleLineSpacing = QFontMetrics(QLFont::body()).lineSpacing();
    int footnote = QFontMetrics(QLFont::footnote()).height();
};
// Measured on first use and kept while the program runs, so sizing and painting work from the same
// numbers.
const Metrics& metrics() {
    static const Metrics shared;
    return shared;
}

bool isHigh(const InboxTaskItem& item) { return item.task.priority == QLatin1String("high"); }

// The room the title has across a row `width` wide.
int titleRoom(const InboxTaskItem& item, int width) { return width - slotWidth - gap - (isHigh(item) ? markSide() + gap : 0); }

// Two lines take one line spacing plus one font height: the leading counts between the lines but
// not below the last.
int titleHeight(int lines) {
    const Metrics& m = metrics();
    return lines > 1 ? m.titleLineSpacing + m.title : m.title;
}

// With a title 20 high and a footnote 16 high, a one-line title with a meta line gives 20 + 2 + 16
// = 38, so the row is 12 + 38 + 12 = 62; a problem line adds 10 + 16, making 88. Without meta or a
// bot, the 24 slot outweighs the 20 of text and the row is 48. paintRow repeats the same sums, so
// a change here must be made there too.
int heightOf(const InboxTaskItem& item, int lines) {
    const Metrics& m = metrics();
    const int text = titleHeight(lines) + (item.meta.isEmpty() ? 0 : 2 + m.footnote);
    // The extra 1 matches faceRect, which sets the face one below the padding.
    const int top = std::max(text, item.botId ? faceSize + 1 : slotWidth);
    return padding + top + (item.problem ? 10 + m.footnote : 0) + padding;
}

// The title in at most two lines, broken at words, the second elided.
void drawTitle(QPainter* painter, const QFont& font, const QString& title, const QRect& box, int lines) {
    const QFontMetrics metrics(font);
    if (lines < 2) {
        painter->drawText(box, Qt::AlignLeft | Qt::AlignTop, metrics.elidedText(title, Qt::ElideRight, box.width()));
        return;
    }
    // Only the first line is laid out, to find where it breaks; the remainder is then elided as a
    // single string.
    QTextLayout layout(title, font);
    layout.setTextOption(QTextOption(Qt::AlignLeft));
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (first.isValid()) first.setLineWidth(box.width());
    layout.endLayout();
    // The line's length can take in the space it broke at, hence the trimming of both halves. With
    // no valid line the whole title counts as the head and the rest is empty.
    const int split = first.isValid() ? first.textStart() + first.textLength() : int(title.size());
    const QString head = title.left(split).trimmed();
    const QString rest = title.mid(split).trimmed();
    painter->drawText(QRect(box.left(), box.top(), box.width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop, head);
    painter->drawText(QRect(box.left(), box.top() + metrics.lineSpacing(), box.width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                      metrics.elidedText(rest, Qt::ElideRight, box.width()));
}

}  // namespace

// The list is the delegate's Qt parent and so deletes it; the model is held by reference and must
// outlive the painter.
InboxTaskPainter::InboxTaskPainter(InboxTaskList* list, AppModel& model) : QStyledItemDelegate(list), list_(list), model_(model) {}

InboxTaskPainter::~InboxTaskPainter() = default;

int InboxTaskPainter::titleAdvance(const QString& title) const {
    // Keyed by the text and not by the task, so an edited title is measured afresh and equal
    // titles share one entry.
    if (const auto found = advances_.constFind(title); found != advances_.cend()) return *found;
    const int advance = QFontMetrics(QLFont::body()).horizontalAdvance(title);
    advances_.insert(title, advance);
    return advance;
}

int InboxTaskPainter::titleLines(const InboxTaskItem& item, int width) const {
    const int room = titleRoom(item, width);
    // Thousands of titles are sized on every relayout: a sum of the characters' own advances
    // settles all but those near the edge (kerning moves a line by a few points), which are
    // measured whole, once.
    if (charAdvances_.isEmpty()) {
        const QFontMetrics body(QLFont::body());
        // One entry for each code from 0 to 255, filled on the first call.
        charAdvances_.resize(256);
        for (int c = 0; c < 256; ++c) charAdvances_[c] = body.horizontalAdvance(QChar(c));
    }
    int estimate = 0;
    bool latin = true;
    for (const QChar c : item.task.title) {
        // Characters past the table have no entry to add up, so such a title skips both shortcuts
        // and is measured whole.
        if (c.unicode() > 255) {
            latin = false;
            break;
        }
        estimate += charAdvances_.at(c.unicode());
    }
    // For a room of 300, an estimate up to 292 settles on one line and one from 309 on two; 293 to
    // 308 is too close to call and goes to titleAdvance.
    constexpr int margin = 8;
    if (latin && estimate + margin <= room) return 1;
    if (latin && estimate - margin > room) return 2;
    return titleAdvance(item.task.title) > room ? 2 : 1;
}

int InboxTaskPainter::paintedHeight(const InboxTaskItem& item, int width) const { return heightOf(item, titleLines(item, width)); }

QRect InboxTaskPainter::faceRect(const QRect& box) {
    // The 22 face is centred across the 24 slot, one in from the left: a box at (100, 50) puts it
    // at (101, 63).
    return {box.left() + (slotWidth - faceSize) / 2, box.top() + padding + 1, faceSize, faceSize};
}

void InboxTaskPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The row number indexes the item list directly, so the index must be a valid row of the
    // list's own task model.
    const QString& id = list_->taskModel()->items().at(index.row()).task.id;
    // The row's own widget shows it (opened, or closing); a gliding row is drawn where it glides.
    if (list_->openRow() && list_->openRow()->task().id == id) return;
    if (list_->glides(id)) return;
    paintRow(painter, option, index);
}

// Makes none of the checks paint does, which is what lets a gliding row be drawn through it.
// Everything is placed from option.rect, and the painter's state is put back at the end.
void InboxTaskPainter::paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const InboxTaskItem& item = list_->taskModel()->items().at(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Multiplied into the opacity already set, so a fade applied by the caller still counts: 0.5
    // with a share of 0.4 draws at 0.2.
    if (!arriving.isEmpty() && arriving.contains(item.task.id)) painter->setOpacity(painter->opacity() * arrivalShare);
    const QRect box = option.rect;
    const qreal dpr = painter->device()->devicePixelRatioF();
    // Focus wins over hover, so a row with both gets the stronger fill and the ring, not two
    // fills. The ring is inset by 1 to stay within the row's own box.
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
        // Both conditions are needed: a bot in motion may also hold a to-do that isn't working,
        // and that row keeps the still face. If no look is found, the still path draws an empty
        // pixmap, which leaves the slot blank.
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
            const QPixmap glyph = Glyphs::pixmap(ticked ? SymbolName("checkmark.circle.fill") : SymbolName("circle"), tickGlyph(),
                                                 ticked ? Color::ink() : Color::tertiary(), dpr);
            // The pixmap's size is in device pixels; dividing by its ratio gives the logical size
            // used for centring, so 44 pixels at a ratio of 2 count as 22.
            const QSizeF glyphSize = QSizeF(glyph.size()) / glyph.devicePixelRatio();
            painter->save();
            painter->setOpacity(painter->opacity() * opacity);
            // Moving the origin to the centre before scaling makes the symbol grow and shrink
            // about its middle instead of its corner.
            painter->translate(centre);
            painter->scale(scale, scale);
            painter->drawPixmap(QPointF(-glyphSize.width() / 2, -glyphSize.height() / 2), glyph);
            painter->restore();
        };
        // The item already holds the new state by the time the change runs, so the old symbol has
        // to come from the tick record.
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
    const int lines = titleLines(item, box.width());
    const int titleTall = titleHeight(lines);
    const int textHeight = titleTall + (item.meta.isEmpty() ? 0 : 2 + m.footnote);
    const int band = std::max(textHeight, item.botId ? faceSize + 1 : slotWidth);
    // Text of 20 in a band of 24 starts 2 lower; text taller than the slot sets the band itself
    // and starts at its top.
    const int textTop = top + (band - textHeight) / 2;
    const bool high = isHigh(item);
    const int textLeft = box.left() + slot + gap;
    // A very narrow row would make the room negative, so it stops at zero.
    const int width = std::max(0, titleRoom(item, box.width()));
    QFont titleFont = QLFont::body();
    titleFont.setStrikeOut(item.ticked);
    painter->setFont(titleFont);
    painter->setPen(QLText::toneColor(item.ticked ? QLText::Tone::secondary : QLText::Tone::primary));
    drawTitle(painter, titleFont, item.task.title, QRect(textLeft, textTop, width, titleTall), lines);
    if (!item.meta.isEmpty()) {
        const QFont metaFont = QLFont::footnote();
        painter->setFont(metaFont);
        painter->setPen(QLText::toneColor(item.overdue ? QLText::Tone::red : QLText::Tone::secondary));
        painter->drawText(QRect(textLeft, textTop + titleTall + 2, width, m.footnote), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(metaFont).elidedText(item.meta, Qt::ElideRight, width));
    }
    if (high) {
        const int side = markSide();
        const QPixmap mark = Glyphs::pixmap("exclamationmark", side, Color::caution(), dpr);
        painter->drawPixmap(QPointF(box.right() - side, textTop + 3), mark);
    }
    if (item.problem) {
        // Worked back from the full height, this lands 10 below the band: with a band of 38 it is
        // 12 + 38 + 10 = 60 under the row's top.
        const int y = box.top() + heightOf(item, lines) - padding - m.footnote;
        const QFont footFont = QLFont::footnote();
        painter->setFont(footFont);
        painter->setPen(QLText::toneColor(QLText::Tone::red));
        const int problemLeft = box.left() + slot + gap;
        // Runs to the row's right edge, since the high-priority mark stands up beside the title
        // and takes no room here.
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
    // The height comes from the list and not from paintedHeight, because the opened row is as tall
    // as its widget.
    return {list_->viewport()->width(), list_->rowHeight(index)};
}

void InboxTaskPainter::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const {
    editor->setGeometry(option.rect);
}

std::optional<BotLook> InboxTaskPainter::lookOf(const QString& botId, const std::optional<QString>& assignee) const {
    // The assignee's id is looked up first, with the bot's id standing in when the task has no
    // assignee. An id the model doesn't know gives no look.
    const std::optional<Agent> bot = model_.agent(assignee.value_or(botId));
    if (!bot) return std::nullopt;
    return model_.lookForKey(bot->roleKey(), bot->id);
}

// One face is kept per bot, reused while both its look and the pixel ratio match; otherwise it is
// drawn again and replaces the old entry. Without a look the answer is a null pixmap and nothing
// is cached.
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
    // Ended before the pixmap is stored, as Qt makes a full copy of a pixmap that still has an
    // active painter.
    painter.end();
    faces_.insert(botId, Face{*look, dpr, pixmap});
    return pixmap;
}

// Steps each bot once per call, so all its working rows show the same pose. It asks for no
// repaint; that is left to the caller.
bool InboxTaskPainter::moveFaces(const QSet<QString>& botIds, BotDate date, bool calm) {
    // Bots no longer in the set lose their motion first, so one that comes back later starts a new
    // motion from that date. erase returns the next entry, which keeps the loop valid while it
    // removes.
    for (auto it = moving_.begin(); it != moving_.end();)
        it = botIds.contains(it.key()) ? std::next(it) : moving_.erase(it);
    for (const QString& id : botIds) {
        // Looking up a new id inserts an empty pointer, filled just below; a bot already moving
        // keeps its motion and carries on from where it was.
        std::shared_ptr<BotMotion>& motion = moving_[id];
        if (!motion) {
            const std::optional<Agent> bot = model_.agent(id);
            // A bot the model doesn't know is seeded by its id, so it still gets a motion.
            motion = std::make_shared<BotMotion>(bot ? bot->roleKey() : id, date);
        }
        // The step a busy face of a row takes: not playful, not the hero, reading.
        motion->lastPose = motion->pose(date, true, false, false, calm, false);
    }
    return !moving_.isEmpty();
}
