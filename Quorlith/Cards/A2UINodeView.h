#pragma once

#include <QString>
#include <optional>

class A2UIContext;
struct A2UISurface;
class QWidget;

// The one entry into a card's component tree: draws the component with an id at a depth (0 for the
// root), and below a column or row each child one level deeper. Nothing is drawn (null) for an id
// that names no component, for an option outside its choice list, deeper than six levels, and once
// the drawing has reached A2UISurface::maxVisits nodes.
namespace A2UINodeView {

[[nodiscard]] QWidget* make(A2UIContext* ctx, const QString& id, int depth, QWidget* parent);
// Brings `drawn`, the drawing of the root made against `before`, up to the context's surface in place:
// the components that stayed keep their widgets (and with them the keyboard, a field's caret and
// selection), one that changed is drawn anew where it stood, a column or row whose own children
// changed is drawn anew whole. Answers the root's drawing: `drawn` itself unless the root was drawn
// anew (then `drawn` is the caller's to take out), or null when it draws nothing now.
[[nodiscard]] QWidget* refresh(A2UIContext* ctx, const A2UISurface& before, QWidget* drawn, QWidget* parent);

// Whether a heading only repeats words of the message above the card (a whole-word run of it).
[[nodiscard]] bool repeatsLeadIn(const QString& heading, const std::optional<QString>& leadIn);
// Lower case, every character that is not a letter or digit a blank, single blanks between words.
[[nodiscard]] QString normalizedWords(const QString& text);

}
