/*
 * Sizes and paints the timeline's rows, in two steps for messages so that laying out a long chat
 * need not shape each text. sizeHint answers with a height guessed from character counts, and
 * measure later replaces the guess with the height of the wrapped text, which paint also uses.
 * measured_ holds heights by message id and is checked against the text, state, width and font at
 * each use. settled_ is the quicker store by row identity, checked by width alone, so the model's
 * signals and a font change must clear it. Rows that have a widget take their height from it and
 * are not painted here.
 */
#include "Quorlith/ChatScreen/ChatRowDelegate.h"
#include "Quorlith/ChatScreen/ChatKeys.h"

#include "Quorlith/ChatScreen/StatusNote.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QPainter>

namespace {

constexpr int topPadding = 8;
constexpr int lineGap = 4;
// Applied in full at the left and right of a person's text but by half above and below, so a
// bubble adds 10 to the row's height, not 20.
constexpr int bubblePadding = 10;
constexpr int noteSymbol = 14;
// The kept heights are dropped all at once past this many (chats switched, windows widened).
constexpr qsizetype measuredLimit = 4096;

int flags(bool user) { return Qt::TextWordWrap | (user ? Qt::AlignRight : Qt::AlignLeft); }

}

ChatRowDelegate::ChatRowDelegate(const ChatTimelineModel& rows, const AppModel& model, const LiveTextBook& live, QObject* parent)
    : QStyledItemDelegate(parent), rows_(rows), model_(model), live_(live) {
    // settled_ does not look at the text, so a changed or inserted row has to be forgotten here or
    // it would keep an old height. measured_ needs no such signal, since its entries are compared
    // with the message's present text and state.
    connect(&rows_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom) { forgetRows(top.row(), bottom.row()); });
    connect(&rows_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { forgetRows(first, last); });
    connect(&rows_, &QAbstractItemModel::modelReset, this, [this] { settled_.clear(); });
}

void ChatRowDelegate::forgetRows(int first, int last) {
    if (settled_.isEmpty()) return;
    // The range is cut to the rows the model has now, so identityAt is never asked for a row
    // outside it.
    first = std::max(0, first);
    last = std::min(last, rows_.rowCount() - 1);
    for (int row = first; row <= last; ++row) settled_.remove(rows_.identityAt(row));
}

QString ChatRowDelegate::speaker(const AskThreadMessage& message) const {
    if (message.role == QLatin1String("user")) return QStringLiteral("You");
    return model_.rowCast(message).name;
}

QString ChatRowDelegate::text(const AskThreadMessage& message) const {
    const QString shown = message.role == QLatin1String("user") ? message.body : live_.shownText(message);
    // A working message with no words yet still gets one line of body, so the row has something to
    // show above its state.
    if (shown.isEmpty() && message.isWorking()) return QStringLiteral("…");
    return shown;
}

QString ChatRowDelegate::stateText(const AskThreadMessage& message) const {
    if (message.isWorking()) return QStringLiteral("Working");
    // A message can be done while the live book still counts it as live; it reads "Working" until
    // that ends. An empty result means no state line, and it is also what lets sizeHint settle the
    // height.
    if (message.role != QLatin1String("user") && message.state == QLatin1String("done") && live_.isLive(message))
        return QStringLiteral("Working");
    if (message.state == QLatin1String("failed")) return QStringLiteral("Failed");
    if (message.state == QLatin1String("stopped")) return QStringLiteral("Stopped");
    return {};
}

