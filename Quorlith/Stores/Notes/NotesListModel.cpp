/*
 * Turns the store's notes into the rows and status lines of the notes list. Each change of filter,
 * sort, query or shown count, and each changed signal of the store, runs rebuild, which takes
 * visibleNotes, cuts it to the shown count and hands the rows to applyRows. When the store is
 * paged, the service has done the filtering and ordering; otherwise both happen here. Reaching the
 * last row leads through fetchMore to showMore, which first uncovers notes already held and then
 * asks the store for its next page.
 */
#include "Quorlith/Stores/Notes/NotesListModel.h"

#include "Quorlith/Stores/Notes/NotesStore.h"
#include "Quorlith/Wire/MindLabels.h"
#include "Quorlith/Wire/ServerText.h"

#include <QLocale>

// filterFromTitle searches this list, so a filter left out of it could not be found by its title.
const QList<NotesListModel::Filter>& NotesListModel::filters() {
    static const QList<Filter> all = {Filter::all, Filter::look, Filter::chat, Filter::owner, Filter::agent, Filter::imported};
    return all;
}

// The titles also serve as keys: filterFromTitle compares them exactly, so they must stay
// distinct.
QString NotesListModel::title(Filter filter) {
    switch (filter) {
    case Filter::all: return QStringLiteral("All");
    case Filter::look: return QStringLiteral("Needs a look");
    case Filter::chat: return QStringLiteral("From chat");
    case Filter::owner: return QStringLiteral("Written by you");
    case Filter::agent: return QStringLiteral("Learned on the job");
    case Filter::imported: return QStringLiteral("Brought in");
    }
    return {};
}

std::optional<NotesListModel::Filter> NotesListModel::filterFromTitle(const QString& text) {
    for (Filter f : filters())
        if (title(f) == text) return f;
    return std::nullopt;
}

// The same words are compared with a note's source in matches and translated for the service by
// NotesStore::originQueryValue, so the three must agree. "All" and "Needs a look" have no source
// word.
std::optional<QString> NotesListModel::filterText(Filter filter) {
    switch (filter) {
    case Filter::chat: return QStringLiteral("chat");
    case Filter::owner: return QStringLiteral("owner");
    case Filter::agent: return QStringLiteral("agent");
    case Filter::imported: return QStringLiteral("import");
    default: return std::nullopt;
    }
}

QString NotesListModel::title(Sort sort) { return sort == Sort::linked ? QStringLiteral("Most linked") : QStringLiteral("Newest"); }

// Repeats the words of title(Sort); both places have to change together.
std::optional<NotesListModel::Sort> NotesListModel::sortFromTitle(const QString& text) {
    if (text == QLatin1String("Newest")) return Sort::newest;
    if (text == QLatin1String("Most linked")) return Sort::linked;
    return std::nullopt;
}

// NotesStore::ordered sorts by links on exactly "linked" and by time on anything else.
QString NotesListModel::sortText(Sort sort) { return sort == Sort::linked ? QStringLiteral("linked") : QStringLiteral("newest"); }

// The first rebuild shows what the store already holds, without waiting for its next signal. The
// store is kept by reference and must outlive the model.
NotesListModel::NotesListModel(NotesStore& store, QObject* parent) : KeyedListModel(parent), store_(store) {
    connect(&store_, &NotesStore::changed, this, &NotesListModel::rebuild);
    rebuild();
}

// While the store is paged this changes no rows by itself, because visibleNotes then ignores
// filter, sort and query; the store has to load with the matching query.
void NotesListModel::setFilter(Filter filter) {
    filter_ = filter;
    rebuild();
}

void NotesListModel::setSort(Sort sort) {
    sort_ = sort;
    rebuild();
}

void NotesListModel::setQuery(const QString& query, bool resetShown) {
    query_ = query;
    if (resetShown) shownCount_ = step;
    rebuild();
}

void NotesListModel::resetShown() {
    shownCount_ = step;
    rebuild();
}

// Expects the query already trimmed. It is searched as one piece, ignoring case: "tax plan" finds
// that phrase, not the two words apart. A note without a source passes none of the four source
// filters.
bool NotesListModel::matches(const QLMemoryFact& note, const QString& trimmedQuery) const {
    if (store_.hidden(note.slug)) return false;
    if (!trimmedQuery.isEmpty() && !note.name.contains(trimmedQuery, Qt::CaseInsensitive) &&
        !note.description.value_or(QString()).contains(trimmedQuery, Qt::CaseInsensitive))
        return false;
    switch (filter_) {
    case Filter::all: return true;
    case Filter::look: return store_.needsLook(note.slug);
    case Filter::chat: return note.source == QStringLiteral("chat");
    case Filter::owner: return note.source == QStringLiteral("owner");
    case Filter::agent: return note.source == QStringLiteral("agent");
    case Filter::imported: return note.source == QStringLiteral("import");
    }
    return true;
}

