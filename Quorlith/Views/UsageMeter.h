#pragma once

#include "Quorlith/Views/UsageRow.h"

#include <QWidget>

class QLText;

// One usage line drawn: the label and the amount on one line (the amount in a warning colour above
// nine tenths used) and, when the line has a share, an 8-high capsule bar filled to it. Read as one
// element: the spoken sentence, with ", limit reached" once the share reaches 1.
class UsageMeter final : public QWidget {
    Q_OBJECT
public:
    UsageMeter(UsageRow row, int index, QWidget* parent = nullptr);

    void setRow(UsageRow row);
    [[nodiscard]] const UsageRow& row() const { return row_; }
    [[nodiscard]] int index() const { return index_; }
    [[nodiscard]] QLText* valueText() const { return value_; }
    [[nodiscard]] QWidget* bar() const { return bar_; }
    [[nodiscard]] static QString spokenText(const UsageRow& row);

private:
    UsageRow row_;
    int index_;
    QLText* label_;
    QLText* value_;
    QWidget* bar_;
};