namespace {

// A message row's height from its parts: the speaker's line, the text, the bubble's padding of a
// person's message, and the state line when there is one.
int rowHeight(const QFontMetrics& small, int bodyHeight, bool user, bool hasState) {
    return small.height() + lineGap + bodyHeight + (user ? bubblePadding : 0) + (hasState ? lineGap + small.height() : 0);
}

// The width a row is measured at: its rectangle's, and while the list lays its rows out (no rectangle
// yet) the width of the list's rows, so the layout and the rows in view agree on every row's height.
int rowWidth(const QStyleOptionViewItem& option) {
    // Kept heights are tied to this width, so a different answer for the same row would miss them
    // and could wrap its text differently.
    if (option.rect.width() > 0) return option.rect.width();
    if (const auto* list = qobject_cast<const QAbstractScrollArea*>(option.widget); list && list->viewport()->width() > 0)
        return list->viewport()->width();
    return 600;
}

int textWidthFor(bool user, int width) {
    // The floor of 40 keeps the width positive in a very narrow list; a person's text then gets at
    // most 40 - 20 = 20, once the bubble's sides are taken off.
    const int inner = std::max(40, width - 2 * ChatRowDelegate::sidePadding);
    return user ? std::min(inner, ChatRowDelegate::userMaxWidth) - 2 * bubblePadding : inner;
}

}  // namespace

// Lays out the parts from a zero at the top of the speaker's line, without the gap above the row,
// which sizeHint and paint add themselves. It wraps the whole text, which is the cost that the
// guess avoids.
ChatRowDelegate::Geometry ChatRowDelegate::messageGeometry(const AskThreadMessage& message, const QString& shown, int width) const {
    const bool user = message.role == QLatin1String("user");
    const int inner = std::max(40, width - 2 * sidePadding);
    const int textWidth = textWidthFor(user, width);
    const QFontMetrics small(QLFont::footnote(QFont::DemiBold));
    const QFontMetrics body(QLFont::body());
    Geometry g;
    int y = 0;
    g.speaker = QRect(sidePadding, y, inner, small.height());
    y += small.height() + lineGap;
    // The height of 1 << 20 is only room to wrap in; the result is as tall as the text needs.
    const QRect bounds = body.boundingRect(QRect(0, 0, textWidth, 1 << 20), flags(false), shown);
    // A person's text takes just the width it fills, so the bubble closes around it; a bot's keeps
    // the full column.
    const int bodyWidth = user ? bounds.width() : textWidth;
    // Leaves room for the bubble's right side. With an inner width of 500 and text 120 wide, the
    // text starts 370 into the column, and its bubble runs from 360 to 500, flush with the right
    // edge.
    const int left = user ? sidePadding + inner - bodyWidth - bubblePadding : sidePadding;
    g.body = QRect(left, y + (user ? bubblePadding / 2 : 0), bodyWidth, bounds.height());
    y += bounds.height() + (user ? bubblePadding : 0);
    const QString state = stateText(message);
    // Without a state the rectangle stays null, which is how paint knows to draw no state line.
    if (!state.isEmpty()) {
        y += lineGap;
        g.state = QRect(sidePadding, y, inner, small.height());
        y += small.height();
    }
    g.height = y;
    Q_ASSERT(g.height == rowHeight(small, bounds.height(), user, !state.isEmpty()));
    return g;
}

const ChatRowDelegate::GuessMetrics& ChatRowDelegate::guessMetrics() const {
    // Metrics made from a font resolve the font each time: kept while the fonts stay the same.
    const QFont body = QLFont::body();
    const QFont small = QLFont::footnote(QFont::DemiBold);
    if (!guessMetrics_ || guessMetrics_->body != body || guessMetrics_->small != small) {
        const QFontMetrics bodyMetrics(body);
        // The width is kept at 1 or more because guessedHeight divides by it.
        guessMetrics_ = GuessMetrics{body, small, std::max(1, bodyMetrics.averageCharWidth()), bodyMetrics.height(),
                                     bodyMetrics.leading(), QFontMetrics(small)};
    }
    return *guessMetrics_;
}

