#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QPair>
#include <QSignalSpy>
#include <QVariant>

// Every signal a list model sends when its rows change, counted.
struct ModelSpies {
    explicit ModelSpies(QAbstractItemModel* model)
        : reset(model, &QAbstractItemModel::modelReset), inserted(model, &QAbstractItemModel::rowsInserted),
          removed(model, &QAbstractItemModel::rowsRemoved), moved(model, &QAbstractItemModel::rowsMoved),
          changed(model, &QAbstractItemModel::dataChanged), layout(model, &QAbstractItemModel::layoutChanged) {}
    [[nodiscard]] int total() const {
        return int(reset.size() + inserted.size() + removed.size() + moved.size() + changed.size() + layout.size());
    }
    void clear() {
        for (QSignalSpy* spy : {&reset, &inserted, &removed, &moved, &changed, &layout}) spy->clear();
    }
    // The first and last row of a range signal: dataChanged's two indexes, or the rows of an insert
    // or a removal.
    static QPair<int, int> rows(const QList<QVariant>& signal, bool byIndex) {
        if (byIndex) return {signal.at(0).toModelIndex().row(), signal.at(1).toModelIndex().row()};
        return {signal.at(1).toInt(), signal.at(2).toInt()};
    }
    QSignalSpy reset, inserted, removed, moved, changed, layout;
};
