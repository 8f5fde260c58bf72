#pragma once

#include "Quorlith/Stores/Chat/ChatTimeline.h"
#include "Quorlith/Stores/KeyedListModel.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <limits>
#include <optional>

class AskStore;

// The rows of the chat's timeline as a list model over the store's cached timeline: the newest
// `window` entries, with the "Earlier messages" row before them when earlier entries exist, and after
// them the catching-up skeleton, the store's note and its error. Every row has an identity (the
// entry's, or a fixed one for the extra rows); a change of the store is told as the rows removed,
// inserted, moved and changed (a sliding window removes at the top and inserts at the bottom), so the
// view keeps its place and the widgets of the rows that stay, and a streamed token changes only its
// own row. The model resets only when it is filled for another conversation.
struct ChatTimelineRow {
    enum class Kind { earlier, entry, skeleton, note, error };
    Kind kind = Kind::entry;
    QString identity;
    ChatEntry entry;
    friend bool operator==(const ChatTimelineRow&, const ChatTimelineRow&) = default;
};

class ChatTimelineModel final : public KeyedListModel<ChatTimelineRow> {
    Q_OBJECT
public:
    using RowKind = ChatTimelineRow::Kind;
    enum Role { KindRole = Qt::UserRole + 1, IdentityRole };

    explicit ChatTimelineModel(AskStore& store, QObject* parent = nullptr);
    // The rows of another list of entries drawn as the chat's (a bot's own conversation): every entry
    // `entries` gives, in its order, with no window and no extra rows. Its owner calls `refresh` when
    // they may have changed; a streamed token of one of its messages still changes only that row.
    ChatTimelineModel(AskStore& store, std::function<QList<ChatEntry>()> entries, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

    [[nodiscard]] RowKind kindAt(int row) const { return rows_.at(row).kind; }
    // The entry of an entry row.
    [[nodiscard]] const ChatEntry& entryAt(int row) const { return rows_.at(row).entry; }
    [[nodiscard]] QString identityAt(int row) const { return rows_.at(row).identity; }
    // The row of an identity (an entry's key or id), or -1.
    [[nodiscard]] int rowOf(const QString& identity) const { return byIdentity_.value(identity, -1); }
    // The number of entry rows shown, and whether earlier entries exist.
    [[nodiscard]] int shownEntries() const { return shownEntries_; }
    [[nodiscard]] bool hasEarlier() const { return hasEarlier_; }

    [[nodiscard]] qsizetype window() const { return window_; }
    void setWindow(qsizetype window);
    // "Earlier messages": twice the window plus 40, up to the largest count.
    void showEarlier();
    [[nodiscard]] static qsizetype grownWindow(qsizetype window);
    static constexpr qsizetype startWindow = 40;
    static constexpr qsizetype unlimited = std::numeric_limits<qsizetype>::max();

    // Reads the store again and replaces the rows that changed.
    void refresh();
    // For a second user's entries: the rows from `first` on become `tail`, those before it stay as they
    // are (their owner knows they did not change, and that no identity of `tail` is among theirs). A
    // conversation that grew or changed at its end costs its end.
    void refreshTail(qsizetype first, QList<ChatEntry> tail);

Q_SIGNALS:
    // Rows were added at the end, or the list changed in a way the view should follow to the bottom.
    void rowsChangedAtEnd();

private:
    using Row = ChatTimelineRow;
    // The first fill and the edits' own bookkeeping.
    void watch();
    void streamed(const QString& messageId);
    [[nodiscard]] QList<Row> build() const;
    void reindex();
    // The indexes of the rows from `tailFrom_` on, after an edit there (all of them from the first
    // row): `staleIdentities_` and `staleMessages_` are what those rows were known by before it.
    void reindexTail();
    [[nodiscard]] static QList<Row> rowsOf(QList<ChatEntry> entries);

    AskStore& store_;
    // A second user's entries; none: the store's timeline.
    std::function<QList<ChatEntry>()> entries_;
    qsizetype window_ = startWindow;
    // The conversation the rows are of: another one fills the list anew.
    QString conversation_;
    // Inside `refresh`: the row indexes follow each edit as it is told.
    bool applying_ = false;
    // Inside `refreshTail`: the rows before `tailFrom_` stay, their indexes too.
    qsizetype tailFrom_ = 0;
    QList<QString> staleIdentities_;
    QList<QString> staleMessages_;
    QList<Row> rows_;
    QHash<QString, int> byIdentity_;
    // A message id to its row, for the streamed text of replies.
    QHash<QString, int> byMessage_;
    int shownEntries_ = 0;
    bool hasEarlier_ = false;
};