// Estimates the height without shaping the text: it only looks for line breaks and divides
// lengths. Wide letters or breaks between words can make it miss, which measure puts right.
int ChatRowDelegate::guessedHeight(const AskThreadMessage& message, const QString& shown, bool hasState, int width) const {
    const bool user = message.role == QLatin1String("user");
    const GuessMetrics& metrics = guessMetrics();
    const int textWidth = std::max(1, textWidthFor(user, width));
    // A text width of 500 at an average of 7 gives 71 characters a line.
    const qsizetype perLine = std::max<qsizetype>(1, textWidth / metrics.averageCharWidth);
    // Each line of the text wraps into as many lines as its characters fill.
    qsizetype lines = 0;
    qsizetype from = 0;
    // The test is <= so that empty text counts as one line and a closing line break adds an empty
    // one: "a\n" gives 2.
    while (from <= shown.size()) {
        qsizetype end = shown.indexOf(QLatin1Char('\n'), from);
        if (end < 0) end = shown.size();
        // Rounds up: at 70 a line, 141 characters make (141 + 69) / 70 = 3 lines.
        lines += std::max<qsizetype>(1, (end - from + perLine - 1) / perLine);
        from = end + 1;
    }
    // At most 16384 lines are counted, which keeps the height within an int: at 20 a line that is
    // 327680.
    const qsizetype capped = std::min<qsizetype>(lines, 1 << 14);
    // Leading lies between lines, so there is one less of it than there are lines.
    const int bodyHeight = int(capped * metrics.lineHeight + (capped - 1) * metrics.leading);
    return rowHeight(metrics.smallMetrics, bodyHeight, user, hasState);
}

const ChatRowDelegate::Measured* ChatRowDelegate::kept(const AskThreadMessage& message, const QString& shown,
                                                       const QString& state, int width) const {
    // One entry is held per message, so a new width, text, state or font misses and the next
    // insert replaces it. The pointer returned leads into the hash and must not be used after an
    // insert or a clear.
    const auto kept = measured_.constFind(message.id);
    if (kept != measured_.cend() && kept->width == width && kept->user == (message.role == QLatin1String("user"))
        && kept->shown == shown && kept->state == state && kept->font == QGuiApplication::font())
        return &*kept;
    return nullptr;
}

int ChatRowDelegate::messageHeight(const AskThreadMessage& message, int width) const {
    const QString shown = text(message);
    const QString state = stateText(message);
    if (const Measured* known = kept(message, shown, state, width)) return known->height;
    // The guess is kept too, so the next layout asks nothing of the text again.
    const int guess = guessedHeight(message, shown, !state.isEmpty(), width);
    if (measured_.size() >= measuredLimit) measured_.clear();
    // The last value marks the height as a guess, so measure still works out the real one.
    measured_.insert(message.id, {width, message.role == QLatin1String("user"), shown, state, QGuiApplication::font(), guess, true});
    return guess;
}

const AskThreadMessage* ChatRowDelegate::plainMessage(int row) const {
    // The range is tested first, so neither widgetAt_ nor the model is asked about a row that does
    // not exist. Rows drawn by a widget count as not plain, since their height is the widget's.
    if (row < 0 || row >= rows_.rowCount() || (widgetAt_ && widgetAt_(row))) return nullptr;
    if (rows_.kindAt(row) != ChatTimelineModel::RowKind::entry) return nullptr;
    const ChatEntry& entry = rows_.entryAt(row);
    return entry.kind == ChatEntry::Kind::message ? &entry.message : nullptr;
}

// Replaces a message's guessed height with the real one and tells whether the two differ, so true
// means the row's present layout is out of date. Rows that are not plain messages, and messages
// already measured as they stand, give false at little cost.
bool ChatRowDelegate::measure(const QStyleOptionViewItem& option, const QModelIndex& index) {
    const AskThreadMessage* plain = plainMessage(index.row());
    if (!plain) return false;
    const AskThreadMessage& message = *plain;
    const int width = rowWidth(option);
    const QString shown = text(message);
    const QString state = stateText(message);
    const Measured* known = kept(message, shown, state, width);
    if (known && !known->guessed) return false;
    // The settled height may be the guess, and sizeHint reads it first; left in place, it would
    // hide the measured one.
    settled_.remove(rows_.identityAt(index.row()));
    // Read before the clear and insert below, which can leave the known pointer dangling. With
    // nothing kept, the guess is made afresh, as sizeHint would have made it.
    const int guess = known ? known->height : guessedHeight(message, shown, !state.isEmpty(), width);
    const int height = messageGeometry(message, shown, width).height;
    if (measured_.size() >= measuredLimit) measured_.clear();
    measured_.insert(message.id, {width, message.role == QLatin1String("user"), shown, state, QGuiApplication::font(), height, false});
    return height != guess;
}