QList<QLMemoryFact> NotesListModel::visibleNotes() const {
    QList<QLMemoryFact> notes;
    // Hidden notes are still dropped here, because a note waiting for its deletion remains in the
    // service's answer.
    if (store_.paged()) {
        // The service filtered, searched and ordered them already.
        for (const QLMemoryFact& f : store_.facts())
            if (!store_.hidden(f.slug)) notes.append(f);
        return notes;
    }
    const QString q = trimSpacesAndTabs(query_);
    for (const QLMemoryFact& f : store_.facts())
        if (matches(f, q)) notes.append(f);
    return store_.ordered(std::move(notes), sortText(sort_));
}

QString NotesListModel::detailsLine(const QLMemoryFact& note) const {
    QStringList parts;
    if (note.source) parts.append(MindLabels::noteSourceLabel(*note.source));
    // Links and flag are read from the store at the time of the call. NotesListRow carries both as
    // well, so a change in them counts as a changed row even when the note itself is equal. Zero
    // links add no part.
    const qint64 links = store_.degree(note.slug);
    if (links == 1) parts.append(QStringLiteral("1 link"));
    else if (links > 1) parts.append(QString::number(links) + QStringLiteral(" links"));
    if (store_.needsLook(note.slug)) parts.append(QStringLiteral("Needs a look"));
    // A date that does not read gives no words, and no empty part.
    const QString when = relativeDateText(note.updatedAt);
    if (!when.isEmpty()) parts.append(when);
    return parts.join(QStringLiteral(", "));
}

QString NotesListModel::countLine(std::optional<qint64> total, const std::optional<QString>& freshness) const {
    qint64 number = 0;
    // The service's total counts here only for the unfiltered, unsearched list; otherwise the
    // caller's total is used, then the number of notes loaded. In an English locale 1234 gives
    // "1,234 notes."
    if (filter_ == Filter::all && query_.isEmpty() && store_.paged() && store_.pageTotal()) number = *store_.pageTotal();
    else if (total) number = *total;
    else number = store_.facts().size();
    QString line = number == 1 ? QStringLiteral("1 note.") : QLocale().toString(number) + QStringLiteral(" notes.");
    if (freshness) line += QLatin1Char(' ') + *freshness;
    if (store_.problem()) line += QLatin1Char(' ') + *store_.problem();
    return line;
}

QString NotesListModel::needsLookTitle() const {
    qint64 count = 0;
    // A paged store may hold just the first pages, so the count comes from the graph, with the
    // same three conditions as NotesStore::needsLook.
    if (store_.paged()) {
        for (const auto& node : store_.graph())
            if (node.stale.value_or(false) || (node.conflictsWith && !node.conflictsWith->isEmpty()) || node.orphan.value_or(false))
                ++count;
    } else {
        for (const QLMemoryFact& f : store_.facts())
            if (store_.needsLook(f.slug)) ++count;
    }
    return count == 0 ? QStringLiteral("Needs a look") : QStringLiteral("Needs a look, ") + QString::number(count);
}

std::optional<QString> NotesListModel::emptyText() const {
    if (!store_.read() || !visible_.isEmpty()) return std::nullopt;
    // Tested before the query, so this filter keeps its own words during a search.
    if (filter_ == Filter::look) return QStringLiteral("Everything checks out.");
    if (!query_.isEmpty() || filter_ != Filter::all) return QStringLiteral("Nothing here.");
    return QStringLiteral("Nothing remembered yet. Tell me in chat and I will keep it.");
}

void NotesListModel::rebuild() {
    visible_ = visibleNotes();
    QList<NotesListRow> rows;
    // With 120 visible notes the rows go from 50 to 100 to 120. visible_ keeps the full list,
    // which tells showMore whether notes are left to uncover.
    const qsizetype count = std::min<qsizetype>(shownCount_, visible_.size());
    rows.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QLMemoryFact& note = visible_.at(i);
        rows.append({note, store_.degree(note.slug), store_.needsLook(note.slug)});
    }
    // The slug identifies a row across rebuilds, so that a note can be seen as moved or changed.
    applyRows(rows_, std::move(rows), [](const NotesListRow& row) { return row.note.slug; });
}

void NotesListModel::showMore(const QString& slug) {
    if (rows_.isEmpty() || rows_.last().note.slug != slug) return;
    // With 50 shown of 50, the store is asked for more; if it brings 50, the rebuild still shows
    // 50, and the next call raises the count to 100.
    if (shownCount_ < visible_.size()) {
        shownCount_ += step;
        rebuild();
    } else if (store_.paged()) {
        store_.loadMore();
    }
}

int NotesListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant NotesListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const QLMemoryFact& note = rows_.at(index.row()).note;
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return note.name;
    case DetailsRole: return detailsLine(note);
    case SlugRole: return note.slug;
    case Qt::AccessibleTextRole: return note.name;
    default: return {};
    }
}

bool NotesListModel::canFetchMore(const QModelIndex& parent) const {
    if (parent.isValid() || rows_.isEmpty()) return false;
    // Mirrors the two branches of showMore. The loadingMore test keeps the view from asking again
    // while a page is on its way.
    return shownCount_ < visible_.size() || (store_.paged() && store_.next() && !store_.loadingMore());
}

void NotesListModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || rows_.isEmpty()) return;
    // Passing the last row's own slug satisfies the check at the top of showMore.
    showMore(rows_.last().note.slug);
}

#include "moc_NotesListModel.cpp"
