/*
 * Turns a tool's answer into widgets. ToolRunAnswer sets a header and a meta line over either rows
 * of findings or a ToolResultView, which in turn gives each member of a JSON object a labelled
 * value or a ToolValuesList. That list is as tall as all its rows, so its constructor measures the
 * texts on one line and the later height questions reuse those widths. Painting and measuring must
 * agree on font, wrapping and padding, or text would be cut off or leave gaps.
 */
#include "Quorlith/Automations/ToolResultView.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <QHash>

namespace {

QLText* line(const QString& text, const QFont& font, QLText::Tone tone, QWidget* parent) {
    auto* label = new QLText(text, font, tone, 0, parent);
    label->setAccessibleName(text);
    return label;
}

// Half of the 4 points between a list's lines stands above each line and half below it.
constexpr int rowPadding = 2;

QFont valueFont() { return QLFont::callout(); }

// Paints a value's text, wrapped at the row's width, in the primary ink; the current row of a focused
// list gets a soft fill so the keyboard's place shows.
class ValueDelegate final : public QStyledItemDelegate {
public:
    explicit ValueDelegate(ToolValuesList* list) : QStyledItemDelegate(list), list_(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        if ((option.state & QStyle::State_HasFocus) && list_->hasFocus()) {
            QColor fill = option.palette.color(QPalette::Highlight);
            fill.setAlphaF(0.12f);
            painter->fillRect(option.rect, fill);
        }
        // This is the font rowHeight measures with; another one could wrap into more lines than
        // the row has room for.
        painter->setFont(list_->font());
        painter->setPen(QLText::toneColor(QLText::Tone::primary));
        // Takes off at the top and bottom the same padding that rowHeight adds, so the wrapped
        // text gets exactly its measured height.
        painter->drawText(option.rect.adjusted(0, rowPadding, 0, -rowPadding), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // A view can ask for a size with an empty rectangle in the option; the viewport's width
        // then decides where the text wraps.
        const int width = option.rect.width() > 0 ? option.rect.width() : list_->viewport()->width();
        return {width, list_->rowHeight(index.row(), width)};
    }

private:
    ToolValuesList* list_;
};

}  // namespace

ToolValuesModel::ToolValuesModel(QStringList texts, QObject* parent) : QAbstractListModel(parent), texts_(std::move(texts)) {}

// A list has no nested rows, so a valid parent has no children.
int ToolValuesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(texts_.size()); }

QVariant ToolValuesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= texts_.size()) return {};
    // The tooltip and the accessible text give the same full value as the painted row.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) return texts_.at(index.row());
    return {};
}

ToolValuesList::ToolValuesList(const QStringList& texts, const QString& name, QWidget* parent)
    : QListView(parent), texts_(texts), font_(valueFont()) {
    // Measures with the member font_, since setFont runs only further down.
    const QFontMetrics metrics(font_);
    lineHeight_ = metrics.height();
    // Answers repeat their values ("See the run" for every record): each text is measured once.
    QHash<QString, int> measured;
    advances_.reserve(texts_.size());
    for (const QString& text : texts_) {
        auto known = measured.constFind(text);
        if (known == measured.constEnd())
            known = measured.insert(text, text.contains(u'\n') ? -1 : metrics.horizontalAdvance(text));
        advances_.append(*known);
        // One text with a line break sets widest_ to the largest int, and std::max keeps it there
        // for the rest of the loop. No real width reaches it, so heightForWidth then sums row by
        // row.
        widest_ = *known < 0 ? std::numeric_limits<int>::max() : std::max(widest_, *known);
    }
    setModel(new ToolValuesModel(texts, this));
    setItemDelegate(new ValueDelegate(this));
    setAccessibleName(name);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Row heights depend on the width, so the view has to lay its items out again when it is
    // resized.
    setResizeMode(QListView::Adjust);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFont(font_);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
}

// With a line height of 16, a text 90 wide in a row 200 wide takes the short way and gives 16 + 2
// * 2 = 20. A text 300 wide, or one marked -1, is measured with wrapping instead. A width of zero
// or less counts as one line.
int ToolValuesList::rowHeight(int row, int width) const {
    const int advance = advances_.at(row);
    // Most values are short: one line, and wrapping measured only where it does not fit.
    if (width <= 0 || (advance >= 0 && advance <= width)) return lineHeight_ + 2 * rowPadding;
    // The rectangle's height of 1 << 20 is just ample room; only its width shapes the wrapping.
    return QFontMetrics(font_).boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, texts_.at(row)).height() + 2 * rowPadding;
}

// Layouts ask for the same width repeatedly, so the last result is kept; it never goes stale
// because the texts and the font are fixed at construction. With 1000 one-line values at a line
// height of 16, a width of at least widest_ gives 1000 * 20 = 20000 without visiting a row. An
// empty list gives 0.
int ToolValuesList::heightForWidth(int width) const {
    if (width != measuredWidth_) {
        int height = 0;
        if (width >= widest_) height = int(texts_.size()) * (lineHeight_ + 2 * rowPadding);
        else
            for (int row = 0; row < texts_.size(); ++row) height += rowHeight(row, width);
        measuredWidth_ = width;
        measuredHeight_ = height;
    }
    return measuredHeight_;
}

