#pragma once

#include <QListView>

// A list view that is as tall as all its rows, for a list inside a page that scrolls as a whole: it
// never scrolls itself, and its height follows the rows' heights at its current width. Rows are still
// painted by a delegate, and only the ones the page shows are painted. The keyboard reads it row by row
// (Tab stops at it, the arrows move), and the page scrolls to keep the keyboard's row in sight.
class FullHeightListView final : public QListView {
    Q_OBJECT
public:
    explicit FullHeightListView(QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    // The height of every row at the view's width, summed.
    [[nodiscard]] int contentHeight() const;
    // Takes the rows' heights again (the model's changes do so by themselves).
    void refit();

    void setModel(QAbstractItemModel* model) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int lastWidth_ = -1;
    int height_ = 0;
};
