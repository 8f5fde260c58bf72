/*
 * Paints a bot's events as a list of rows and puts a note in the list's place when there are none
 * to show. present() hands the events to the model, whose change signals make the delegate drop
 * its stored row heights; the list then takes heights from sizeHint() and has paint() draw. Both
 * wrap text through the same helpers, so the drawn text fits the height that was reported. The
 * pane shows the list, one note, or nothing at all while no thread is loaded.
 */
#include "Quorlith/Bots/AgentLogsPane.h"

#include "Quorlith/Bots/AgentLogModel.h"
#include "Quorlith/Bots/FullHeightListView.h"
#include "Quorlith/Bots/PaneUnavailable.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Typography.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// One event row:
//
//   | 10                                                    |
//   | [icon, 22 wide] 12 [summary (subheadline)          ]  |
//   |                    3 [detail lines (caption)       ]  |
//   |                    3 [time 8 cost (caption 2)      ]  |
//   | 10                                                    |
//   |-------------------------------------------------------| divider, under every row
class LogRowDelegate final : public QStyledItemDelegate {
public:
    // Row heights are kept per width until the rows change: the list and the page around it ask for
    // every row's height several times per layout, and wrapping 2,000 texts each time shows. A load that
    // brings the same events changes nothing and keeps them.
    LogRowDelegate(QAbstractItemModel* model, QObject* parent) : QStyledItemDelegate(parent) {
        // Heights are stored by row number, so after an insertion or a move they would stand
        // beside the wrong events. Dropping them all is simpler than shifting them.
        const auto forget = [this] { heights_.clear(); };
        QObject::connect(model, &QAbstractItemModel::modelReset, this, forget);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, this, forget);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
        QObject::connect(model, &QAbstractItemModel::rowsMoved, this, forget);
        QObject::connect(model, &QAbstractItemModel::dataChanged, this, forget);
    }

    static constexpr int padding = 10;
    static constexpr int iconColumn = 22;
    static constexpr int gap = 12;
    static constexpr int lineGap = 3;

    struct Fonts {
        QFont summary = QLFont::subheadline();
        QFont detail = QLFont::caption();
        QFont footer = QLFont::caption2();
    };

    // The width left for text: a viewport 400 wide gives 400 - 22 - 12 = 366. The viewport is
    // asked first so that sizeHint() and paint() wrap at the same width whatever rectangle the
    // option carries. The floor of 40 keeps a very narrow list from wrapping at nothing.
    static int textWidth(const QStyleOptionViewItem& option) {
        int width = option.rect.width();
        if (auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) width = view->viewport()->width();
        return qMax(40, width - iconColumn - gap);
    }

    // An empty text still counts as one line, since its advance of 0 fits. A text with a line
    // break skips the short way, because its advance says nothing about the number of lines.
    static int wrappedHeight(const QFont& font, const QString& text, int width) {
        const QFontMetrics metrics(font);
        // Most lines fit: measuring the advance is much cheaper than breaking the text into lines.
        if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width) return metrics.height();
        // The huge height leaves the width as the only bound on the wrapping.
        return metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height();
    }

    // Measures a row once per width and answers from the store after that.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int width = textWidth(option);
        if (width != heightsWidth_) {
            heights_.clear();
            heightsWidth_ = width;
        }
        // Makes room for all rows at once; 0 marks a row not yet measured. No real height can be
        // 0, as the fixed parts alone come to 10 + 3 + 10 + 1 = 24.
        if (heights_.size() <= index.row()) heights_.resize(index.model()->rowCount(), 0);
        int& height = heights_[index.row()];
        if (height == 0) {
            const Fonts fonts;
            // With line heights of 18, 16 and 14 and one detail line that fits, the sum is 10 + 18
            // + (3 + 16) + (3 + 14 + 10 + 1) = 75.
            height = padding + wrappedHeight(fonts.summary, index.data().toString(), width);
            for (const QString& line : index.data(AgentLogModel::DetailRole).toStringList())
                height += lineGap + wrappedHeight(fonts.detail, line, width);
            // The footer line is counted even when the event has neither time nor cost. The last 1
            // is the divider.
            height += lineGap + QFontMetrics(fonts.footer).height() + padding + 1;
        }
        // Adds back what textWidth() took off, so the row is as wide as the viewport unless the
        // floor of 40 applied.
        return {width + iconColumn + gap, height};
    }

    // Moves y down by the same steps that sizeHint() adds up. A gap, font or line changed here has
    // to change there too, or text runs over the divider.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Fonts fonts;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        if (option.state & QStyle::State_HasFocus) {
            // The keyboard's row: a faint rounded fill behind it.
            painter->setPen(Qt::NoPen);
            painter->setBrush(Color::withOpacity(Color::ink(), 0.06));
            // Ends 1 above the row's bottom edge so that the fill stays off the divider.
            painter->drawRoundedRect(QRectF(row).adjusted(-4, 0, 4, -1), 8, 8);
        }
        const int width = textWidth(option);
        const int left = row.left() + iconColumn + gap;
        int y = row.top() + padding;

        const QString summary = index.data().toString();
        const int summaryHeight = wrappedHeight(fonts.summary, summary, width);
        // A name without a symbol leaves the icon column blank; the text keeps its place, as left
        // does not depend on the icon.
        if (auto symbol = SymbolName::find(index.data(AgentLogModel::IconRole).toString())) {
            const qreal side = 16;
            // Centred in the column, (22 - 16) / 2 = 3 from its left, and on the first line of the
            // summary rather than on the whole wrapped text.
            const QRectF box(row.left() + (iconColumn - side) / 2, y + (QFontMetrics(fonts.summary).height() - side) / 2, side, side);
            Glyphs::paint(*painter, box, *symbol, AgentFigures::color(AgentFigures::Tint(index.data(AgentLogModel::TintRole).toInt())));
        }
        painter->setPen(Color::primary());
        painter->setFont(fonts.summary);
        painter->drawText(QRect(left, y, width, summaryHeight), Qt::TextWordWrap, summary);
        y += summaryHeight;

        painter->setFont(fonts.detail);
        painter->setPen(Color::secondary());
        for (const QString& line : index.data(AgentLogModel::DetailRole).toStringList()) {
            const int height = wrappedHeight(fonts.detail, line, width);
            y += lineGap;
            painter->drawText(QRect(left, y, width, height), Qt::TextWordWrap, line);
            y += height;
        }

        y += lineGap;
        painter->setFont(fonts.footer);
        painter->setPen(Color::tertiary());
        const QFontMetrics footer(fonts.footer);
        const QString time = index.data(AgentLogModel::TimeRole).toString();
        const QString cost = index.data(AgentLogModel::CostRole).toString();
        int x = left;
        if (!time.isEmpty()) {
            // Drawing at a point places the baseline there, hence the ascent added to the line's
            // top.
            painter->drawText(QPoint(x, y + footer.ascent()), time);
            x += footer.horizontalAdvance(time) + 8;
        }
        // Without a time, x is still at the left edge, so the cost starts the line.
        if (!cost.isEmpty()) painter->drawText(QPoint(x, y + footer.ascent()), cost);

        // QRect::bottom() is top + height - 1, so this fills the row's last pixel line.
        painter->fillRect(QRectF(row.left(), row.bottom(), row.width(), 1), Color::separator());
        painter->restore();
    }

