#pragma once

#include <QIdentityProxyModel>

#include <functional>

// The timeline's rows as the list shows them, with what a screen reader says of each row: the store's
// model gives a message's text alone, which does not say who spoke nor what the extra rows are.
class SpokenTimeline final : public QIdentityProxyModel {
    Q_OBJECT
public:
    // `speak` gives the words of a row of the source model (empty: the source's own text).
    explicit SpokenTimeline(std::function<QString(int row)> speak, QObject* parent = nullptr);

    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    std::function<QString(int row)> speak_;
};
