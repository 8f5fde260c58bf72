#pragma once

#include "Quorlith/Stores/Chat/ChatTimeline.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

#include <limits>
#include <optional>

class AskStore;

// The rows of the chat's timeline as a list model over the store's cached timeline: the newest
// `window` entries, with the "Earlier messages" row before them when earlier entries exist, and after
// them the catching-up skeleton, the store's note and its error. Every row has an identity (the
// entry's, or a fixed one for the extra rows); a change of the store replaces only the rows that
// changed, so the view keeps its place, and a streamed token changes only its own row.
class ChatTimelineModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowKind { earlier, entry, skeleton, note, error };
    enum Role { KindRole = Qt::UserRole + 1, IdentityRole };

    explicit ChatTimelineModel(AskStore& store, QObject* parent = nullptr);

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

Q_SIGNALS:
    // Rows were added at the end, or the list changed in a way the view should follow to the bottom.
    void rowsChangedAtEnd();

private:
    struct Row {
        RowKind kind = RowKind::entry;
        QString identity;
        ChatEntry entry;
        friend bool operator==(const Row&, const Row&) = default;
    };
    void streamed(const QString& messageId);
    [[nodiscard]] QList<Row> build() const;
    void reindex();

    AskStore& store_;
    qsizetype window_ = startWindow;
    QList<Row> rows_;
    QHash<QString, int> byIdentity_;
    // A message id to its row, for the streamed text of replies.
    QHash<QString, int> byMessage_;
    int shownEntries_ = 0;
    bool hasEarlier_ = false;
};
