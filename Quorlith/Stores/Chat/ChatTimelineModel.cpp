/*
 * Holds the visible rows as a flat list and tells each difference to the views as a list edit.
 * Rows come from `build`, are compared with the ones held, and go through the base class's row
 * edits; two hashes map identities and message ids to row numbers. While edits land, handlers
 * connected in `watch` bring those hashes up to date, so a listener connected later looks up
 * current rows. Streamed text takes a shorter path: it finds its row by message id and only
 * announces a change there.
 */
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"

#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"

#include <QSet>

#include <algorithm>

// The rows are filled before `changed` is connected, and the conversation is noted here so that
// the first refresh compares with it instead of resetting. A store with no chat id counts as
// "main".
ChatTimelineModel::ChatTimelineModel(AskStore& store, QObject* parent) : KeyedListModel(parent), store_(store) {
    watch();
    connect(&store_, &AskStore::changed, this, &ChatTimelineModel::refresh);
    conversation_ = store_.chatId().value_or(QStringLiteral("main"));
}

// `changed` is not connected here, so rows move only when the owner refreshes. `entries_` has to
// be set before `watch` runs, because the first fill already calls it.
ChatTimelineModel::ChatTimelineModel(AskStore& store, std::function<QList<ChatEntry>()> entries, QObject* parent)
    : KeyedListModel(parent), store_(store), entries_(std::move(entries)), window_(unlimited) {
    watch();
}

void ChatTimelineModel::watch() {
    // Connected before any view: whoever hears of an edit finds the indexes of the rows as they are.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, [this] {
            // Row signals outside an announced batch of edits leave the hashes alone. During
            // `refresh`, `tailFrom_` is 0, so this rebuilds everything; during `refreshTail` it
            // touches only the tail's lookups.
            if (applying_) reindexTail();
        });
    connect(this, &QAbstractItemModel::rowsMoved, this, [this] {
        if (applying_) reindexTail();
    });
    connect(&store_.live(), &LiveTextBook::entryChanged, this, &ChatTimelineModel::streamed);
    rows_ = build();
    reindex();
}

int ChatTimelineModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

// A message row gives its full stored body, not the partly revealed text. The extra rows give no
// text here, even the note and the error, whose words sit in their entry.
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
    // Starting from 40, the window goes to 120, then 280, then 600.
    return window * 2 + 40;
}

void ChatTimelineModel::setWindow(qsizetype window) {
    if (window_ == window) return;
    window_ = window;
    refresh();
}

void ChatTimelineModel::showEarlier() { setWindow(grownWindow(window_)); }

QList<ChatTimelineModel::Row> ChatTimelineModel::rowsOf(QList<ChatEntry> entries) {
    QList<Row> rows;
    rows.reserve(entries.size());
    for (ChatEntry& entry : entries) {
        // Copied out first: `identity()` returns a reference into the entry that the next line
        // moves away.
        QString identity = entry.identity();
        rows.append({RowKind::entry, std::move(identity), std::move(entry)});
    }
    return rows;
}