int ChatRowDelegate::gapAbove(int row, int spacing) { return row == 0 ? topPadding : spacing; }

QSize ChatRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = rowWidth(option);
    const int row = index.row();
    // A widget's height is taken as it is, with no gap added.
    if (QWidget* widget = widgetAt_ ? widgetAt_(row) : nullptr)
        return {width, widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height()};
    const int gap = gapAbove(row, spacing_);
    switch (rows_.kindAt(row)) {
    case ChatTimelineModel::RowKind::earlier: return {width, gap + 44};
    // 64 for each placeholder turn, the same step paint uses: two turns while no entry is shown,
    // else one.
    case ChatTimelineModel::RowKind::skeleton: return {width, gap + (rows_.shownEntries() == 0 ? 2 : 1) * 64};
    case ChatTimelineModel::RowKind::note:
    case ChatTimelineModel::RowKind::error: {
        const QFontMetrics metrics(QLFont::footnote());
        // Takes off the symbol and the 6 beside it, as paintNote does, so the text wraps here as
        // it does when drawn.
        const QRect bounds = metrics.boundingRect(QRect(0, 0, width - 2 * sidePadding - noteSymbol - 6, 1 << 20),
                                                  Qt::TextWordWrap, rows_.entryAt(row).text);
        // A one-line note is never shorter than its symbol.
        return {width, gap + std::max(bounds.height(), noteSymbol)};
    }
    case ChatTimelineModel::RowKind::entry: break;
    }
    const ChatEntry& entry = rows_.entryAt(row);
    if (entry.kind == ChatEntry::Kind::note) {
        const QFontMetrics metrics(QLFont::footnote());
        const QRect bounds = metrics.boundingRect(QRect(0, 0, width - 2 * sidePadding - noteSymbol - 6, 1 << 20),
                                                  Qt::TextWordWrap, noteText(model_, entry.text));
        return {width, gap + std::max(bounds.height(), noteSymbol)};
    }
    // The list's font follows the application's: another one (shared, so told apart at once) drops
    // every kept height.
    if (option.font != settledFont_) {
        settled_.clear();
        settledFont_ = option.font;
    }
    const QString identity = rows_.identityAt(row);
    // A hit skips building the text and state and comparing them, which matters as the list asks
    // again at each layout. The gap is added outside the stored height because it depends on the
    // row's place, not on the message.
    if (const auto known = settled_.constFind(identity); known != settled_.cend() && known->width == width)
        return {width, gap + known->height};
    const int height = messageHeight(entry.message, width);
    const auto measured = measured_.constFind(entry.message.id);
    // Only a message without a state line is settled, so one still working goes through the full
    // comparison each time and grows with its text.
    if (measured != measured_.cend() && measured->state.isEmpty()) {
        if (settled_.size() >= measuredLimit) settled_.clear();
        settled_.insert(identity, {width, height});
    }
    return {width, gap + height};
}

void ChatRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The style's text rectangle, which Qt's delegate gives the widget, is the whole row here too (no
    // icon, no check box), but finding it shapes the row's whole text, at every layout of the list.
    if (editor) editor->setGeometry(option.rect);
}

QString ChatRowDelegate::noteText(const AppModel& model, const QString& text) {
    // A hand-over reads as a sentence with the bots' names, never as its raw "handoff:" form.
    if (const std::optional<StatusNote::Handoff> handoff = StatusNote::parseHandoff(text))
        return StatusNote::handoffSentence(model, *handoff);
    return text;
}

void ChatRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int row = index.row();
    if (widgetAt_ && widgetAt_(row)) return;  // the row's widget draws it
    const int gap = gapAbove(row, spacing_);
    // The gap belongs to the row's height but stays unpainted; moving the origin below it lets the
    // rectangles of messageGeometry be used as they are.
    const QRect rect = option.rect.adjusted(0, gap, 0, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(rect.topLeft());
    const int width = rect.width();
    const QColor secondary = Color::secondary();

    auto paintNote = [&](const QString& text, const QString& symbol, bool centred) {
        painter->setFont(QLFont::footnote());
        painter->setPen(secondary);
        const int textLeft = sidePadding + (symbol.isEmpty() ? 0 : noteSymbol + 6);
        const QRect textRect(textLeft, 0, width - textLeft - sidePadding, rect.height());
        // Centred notes have no symbol and use the full width between the side paddings.
        if (centred) {
            painter->drawText(QRect(sidePadding, 0, width - 2 * sidePadding, rect.height()),
                              Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
            return;
        }
        // A name that is not found draws no glyph, but the text keeps its indent.
        if (const std::optional<SymbolName> name = SymbolName::find(symbol))
            Glyphs::paint(*painter, QRectF(sidePadding, 0, noteSymbol, noteSymbol), *name, secondary);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    };

    switch (rows_.kindAt(row)) {
    case ChatTimelineModel::RowKind::earlier: break;  // the view's button
    case ChatTimelineModel::RowKind::skeleton: {
        const int turns = rows_.shownEntries() == 0 ? 2 : 1;
        QColor bar = Color::withOpacity(Color::ink(), 0.08);
        painter->setPen(Qt::NoPen);
        painter->setBrush(bar);
        for (int turn = 0; turn < turns; ++turn) {
            // Each turn is one bar at the right and two at the left; the last ends at 46 + 12 =
            // 58, inside the step of 64.
            const int y = turn * 64;
            painter->drawRoundedRect(QRectF(width - sidePadding - 180, y, 180, 18), 9, 9);
            painter->drawRoundedRect(QRectF(sidePadding, y + 28, width * 0.55, 12), 6, 6);
            painter->drawRoundedRect(QRectF(sidePadding, y + 46, width * 0.35, 12), 6, 6);
        }
        break;
    }
    case ChatTimelineModel::RowKind::note: paintNote(rows_.entryAt(row).text, QStringLiteral("info.circle"), false); break;
    case ChatTimelineModel::RowKind::error: paintNote(rows_.entryAt(row).text, {}, true); break;
    case ChatTimelineModel::RowKind::entry: {
        const ChatEntry& entry = rows_.entryAt(row);
        if (entry.kind == ChatEntry::Kind::note) {
            if (entry.text == QLatin1String("earlier")) paintNote(QStringLiteral("Earlier messages"), {}, true);
            else paintNote(noteText(model_, entry.text), entry.symbol, false);
            break;
        }
        const AskThreadMessage& message = entry.message;
        const bool user = message.role == QLatin1String("user");
        const QString shown = text(message);
        // Worked out again at the painted width, so the text wraps properly even while the row's
        // height is still a guess.
        const Geometry g = messageGeometry(message, shown, width);
        painter->setFont(QLFont::footnote(QFont::DemiBold));
        painter->setPen(secondary);
        painter->drawText(g.speaker, (user ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, speaker(message));
        if (user) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(Color::withOpacity(Color::ink(), 0.07));
            // Grows the text's rectangle by 10 at the sides and 5 above and below, the same room
            // messageGeometry left for it.
            const QRectF bubble = QRectF(g.body).adjusted(-bubblePadding, -bubblePadding / 2.0, bubblePadding, bubblePadding / 2.0);
            painter->drawRoundedRect(bubble, 14, 14);
        }
        painter->setFont(QLFont::body());
        painter->setPen(Color::ink());
        // The same flags as in the measuring, or the text could wrap differently from its
        // rectangle. A person's text is also left-aligned, as its rectangle already sits at the
        // right.
        painter->drawText(g.body, flags(false), shown);
        if (!g.state.isNull()) {
            painter->setFont(QLFont::footnote());
            painter->setPen(message.state == QLatin1String("failed") ? Color::negative() : secondary);
            painter->drawText(g.state, (user ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, stateText(message));
        }
        break;
    }
    }
    // The current row of the focused list, when no widget of its own draws it.
    if (option.state & QStyle::State_HasFocus)
        FocusRing::paint(*painter, QRectF(sidePadding - 8, -4, width - 2 * (sidePadding - 8), rect.height() + 4), 12,
                                 option.palette);
    // Gives back the origin, pen, brush and font; without it the next row would be drawn shifted
    // by this one's position.
    painter->restore();
}

#include "moc_ChatRowDelegate.cpp"
