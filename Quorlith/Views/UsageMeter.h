#pragma once

#include "Quorlith/Design/Motion.h"
#include "Quorlith/Views/UsageRow.h"

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

class QLText;

// One usage line drawn: the label and the amount on one line (the amount in a warning colour above
// nine tenths used) and, when the line has a share, an 8-high capsule bar filled to it. Read as one
// element: the spoken sentence, with ", limit reached" once the share reaches 1.
class UsageMeter final : public QWidget {
    Q_OBJECT
public:
    UsageMeter(UsageRow row, qint64 index, QWidget* parent = nullptr);

    void setRow(UsageRow row);
    [[nodiscard]] const UsageRow& row() const { return row_; }
    [[nodiscard]] qint64 index() const { return index_; }
    [[nodiscard]] QLText* valueText() const { return value_; }
    [[nodiscard]] QWidget* bar() const { return bar_; }
    [[nodiscard]] static QString spokenText(const UsageRow& row);
    // The fill of a bar `width` wide: none for a share of 0 or less, else `width` x share x `grown`
    // (0 before the grow, 1 after) but never under an 8 stub.
    [[nodiscard]] static double fillWidth(double share, double width, double grown);
    // Seconds after coming into view that the meter at `index` of a list starts to grow.
    [[nodiscard]] static double growDelay(qint64 index);
    // The curve a changed amount rolls on (the 0.18 s ease-in-out under reduced motion).
    [[nodiscard]] static QLMotion::Animation valueMotion();
    // Grows the bar once (the first time the meter shows); later calls do nothing.
    void grow();
    [[nodiscard]] bool grown() const { return grown_; }
    // The fill's width now.
    [[nodiscard]] double shownFill() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void paintValueTone();
    UsageRow row_;
    qint64 index_;
    QLText* label_;
    QLText* value_;
    QWidget* bar_;
    bool grown_ = false;
};
