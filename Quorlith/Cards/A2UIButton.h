#pragma once

#include "Quorlith/Wire/A2UISurface.h"

#include <QWidget>

class A2UIContext;
class QLButton;

// A card's "Button": titled with the text of its "child" component, primary / tertiary (borderless) /
// secondary by "variant", enabled only while the card takes input and every check passes.
class A2UIButton final : public QWidget {
    Q_OBJECT
public:
    A2UIButton(A2UIContext* ctx, A2UIComponent component, QWidget* parent = nullptr);
    [[nodiscard]] QLButton* button() const { return button_; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool isButtonEnabled() const;

private:
    void refresh();
    A2UIContext* ctx_;
    A2UIComponent component_;
    QLButton* button_;
};
