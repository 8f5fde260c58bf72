#pragma once

#include "Quorlith/Wire/A2UISurface.h"

#include <QWidget>

class A2UIContext;
class QLSectionHeader;
class QLText;

// A card's "Text": a heading (section header, 4 below, with the component's identifier), a caption
// (footnote, secondary) or body text. The words follow the data model when bound.
class A2UITextView final : public QWidget {
    Q_OBJECT
public:
    A2UITextView(A2UIContext* ctx, A2UIComponent component, QWidget* parent = nullptr);
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] bool isHeading() const { return heading_ != nullptr; }

private:
    void refresh();
    A2UIContext* ctx_;
    A2UIComponent component_;
    QLSectionHeader* heading_ = nullptr;
    QLText* text_ = nullptr;
};
