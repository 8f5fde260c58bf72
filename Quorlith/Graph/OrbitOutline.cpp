/*
 * Turns an orbit graph into a scrolling list of header and node rows, and reports the picked node
 * by its index in the graph. The constructor does the grouping once and copies names and link
 * lines into an item model, so later changes to the graph do not show here. The delegate, the
 * click handler and the row listing then work from that model alone, and tell headers from nodes
 * by the number under `nodeRole`. Clicks and keys meet in `pickRow`, which calls the callback.
 */
#include "Quorlith/Graph/OrbitOutline.h"

#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Typography.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using Mark = OrbitGraph::Mark;

// Must be set on each row: a missing value would read as 0 through `toInt()`, which is a valid
// node index and not a header.
constexpr int nodeRole = Qt::UserRole + 1;   // the node index; -1 for a header
constexpr int lineRole = Qt::UserRole + 2;   // the link line of a node row

// Header rows: the title in the headline font. Node rows: the name in the body font and ink, the link
// line below it in the footnote font, secondary; at least 44 high, 2 between the lines.
class OutlineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const QRect box = option.rect.adjusted(16, 0, -16, 0);
        if (index.data(nodeRole).toInt() < 0) {
            painter->setFont(QLFont::headline());
            painter->setPen(Color::ink());
            painter->drawText(box.adjusted(0, 14, 0, -4), Qt::AlignLeft | Qt::AlignBottom,
                              QFontMetrics(QLFont::headline()).elidedText(index.data().toString(), Qt::ElideRight, box.width()));
        } else {
            if (option.state & QStyle::State_MouseOver) painter->fillRect(option.rect, Color::withOpacity(Color::ink(), 0.04));
            // The row the arrows are on, while the list has the keys: a ring in the desktop's highlight.
            if (option.state & QStyle::State_HasFocus) {
                FocusRing::paint(*painter, QRectF(option.rect), 0, option.palette);
            }
            const QFontMetrics name(QLFont::body());
            const QFontMetrics line(QLFont::footnote());
            // Centres the two lines and the 2 between them as one block: in a row 44 high with
            // lines of 17 and 13, `top` is 6 below the row's edge, the link line starts at 25 and
            // 6 stay free beneath it.
            const int top = box.top() + (box.height() - name.height() - 2 - line.height()) / 2;
            painter->setFont(QLFont::body());
            painter->setPen(Color::ink());
            painter->drawText(QRect(box.left(), top, box.width(), name.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              name.elidedText(index.data().toString(), Qt::ElideRight, box.width()));
            painter->setFont(QLFont::footnote());
            painter->setPen(Color::secondary());
            painter->drawText(QRect(box.left(), top + name.height() + 2, box.width(), line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              index.data(lineRole).toString());
        }
        painter->restore();
    }

    // Has to agree with `paint`: the 18 added for a header is the 14 above and 4 below its title
    // there, and the 12 added for a node is the space shared above and below its two lines. Lines
    // of 20 and 16 give 50, which overrides the minimum of 44.
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.data(nodeRole).toInt() < 0) return {option.rect.width(), QFontMetrics(QLFont::headline()).height() + 18};
        const int lines = QFontMetrics(QLFont::body()).height() + 2 + QFontMetrics(QLFont::footnote()).height() + 12;
        return {option.rect.width(), std::max(44, lines)};
    }
};

}

QString OrbitOutline::linkLine(std::optional<qint64> degree) {
    // An unknown degree reads the same as zero.
    const qint64 n = degree.value_or(0);
    if (n == 0) return QStringLiteral("No links yet");
    if (n == 1) return QStringLiteral("1 link");
    return QString::number(n) + QStringLiteral(" links");
}

OrbitOutline::Section OrbitOutline::section(const OrbitGraph& graph, QList<int> members, const QCollator& collator) {
    Section out;
    if (members.isEmpty()) return out;
    // The hub is looked for before the sort, while members are still in the order given; the
    // strict comparison keeps the first of equals, so degrees 3, 7, 7 choose the second member.
    int hub = members.first();
    for (int member : members)
        if (graph.nodes.at(member).degree.value_or(0) > graph.nodes.at(hub).degree.value_or(0)) hub = member;
    out.title = QStringLiteral("Around ") + graph.nodes.at(hub).name;
    std::stable_sort(members.begin(), members.end(), [&](int a, int b) {
        return collator.compare(graph.nodes.at(a).name, graph.nodes.at(b).name) < 0;
    });
    out.members = std::move(members);
    return out;
}

