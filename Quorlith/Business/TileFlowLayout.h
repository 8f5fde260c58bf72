#pragma once

#include <QLayout>
#include <QList>

// The connectors' tile grid: as many columns as fit with tiles at least 220 and at most 320 wide and
// 12 apart, rows 12 apart, the whole row centred. Every tile of a row takes the row's tallest height.
class TileFlowLayout final : public QLayout {
public:
    explicit TileFlowLayout(QWidget* parent = nullptr);
    ~TileFlowLayout() override;

    static constexpr int minimumTile = 220;
    static constexpr int maximumTile = 320;
    static constexpr int gap = 12;

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override { return int(items_.size()); }
    [[nodiscard]] QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override;
    [[nodiscard]] QSize sizeHint() const override { return minimumSize(); }
    [[nodiscard]] QSize minimumSize() const override;

    // Columns and tile width for an available width.
    [[nodiscard]] static std::pair<int, int> columns(int width);

private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
};
