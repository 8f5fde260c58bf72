#pragma once

#include "Quorlith/Stores/KeyedListModel.h"
#include "Quorlith/Stores/Notes/NoteRecords.h"

#include <optional>

class NotesStore;

// The rows of the notes list: the visible notes (see `visibleNotes`), at most `shownCount` of them,
// 50 more each time the view reaches the last row, and the store's next page once all are shown.
// It renders; the store fetches. A change tells the rows that came, went, moved or changed (a note's
// links and flags included), never a reset, so the list keeps its current row and scroll.
struct NotesListRow {
    QLMemoryFact note;
    // What the details line reads from the store besides the note.
    qint64 links = 0;
    bool needsLook = false;
    friend bool operator==(const NotesListRow&, const NotesListRow&) = default;
};

class NotesListModel final : public KeyedListModel<NotesListRow> {
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, DetailsRole, SlugRole };

    // The list's filters and sorts, by title.
    enum class Filter { all, look, chat, owner, agent, imported };
    enum class Sort { newest, linked };
    static const QList<Filter>& filters();
    [[nodiscard]] static QString title(Filter filter);
    [[nodiscard]] static std::optional<Filter> filterFromTitle(const QString& title);
    [[nodiscard]] static std::optional<QString> filterText(Filter filter);
    [[nodiscard]] static QString title(Sort sort);
    [[nodiscard]] static std::optional<Sort> sortFromTitle(const QString& title);
    [[nodiscard]] static QString sortText(Sort sort);

    explicit NotesListModel(NotesStore& store, QObject* parent = nullptr);

    void setFilter(Filter filter);
    void setSort(Sort sort);
    // A new search text; `resetShown` also goes back to the first 50 rows (one rebuild for both).
    void setQuery(const QString& query, bool resetShown = false);
    [[nodiscard]] Filter filter() const { return filter_; }
    [[nodiscard]] Sort sort() const { return sort_; }
    [[nodiscard]] const QString& query() const { return query_; }
    void resetShown();
    [[nodiscard]] int shownCount() const { return shownCount_; }

    // The notes the list would show, before the shown count cuts them.
    [[nodiscard]] QList<QLMemoryFact> visibleNotes() const;
    [[nodiscard]] bool matches(const QLMemoryFact& note, const QString& trimmedQuery) const;
    [[nodiscard]] QString detailsLine(const QLMemoryFact& note) const;
    [[nodiscard]] QString countLine(std::optional<qint64> total, const std::optional<QString>& freshness) const;
    [[nodiscard]] QString needsLookTitle() const;
    // The empty-state words, or none while rows show or nothing has loaded yet.
    [[nodiscard]] std::optional<QString> emptyText() const;
    [[nodiscard]] QLMemoryFact note(int row) const { return rows_.at(row).note; }

    // The paging step when the row of `slug` comes into view.
    void showMore(const QString& slug);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr int step = 50;

private:
    void rebuild();

    NotesStore& store_;
    Filter filter_ = Filter::all;
    Sort sort_ = Sort::newest;
    QString query_;
    int shownCount_ = step;
    QList<QLMemoryFact> visible_;
    QList<NotesListRow> rows_;
};
