#pragma once

#include "Quorlith/Cards/A2UIDateMode.h"
#include "Quorlith/Wire/A2UISurface.h"

#include <QWidget>
#include <functional>

class A2UIContext;
class QDateTimeEdit;
class QLText;

// A card's "DateTimeInput": its label and a compact date and time picker (calendar popup), limited to
// "min"..."max" when those read and are in order. A change writes the value in the mode's stored form
// at the "value" binding; with no readable value the picker shows the present moment and writes nothing.
class A2UIDateRow final : public QWidget {
    Q_OBJECT
public:
    A2UIDateRow(A2UIContext* ctx, A2UIComponent component, QWidget* parent = nullptr,
                std::function<QDateTime()> now = &QDateTime::currentDateTime);

    [[nodiscard]] A2UIDateMode mode() const { return mode_; }
    [[nodiscard]] QString label() const;
    [[nodiscard]] QDateTimeEdit* picker() const { return picker_; }
    // The moment the picker shows (read from the model, else now).
    [[nodiscard]] QDateTime date() const;
    // What the user's pick does: the moment written at the binding in the stored form.
    void setDate(const QDateTime& moment);
    // The picker's bounds; nothing when they do not read or are out of order.
    [[nodiscard]] std::optional<std::pair<QDateTime, QDateTime>> range() const;

private:
    void refresh();
    A2UIContext* ctx_;
    A2UIComponent component_;
    A2UIDateMode mode_;
    std::function<QDateTime()> now_;
    QLText* label_;
    QDateTimeEdit* picker_;
    bool updating_ = false;
};
