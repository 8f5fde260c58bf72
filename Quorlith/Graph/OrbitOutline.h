#pragma once

#include "Quorlith/Wire/OrbitGraph.h"

#include <QCollator>
#include <QWidget>
#include <functional>
#include <optional>

class QListView;
class QStandardItemModel;

// The graph as a plain list, for reading it without the drawing: the bots first, then one section per
// topic cluster, largest first, each titled after its best-linked member. Picking a row hands back the
// node's index in the graph. Plumbing never appears. Holds no state of its own.
class OrbitOutline final : public QWidget {
    Q_OBJECT
public:
    struct Section {
        QString title;
        QList<int> members;
        friend bool operator==(const Section&, const Section&) = default;
    };

    OrbitOutline(const OrbitGraph& graph, std::function<void(int)> pick, QWidget* parent = nullptr);

    // Clusters by `community` (none and -1 together), ordered by size, largest first; groups of one size
    // keep the order in which their first member came.
    [[nodiscard]] static QList<Section> sections(const OrbitGraph& graph, const QCollator& collator = QCollator());
    // "Around " + the member with the highest degree (the earlier on a tie); members sorted by name
    // with the locale's collation, equal names in graph order.
    [[nodiscard]] static Section section(const OrbitGraph& graph, QList<int> members, const QCollator& collator = QCollator());
    // "No links yet", "1 link", "12 links".
    [[nodiscard]] static QString linkLine(std::optional<qint64> degree);

    // The rows as shown: the node index of each row, -1 for a section header.
    [[nodiscard]] QList<int> rowNodes() const;
    [[nodiscard]] QListView* list() const { return list_; }

    static constexpr const char* title = "Orbit as a list";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pickRow(const QModelIndex& index);

    std::function<void(int)> pick_;
    QListView* list_;
    QStandardItemModel* model_;
};