private:
    mutable QVector<int> heights_;
    // No text width is below 40, so -1 makes the first request set the width.
    mutable int heightsWidth_ = -1;
};

}  // namespace

AgentLogsPane::AgentLogsPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bot.logs"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    model_ = new AgentLogModel(this);
    list_ = new FullHeightListView(this);
    list_->setObjectName(QStringLiteral("bot.logs.list"));
    list_->setAccessibleName(QStringLiteral("Logs"));
    // Made before the list gets the model: slots run in the order they were connected, so the
    // heights are forgotten before the list reacts to the same signal.
    list_->setItemDelegate(new LogRowDelegate(model_, list_));
    list_->setUniformItemSizes(false);
    list_->setModel(model_);
    list_->hide();
    layout_->addWidget(list_);
}

// Takes the place of the current note; null only removes it. The old note is deleted once control
// returns to the event loop.
void AgentLogsPane::setNote(PaneUnavailable* note) {
    if (note_) note_->deleteLater();
    note_ = note;
    if (note_) layout_->addWidget(note_);
}

// `missing` matters only without a detail: it decides between the note and an empty pane. A loaded
// thread is shown by its events alone.
void AgentLogsPane::present(const std::optional<AgentThreadDetail>& detail, bool missing) {
    if (!detail) {
        model_->setEvents({});
        list_->hide();
        setNote(missing ? new PaneUnavailable("person.crop.circle.badge.questionmark", missingTitle, missingDescription, this)
                        : nullptr);
        return;
    }
    model_->setEvents(detail->events);
    if (detail->events.isEmpty()) {
        list_->hide();
        // Repeated loads without events keep the note already there; the note for a missing bot
        // has another title and is replaced.
        if (!note_ || note_->title() != emptyTitle) setNote(new PaneUnavailable("clock", emptyTitle, emptyDescription, this));
        return;
    }
    setNote(nullptr);
    list_->show();
}