QList<ChatTimelineModel::Row> ChatTimelineModel::build() const {
    if (entries_) return rowsOf(entries_());
    const QList<ChatEntry>& all = store_.timeline();
    // With 100 entries and a window of 40, `first` is 60 and entries 60 to 99 are shown. The 4
    // spare places reserved below are for the earlier, skeleton, note and error rows.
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

void ChatTimelineModel::reindexTail() {
    const qsizetype first = tailFrom_;
    if (first <= 0) {
        reindex();
        return;
    }
    // The rows before `first` kept their places; what the rows after it were known by goes first,
    // unless a row before `first` is known by it.
    for (const QString& identity : std::as_const(staleIdentities_))
        if (byIdentity_.value(identity, -1) >= first) byIdentity_.remove(identity);
    for (const QString& id : std::as_const(staleMessages_))
        if (byMessage_.value(id, -1) >= first) byMessage_.remove(id);
    for (qsizetype i = first; i < rows_.size(); ++i) {
        const Row& row = rows_.at(i);
        byIdentity_.insert(row.identity, int(i));
        if (row.kind == RowKind::entry && row.entry.kind == ChatEntry::Kind::message) byMessage_.insert(row.entry.message.id, int(i));
    }
    // The counters are taken over the whole list again, since the head's share of them is not kept
    // apart.
    shownEntries_ = 0;
    hasEarlier_ = false;
    for (const Row& row : std::as_const(rows_)) {
        if (row.kind == RowKind::earlier) hasEarlier_ = true;
        if (row.kind == RowKind::entry) ++shownEntries_;
    }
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
    // The entries of a second user are of one conversation all along.
    const QString conversation = entries_ ? conversation_ : store_.chatId().value_or(QStringLiteral("main"));
    if (conversation != conversation_) {
        // Another conversation: nothing of the old list stays.
        beginResetModel();
        // The rows and both hashes are replaced between begin and end, so whoever reacts to the
        // finished reset already finds the new conversation.
        conversation_ = conversation;
        rows_ = std::move(next);
        reindex();
        endResetModel();
        Q_EMIT rowsChangedAtEnd();
        return;
    }
    // Nothing changed (another field of the store): no edit to tell, nothing to index again.
    if (next == rows_) return;
    // The rows as they were (a shared copy), to tell whether the list grew at its end.
    const QHash<QString, int> before = byIdentity_;
    applying_ = true;
    applyRows(rows_, std::move(next), [](const Row& row) { return row.identity; });
    applying_ = false;
    reindex();  // a changed row may carry another message id
    // Up to three extra rows can follow the newest entry, so a new entry may sit fourth from the
    // end. That is why four rows are looked at.
    for (qsizetype i = std::max<qsizetype>(0, rows_.size() - 4); i < rows_.size(); ++i)
        if (!before.contains(rows_.at(i).identity)) {
            Q_EMIT rowsChangedAtEnd();
            break;
        }
}

void ChatTimelineModel::refreshTail(qsizetype first, QList<ChatEntry> tail) {
    Q_ASSERT(entries_);
    // A `first` past the end becomes a plain append.
    first = std::clamp<qsizetype>(first, 0, rows_.size());
    QList<Row> next = rowsOf(std::move(tail));
    // The sizes are compared first because `std::equal` reads as many old rows as there are new
    // ones.
    if (rows_.size() - first == next.size() && std::equal(next.cbegin(), next.cend(), rows_.cbegin() + first)) return;
    // What the rows from `first` on were known by: taken out of the indexes as the edits land.
    tailFrom_ = first;
    staleIdentities_.clear();
    staleMessages_.clear();
    staleIdentities_.reserve(rows_.size() - first);
    for (qsizetype i = first; i < rows_.size(); ++i) {
        staleIdentities_.append(rows_.at(i).identity);
        if (rows_.at(i).kind == RowKind::entry && rows_.at(i).entry.kind == ChatEntry::Kind::message)
            staleMessages_.append(rows_.at(i).entry.message.id);
    }
    applying_ = true;
    applyRowsFrom(rows_, first, std::move(next), [](const Row& row) { return row.identity; });
    applying_ = false;
    // An edit that changes a row in place sends no insert, remove or move, yet may bring another
    // message id, so the tail is indexed once more.
    reindexTail();
    // Built before the stale lists are cleared. It knows only tail rows, so the loop below starts
    // no earlier than `first`; a kept row would otherwise look new.
    const QSet<QString> before(staleIdentities_.cbegin(), staleIdentities_.cend());
    // Back to 0, or the next full `refresh` would treat the head's old row numbers as still valid
    // while its edits land.
    tailFrom_ = 0;
    staleIdentities_.clear();
    staleMessages_.clear();
    // Grew at its end: a row among the last few that was not there before.
    for (qsizetype i = std::max(first, rows_.size() - 4); i < rows_.size(); ++i)
        if (!before.contains(rows_.at(i).identity)) {
            Q_EMIT rowsChangedAtEnd();
            break;
        }
}

void ChatTimelineModel::streamed(const QString& messageId) {
    const int row = byMessage_.value(messageId, -1);
    // The reply may lie before the window or not be drawn as a message row.
    if (row < 0) return;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at);
}

#include "moc_ChatTimelineModel.cpp"