QList<OrbitOutline::Section> OrbitOutline::sections(const OrbitGraph& graph, const QCollator& collator) {
    // Kept beside the hash because QHash iterates in no dependable order, and the stable sort
    // below needs a fixed starting order to settle ties.
    QList<qint64> keys;             // in order of first appearance
    QHash<qint64, QList<int>> groups;
    for (qsizetype i = 0; i < graph.nodes.size(); ++i) {
        const OrbitGraph::Node& node = graph.nodes.at(i);
        // Bots are left out here because the constructor lists them under their own header;
        // otherwise they would appear twice.
        if (node.mark() == Mark::bot || node.mark() == Mark::plumbing) continue;
        const qint64 key = node.community.value_or(-1);
        auto at = groups.find(key);
        if (at == groups.end()) {
            keys.append(key);
            // The iterator is taken anew from `insert`, as the one from `find` is the end iterator
            // and cannot be appended through.
            at = groups.insert(key, {});
        }
        at->append(int(i));
    }
    // Group sizes 2, 5, 2 come out as 5, 2, 2, with the two small groups in their original order.
    std::stable_sort(keys.begin(), keys.end(), [&](qint64 a, qint64 b) { return groups.value(a).size() > groups.value(b).size(); });
    QList<Section> out;
    out.reserve(keys.size());
    for (qint64 key : keys) out.append(section(graph, groups.value(key), collator));
    return out;
}

OrbitOutline::OrbitOutline(const OrbitGraph& graph, std::function<void(int)> pick, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("orbit.outline"));
    setWindowTitle(QString::fromLatin1(title));
    model_ = new QStandardItemModel(this);
    const auto header = [this](const QString& text) {
        auto* item = new QStandardItem(text);
        item->setData(-1, nodeRole);
        // Enabled but not selectable, so a header can still be clicked or become current;
        // `pickRow` is what ignores it.
        item->setFlags(Qt::ItemIsEnabled);
        item->setAccessibleText(text);
        model_->appendRow(item);
    };
    // Captures the graph by reference, which is fine only because the lambda is not kept beyond
    // the constructor.
    const auto row = [this, &graph](int index) {
        const OrbitGraph::Node& node = graph.nodes.at(index);
        auto* item = new QStandardItem(node.name);
        item->setData(index, nodeRole);
        item->setData(linkLine(node.degree), lineRole);
        item->setAccessibleText(node.name);
        item->setAccessibleDescription(linkLine(node.degree));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        model_->appendRow(item);
    };

    // Bots stay in graph order, unlike section members, and get no header when there are none.
    QList<int> bots;
    for (qsizetype i = 0; i < graph.nodes.size(); ++i)
        if (graph.nodes.at(i).mark() == Mark::bot) bots.append(int(i));
    if (!bots.isEmpty()) {
        header(QStringLiteral("Bots"));
        for (int index : bots) row(index);
    }
    for (const Section& group : sections(graph)) {
        header(group.title);
        for (int index : group.members) row(index);
    }

    list_ = new QListView(this);
    list_->setModel(model_);
    list_->setItemDelegate(new OutlineDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    // Headers and node rows differ in height, so the view must ask the delegate for each row's
    // size.
    list_->setUniformItemSizes(false);
    list_->setMouseTracking(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAccessibleName(QString::fromLatin1(title));
    list_->installEventFilter(this);
    pick_ = std::move(pick);
    connect(list_, &QListView::clicked, this, &OrbitOutline::pickRow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
}

void OrbitOutline::pickRow(const QModelIndex& index) {
    const int node = index.data(nodeRole).toInt();
    // The callback may be empty, and calling an empty `std::function` throws.
    if (node >= 0 && pick_) pick_(node);
}

bool OrbitOutline::eventFilter(QObject* watched, QEvent* event) {
    // Return or Space picks the row the arrows are on, as a click on it does.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Without a current row the key goes on to the list as usual. A handled key is consumed,
        // so the list does not act on it a second time.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && list_->currentIndex().isValid()) {
            pickRow(list_->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QList<int> OrbitOutline::rowNodes() const {
    QList<int> out;
    for (int r = 0; r < model_->rowCount(); ++r) out.append(model_->item(r)->data(nodeRole).toInt());
    return out;
}

#include "moc_OrbitOutline.cpp"
