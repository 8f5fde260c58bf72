#pragma once

#include "Quorlith/Wire/A2UISurface.h"

#include <QWidget>

class A2UIContext;
class A2UIFitLayout;
class QLText;

// A card's "DetailRow": label and value side by side (at least 8 apart, value trailing) or, when they
// do not fit, the label over the value; then a full-width divider. One accessible element.
class A2UIDetailRow final : public QWidget {
    Q_OBJECT
public:
    A2UIDetailRow(A2UIContext* ctx, A2UIComponent component, QWidget* parent = nullptr);
    [[nodiscard]] QLText* labelText() const { return label_; }
    [[nodiscard]] QLText* valueText() const { return value_; }
    [[nodiscard]] bool sideBySide() const;

private:
    void refresh();
    A2UIContext* ctx_;
    A2UIComponent component_;
    QWidget* line_;
    A2UIFitLayout* fit_;
    QLText* label_;
    QLText* value_;
};