QSize ToolValuesList::sizeHint() const {
    // 400 stands in while the list has no width of its own.
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, heightForWidth(width)};
}

// Lets the layout make the list narrower than its hint; its values wrap instead of forcing the
// page wide.
QSize ToolValuesList::minimumSizeHint() const { return {0, 0}; }

void ToolValuesList::resizeEvent(QResizeEvent* event) {
    // Only a change of width asks for a new layout. The height change that follows from that
    // layout does not ask again, which keeps the two from chasing each other.
    QListView::resizeEvent(event);
    // The rows wrap at the new width: the page asks again how tall the list stands.
    if (event->oldSize().width() != event->size().width()) updateGeometry();
}

ToolResultView::ToolResultView(const QJsonValue& value, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tool.result"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The entries stand in the answer's own column, which sets no space between its parts.
    column->setSpacing(0);
    // A string, number, bool, null or top-level array has no keys to label, so it becomes a single
    // text and the constructor ends here.
    if (!value.isObject()) {
        column->addWidget(line(ToolResultText::text(value), QLFont::body(), QLText::Tone::primary, this));
        return;
    }
    const QJsonObject object = value.toObject();
    QStringList keys = object.keys();
    // Plain string order: upper-case letters before lower-case ones.
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    for (const QString& key : keys) {
        const QJsonValue member = object.value(key);
        auto* entry = new QWidget(this);
        entry->setObjectName(QStringLiteral("tool.entry.") + key);
        // Only this one level is laid out: an array's elements and a member that is itself an
        // object are each turned into one text by ToolResultText.
        if (member.isArray()) {
            auto* list = new QVBoxLayout(entry);
            list->setContentsMargins(0, 0, 0, 0);
            list->setSpacing(4);
            list->addWidget(line(ToolResultText::label(key), QLFont::caption(QFont::DemiBold), QLText::Tone::secondary, entry));
            const QJsonArray array = member.toArray();
            if (array.isEmpty()) {
                list->addWidget(line(QStringLiteral("None"), QLFont::callout(), QLText::Tone::primary, entry));
            } else {
                QStringList texts;
                texts.reserve(array.size());
                for (const QJsonValue& element : array) texts.append(ToolResultText::text(element));
                auto* values = new ToolValuesList(texts, ToolResultText::label(key), entry);
                values->setObjectName(QStringLiteral("tool.values.") + key);
                // The list's lines carry their half of the 4 points themselves.
                list->setSpacing(4 - rowPadding);
                list->addWidget(values);
            }
        } else {
            // A labelled value: the label leading, the value trailing.
            auto* row = new QHBoxLayout(entry);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(12);
            // The stretch of 1 gives the label the spare width, which pushes the value to the far
            // edge.
            row->addWidget(line(ToolResultText::label(key), QLFont::body(), QLText::Tone::primary, entry), 1);
            auto* shown = line(ToolResultText::text(member), QLFont::body(), QLText::Tone::secondary, entry);
            row->addWidget(shown, 0, Qt::AlignRight | Qt::AlignTop);
        }
        column->addWidget(entry);
    }
}

ToolRunAnswer::ToolRunAnswer(const ToolRunRecord& record, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tool.answer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Three cases follow from this: no value means the answer is no list of findings and its JSON
    // is laid out, an empty list gives the single "Nothing to fix" row, and otherwise each finding
    // gets a row.
    const std::optional<QStringList> findings = record.findings();
    auto* header = new QLSectionHeader(findings ? QStringLiteral("What to fix") : QStringLiteral("Answer"), std::nullopt, {}, this);
    header->setObjectName(QStringLiteral("tool.answer.header"));
    column->addWidget(header);
    column->addSpacing(4);
    auto* meta = line(record.metaLine(), QLFont::footnote(), QLText::Tone::secondary, this);
    meta->setObjectName(QStringLiteral("tool.answer.meta"));
    column->addWidget(meta);
    column->addSpacing(4);
    const auto glyph = [this](SymbolName symbol) {
        auto* icon = new QLGlyph(symbol, 16, false, this);
        icon->setColor(Color::secondary());
        return icon;
    };
    if (findings) {
        if (findings->isEmpty())
            column->addWidget(new QLRow(QStringLiteral("Nothing to fix on this page."), std::nullopt, 2, QFont::Normal,
                                        glyph("checkmark"), nullptr, this));
        for (qsizetype i = 0; i < findings->size(); ++i) {
            // Dividers stand between rows only: three findings get two.
            if (i > 0) column->addWidget(new QLRowDivider(36, this));
            auto* row = new QLRow(findings->at(i), std::nullopt, 4, QFont::Normal, glyph("exclamationmark.circle"), nullptr, this);
            row->setObjectName(QStringLiteral("tool.finding.") + QString::number(i));
            row->setAccessibleName(findings->at(i));
            column->addWidget(row);
        }
    } else {
        column->addWidget(new ToolResultView(record.data.json(), this));
    }
}
