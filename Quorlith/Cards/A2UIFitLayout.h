#pragma once

#include <QLayout>
#include <QList>

#include <functional>

// Its items side by side when they fit the width, otherwise stacked: one layout that decides at each
// geometry, so a width change never swaps layouts under a resize (no resize loop).
//
//   fits:      [a]--8--[b]--8--[c]          centred on the row's middle line
//   too wide:  [a]
//              [b]                          leading-aligned, `stackedSpacing` apart
//              [c]
class A2UIFitLayout final : public QLayout {
    Q_OBJECT
public:
    A2UIFitLayout(int sideSpacing, int stackedSpacing, QWidget* parent = nullptr);
    ~A2UIFitLayout() override;

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override { return int(items_.size()); }
    [[nodiscard]] QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    // The base class replaces only in Qt's own layouts; here the new widget takes the old one's place.
    QLayoutItem* replaceWidget(QWidget* from, QWidget* to, Qt::FindChildOptions options = Qt::FindChildrenRecursively) override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

    // Whether the items sit side by side at a width (inside the margins).
    [[nodiscard]] bool fitsSideBySide(int width) const;
    // The owner's own test of whether the items fit side by side at a width (none: their hints with
    // the side spacing), for items whose look differs between the two arrangements.
    void setSideBySideTest(std::function<bool(int width)> test) { test_ = std::move(test); }
    // Told at each geometry whether the items were put side by side.
    void setArranged(std::function<void(bool sideBySide)> arranged) { arranged_ = std::move(arranged); }

private:
    [[nodiscard]] int itemHeight(QLayoutItem* item, int width) const;
    QList<QLayoutItem*> items_;
    int sideSpacing_;
    int stackedSpacing_;
    std::function<bool(int)> test_;
    std::function<void(bool)> arranged_;
};
