#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <functional>

// A list model whose rows are records with a key, brought to a new list by the edits a view needs to
// keep what it holds: rows removed, moved and inserted, and the rows whose record changed reported as
// changed. It never resets, so a view keeps its current row, its selection, its scroll and the editors
// and widgets it shows for the rows that stay; a refresh that brings the same list emits nothing.
//
// The model derived from it keeps its rows in `rows` and calls `applyRows` with each new list.
template <class Record>
class KeyedListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    using KeyOf = std::function<QString(const Record&)>;
    using Same = std::function<bool(const Record&, const Record&)>;

protected:
    // Brings `rows` to `next`. Keys must be unique within `next` (a repeated key keeps its first
    // record). `same` tells whether a kept row's record changed; by default `operator==`.
    void applyRows(QList<Record>& rows, QList<Record> next, const KeyOf& keyOf, const Same& same = {}) {
        applyRowsFrom(rows, 0, std::move(next), keyOf, same);
    }
    // Brings the rows from `first` on to `next`, the rows before it left as they are (the caller knows
    // they did not change, and that no key of `next` is among theirs): a list that changed only near
    // its end costs its end, not its length.
    void applyRowsFrom(QList<Record>& rows, qsizetype first, QList<Record> next, const KeyOf& keyOf, const Same& same = {}) {
        first = std::clamp<qsizetype>(first, 0, rows.size());
        // Drop repeated keys: the views index rows by position, the edits below by key.
        QSet<QString> nextKeys;
        nextKeys.reserve(next.size());
        for (qsizetype i = 0; i < next.size();) {
            const QString key = keyOf(next.at(i));
            if (nextKeys.contains(key)) {
                next.removeAt(i);
                continue;
            }
            nextKeys.insert(key);
            ++i;
        }

        // 1. Removals, in runs from the end so the earlier indices hold.
        for (qsizetype i = rows.size() - 1; i >= first;) {
            if (nextKeys.contains(keyOf(rows.at(i)))) {
                --i;
                continue;
            }
            qsizetype from = i;
            while (from > first && !nextKeys.contains(keyOf(rows.at(from - 1)))) --from;
            this->beginRemoveRows(QModelIndex(), int(from), int(i));
            rows.remove(from, i - from + 1);
            this->endRemoveRows();
            i = from - 1;
        }

        // 2. Walk the new order: keep, move up or insert; report changed records in runs.
        QHash<QString, qsizetype> place;  // key -> index in `rows`, for the rows not yet passed
        place.reserve(rows.size() - first);
        for (qsizetype i = first; i < rows.size(); ++i) place.insert(keyOf(rows.at(i)), i);
        qsizetype changedFrom = -1;
        const auto flushChanged = [&](qsizetype end) {
            if (changedFrom < 0) return;
            Q_EMIT this->dataChanged(this->index(int(changedFrom)), this->index(int(end - 1)));
            changedFrom = -1;
        };
        qsizetype shifted = 0;  // rows inserted or moved up since `place` was taken
        bool placesStale = false;
        // `n` walks `next`, `i` the row it becomes.
        for (qsizetype n = 0; n < next.size(); ++n) {
            const qsizetype i = first + n;
            const QString key = keyOf(next.at(n));
            if (i < rows.size() && keyOf(rows.at(i)) == key) {
                if (!isSame(rows.at(i), next.at(n), same)) {
                    rows[i] = next.at(n);
                    if (changedFrom < 0) changedFrom = i;
                } else {
                    flushChanged(i);
                }
                continue;
            }
            flushChanged(i);
            qsizetype from = -1;
            if (place.contains(key)) {
                if (placesStale) {
                    for (qsizetype j = i; j < rows.size(); ++j)
                        if (keyOf(rows.at(j)) == key) {
                            from = j;
                            break;
                        }
                } else {
                    from = place.value(key) + shifted;
                }
            }
            if (from > i) {
                this->beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(i));
                rows.move(from, i);
                this->endMoveRows();
                placesStale = true;  // rows between i and from moved down by one
                if (!isSame(rows.at(i), next.at(n), same)) {
                    rows[i] = next.at(n);
                    Q_EMIT this->dataChanged(this->index(int(i)), this->index(int(i)));
                }
                continue;
            }
            // A run of new records.
            qsizetype end = n + 1;
            while (end < next.size() && !place.contains(keyOf(next.at(end)))) ++end;
            this->beginInsertRows(QModelIndex(), int(i), int(first + end - 1));
            for (qsizetype j = n; j < end; ++j) rows.insert(first + j, next.at(j));
            this->endInsertRows();
            shifted += end - n;
            n = end - 1;
        }
        flushChanged(rows.size());
    }

private:
    static bool isSame(const Record& a, const Record& b, const Same& same) {
        if (same) return same(a, b);
        if constexpr (requires { a == b; })
            return a == b;
        else
            return false;  // no way to tell: report the row as changed
    }
};
