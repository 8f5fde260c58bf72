#include "Quorlith/Stores/Chat/ChatTimelineModel.h"

#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"

ChatTimelineModel::ChatTimelineModel(AskStore& store, QObject* parent) : QAbstractListModel(parent), store_(store) {
    connect(&store_, &AskStore::changed, this, &ChatTimelineModel::refresh);
    connect(&store_, &AskStore::messagesChanged, this, &ChatTimelineModel::refresh);
    connect(&store_.live(), &LiveTextBook::entryChanged, this, &ChatTimelineModel::streamed);
    rows_ = build();
    reindex();
}

int ChatTimelineModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant ChatTimelineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_.at(index.row());
    switch (role) {
    case KindRole: return int(row.kind);
    case IdentityRole: return row.identity;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (row.kind == RowKind::entry)
            return row.entry.kind == ChatEntry::Kind::message ? row.entry.message.body : row.entry.text;
        return {};
    default: return {};
    }
}

qsizetype ChatTimelineModel::grownWindow(qsizetype window) {
    if (window > unlimited - 160) return unlimited;
    return window * 2 + 40;
}

void ChatTimelineModel::setWindow(qsizetype window) {
    if (window_ == window) return;
    window_ = window;
    refresh();
}

void ChatTimelineModel::showEarlier() { setWindow(grownWindow(window_)); }

QList<ChatTimelineModel::Row> ChatTimelineModel::build() const {
    const QList<ChatEntry>& all = store_.timeline();
    const qsizetype first = all.size() > window_ ? all.size() - window_ : 0;
    QList<Row> rows;
    rows.reserve(all.size() - first + 4);
    if (first > 0) rows.append({RowKind::earlier, QStringLiteral("#earlier"), {}});
    for (qsizetype i = first; i < all.size(); ++i) rows.append({RowKind::entry, all.at(i).identity(), all.at(i)});
    if (store_.catchingUp()) rows.append({RowKind::skeleton, QStringLiteral("#skeleton"), {}});
    if (store_.note()) rows.append({RowKind::note, QStringLiteral("#note"), ChatEntry::note({}, *store_.note(), QStringLiteral("info.circle"))});
    if (store_.error()) rows.append({RowKind::error, QStringLiteral("#error"), ChatEntry::note({}, *store_.error(), {})});
    return rows;
}

void ChatTimelineModel::reindex() {
    byIdentity_.clear();
    byMessage_.clear();
    shownEntries_ = 0;
    hasEarlier_ = false;
    for (int i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_.at(i);
        byIdentity_.insert(row.identity, i);
        if (row.kind == RowKind::earlier) hasEarlier_ = true;
        if (row.kind != RowKind::entry) continue;
        ++shownEntries_;
        if (row.entry.kind == ChatEntry::Kind::message) byMessage_.insert(row.entry.message.id, i);
    }
}

void ChatTimelineModel::refresh() {
    QList<Row> next = build();
    const qsizetype oldCount = rows_.size();
    const qsizetype newCount = next.size();
    // The one changed stretch between an equal head and an equal tail (by identity) is replaced; rows
    // of equal identity in the head and tail that changed only in content are reported as changed.
    qsizetype head = 0;
    while (head < oldCount && head < newCount && rows_.at(head).identity == next.at(head).identity) ++head;
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < newCount - head &&
           rows_.at(oldCount - 1 - tail).identity == next.at(newCount - 1 - tail).identity)
        ++tail;

    QList<int> changed;
    for (qsizetype i = 0; i < head; ++i)
        if (!(rows_.at(i) == next.at(i))) changed.append(int(i));
    for (qsizetype i = 0; i < tail; ++i)
        if (!(rows_.at(oldCount - 1 - i) == next.at(newCount - 1 - i))) changed.append(int(newCount - 1 - i));

    const qsizetype removed = oldCount - head - tail;
    const qsizetype added = newCount - head - tail;
    if (removed == 0 && added == 0 && changed.isEmpty()) return;
    if (removed > 0 && added > 0) {
        beginResetModel();
        rows_ = std::move(next);
        reindex();
        endResetModel();
        Q_EMIT rowsChangedAtEnd();
        return;
    }
    if (removed > 0) {
        beginRemoveRows({}, int(head), int(head + removed - 1));
        rows_ = std::move(next);
        reindex();
        endRemoveRows();
    } else if (added > 0) {
        beginInsertRows({}, int(head), int(head + added - 1));
        rows_ = std::move(next);
        reindex();
        endInsertRows();
    } else {
        rows_ = std::move(next);
        reindex();
    }
    for (int row : std::as_const(changed)) Q_EMIT dataChanged(this->index(row), this->index(row));
    if (added > 0 && head + added >= newCount - 3) Q_EMIT rowsChangedAtEnd();
}

void ChatTimelineModel::streamed(const QString& messageId) {
    const int row = byMessage_.value(messageId, -1);
    if (row < 0) return;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at);
}

#include "moc_ChatTimelineModel.cpp"
