#pragma once

#include "Quorlith/Wire/A2UISurface.h"

#include <QList>
#include <QWidget>

class A2UIContext;
class A2UIOptionRow;

// A card's "ChoicePicker": one row per "Option" child, full-width dividers between them. A tap writes
// the new selection (an array of option values) at the list's "value" binding and, when the list
// carries an action, presses it with the model that already holds the pick.
class A2UIChoiceList final : public QWidget {
    Q_OBJECT
public:
    A2UIChoiceList(A2UIContext* ctx, A2UIComponent component, QWidget* parent = nullptr);

    [[nodiscard]] bool isMultiple() const;
    // The string entries of the bound array (empty for anything else).
    [[nodiscard]] QStringList selectedValues() const;
    [[nodiscard]] const QList<A2UIOptionRow*>& rows() const { return rows_; }
    // How many picks were made (each one gives selection feedback).
    [[nodiscard]] int picked() const { return picked_; }
    void pick(const QString& value, const QStringList& current);

private:
    void refresh();
    A2UIContext* ctx_;
    A2UIComponent component_;
    QList<A2UIOptionRow*> rows_;
    QStringList values_;
    int picked_ = 0;
};
