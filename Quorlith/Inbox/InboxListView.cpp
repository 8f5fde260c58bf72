/*
 * Shows a list of to-dos in a QListView, with a line of text in its place when there are none.
 * Rows live in a TaskListModel, and a delegate paints each one from the model's roles, so no
 * widget is made per row. New rows come in through setItems, which passes them to the model and
 * then picks the list or the empty text by whether there are any. A click or an activation leads
 * to open, which reads the row's id from the model and hands it to the callback given at
 * construction.
 */
#include "Quorlith/Inbox/InboxListView.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Inbox/TaskListModel.h"

#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Paints one row of a place list:
//
//   | 0 | Title (body, ink)                 |   at least 52 high
//   |   | 2                                 |
//   |   | when (footnote, secondary)        |
//   | hairline across                       |
class PlaceRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const QRect box = option.rect;
        // Selection wins over hover: a row that is both gets the 0.08 tint, not 0.04.
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
            painter->fillRect(box, Color::withOpacity(Color::ink(), option.state & QStyle::State_Selected ? 0.08 : 0.04));
        if (option.state & QStyle::State_HasFocus) FocusRing::paint(*painter, QRectF(box), 0, option.palette);
        const QString title = index.data(Qt::DisplayRole).toString();
        const QString when = index.data(TaskListModel::WhenRole).toString();
        const QFont titleFont = QLFont::body();
        const QFont whenFont = QLFont::footnote();
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics whenMetrics(whenFont);
        const int width = box.width() - 2 * inset;
        const int textHeight = titleMetrics.height() + (when.isEmpty() ? 0 : 2 + whenMetrics.height());
        int y = box.top() + std::max(0, (box.height() - textHeight) / 2);
        painter->setFont(titleFont);
        painter->setPen(Color::ink());
        painter->drawText(QRect(box.left() + inset, y, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(title, Qt::ElideRight, width));
        if (!when.isEmpty()) {
            y += titleMetrics.height() + 2;
            painter->setFont(whenFont);
            painter->setPen(Color::inkSecondary());
            painter->drawText(QRect(box.left() + inset, y, width, whenMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              whenMetrics.elidedText(when, Qt::ElideRight, width));
        }
        painter->setPen(QPen(Color::withOpacity(Color::ink(), 0.12), 0.5));
        // QRect::bottom() is top + height - 1, so the line runs through the middle of the row's
        // last pixel row: at 51.5 for a row from 0 that is 52 high.
        painter->drawLine(QPointF(box.left(), box.bottom() + 0.5), QPointF(box.right(), box.bottom() + 0.5));
        painter->restore();
    }

    // Leaves room for both lines even when a row has no when text, because the list uses uniform
    // item sizes and one height must fit every row. Font heights of 20 and 16 give 38 + 24 = 62;
    // 14 and 10 give 50, raised to 52.
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const int text = QFontMetrics(QLFont::body()).height() + 2 + QFontMetrics(QLFont::footnote()).height();
        return {option.rect.width(), std::max(52, text + 24)};
    }

private:
    static constexpr int inset = 4;
};

}  // namespace

QString InboxListView::whenLine(const QLTask& task) { return TaskListModel::whenLine(task); }

// The title must match exactly, case included; any other gets the general text.
QString InboxListView::emptyText(const QString& title) {
    return title == QLatin1String("Logbook") ? QStringLiteral("Finished work will show up here.") : QStringLiteral("Nothing here.");
}

// The body reads title_, since the title parameter has been moved from.
InboxListView::InboxListView(QString title, QList<QLTask> items, std::function<void(const QString&)> openTask, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), openTask_(std::move(openTask)) {
    setObjectName(QStringLiteral("inbox.place"));
    setWindowTitle(title_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 8, 20, 0);
    outer->setSpacing(0);
    empty_ = new QLText(emptyText(title_), QLFont::body(), QLText::Tone::secondary, 0, this);
    empty_->setObjectName(QStringLiteral("inbox.place.empty"));
    outer->addWidget(empty_);

    model_ = new TaskListModel(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("inbox.place.list"));
    list_->setAccessibleName(title_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view does not take ownership of a delegate, so the list is made its parent to free it.
    list_->setItemDelegate(new PlaceRowDelegate(list_));
    list_->viewport()->setAttribute(Qt::WA_Hover);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    list_->setModel(model_);
    outer->addWidget(list_, 1);
    // A click opens the row; so does Return, and a single click where the desktop activates with one
    // (then `activated` comes with the click and is the one that counts).
    connect(list_, &QListView::activated, this, &InboxListView::open);
    if (!list_->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, list_))
        connect(list_, &QListView::clicked, this, &InboxListView::open);
    // Comes last because it needs the model, the list and the empty text to exist.
    setItems(items);
}

const QList<QLTask>& InboxListView::items() const { return model_->tasks(); }

void InboxListView::setItems(const QList<QLTask>& items) {
    model_->setTasks(items);
    empty_->setVisible(items.isEmpty());
    list_->setVisible(!items.isEmpty());
}

void InboxListView::setTitle(const QString& title) {
    if (title_ == title) return;
    title_ = title;
    setWindowTitle(title);
    list_->setAccessibleName(title);
    empty_->setText(emptyText(title));
}

// An invalid index or an empty callback makes this do nothing.
void InboxListView::open(const QModelIndex& index) {
    if (index.isValid() && openTask_) openTask_(index.data(TaskListModel::IdRole).toString());
}

#include "moc_InboxListView.cpp"
