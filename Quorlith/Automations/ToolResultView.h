#pragma once

#include "Quorlith/Wire/ToolRecords.h"

#include <QAbstractListModel>
#include <QFont>
#include <QListView>
#include <QStringList>
#include <QWidget>

// The texts of one list of a tool's answer, one row each. An answer never changes once shown.
class ToolValuesModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ToolValuesModel(QStringList texts, QObject* parent = nullptr);
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    QStringList texts_;
};

// One list of a tool's answer: an item view whose delegate paints each text, wrapped, so a list of
// thousands of values costs a model and the rows on screen, not a widget per value. It stands in a
// scrolling page at its whole height (it has no scroll bar of its own) and takes the keyboard like a
// list: arrows move through the values.
class ToolValuesList final : public QListView {
    Q_OBJECT
public:
    ToolValuesList(const QStringList& texts, const QString& name, QWidget* parent = nullptr);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    // The height of one row's text at `width`: one line unless it needs more.
    [[nodiscard]] int rowHeight(int row, int width) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QStringList texts_;
    QFont font_;
    int lineHeight_ = 0;
    // Each row's text measured once on one line (-1: it holds a line break), and the widest of them:
    // at any width at least that wide every row is one line, and the list's height is a product.
    QList<int> advances_;
    int widest_ = 0;
    // The rows' heights summed for the last width asked.
    mutable int measuredWidth_ = -1;
    mutable int measuredHeight_ = 0;
};

// A tool's answer laid out without knowing the tool: a JSON object as labelled values and lists in the
// order of its sorted keys, any other value as one line of text.
class ToolResultView final : public QWidget {
    Q_OBJECT
public:
    explicit ToolResultView(const QJsonValue& value, QWidget* parent = nullptr);
};

// The answer of the shown run: "What to fix" with one row per finding for audit-style answers, else
// "Answer" with the JSON laid out; above it the subject, when it ran and how long it took.
class ToolRunAnswer final : public QWidget {
    Q_OBJECT
public:
    explicit ToolRunAnswer(const ToolRunRecord& record, QWidget* parent = nullptr);
};
