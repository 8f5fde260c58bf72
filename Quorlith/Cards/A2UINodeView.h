#pragma once

#include <QString>
#include <optional>

class A2UIContext;
class QWidget;

// The one entry into a card's component tree: draws the component with an id at a depth (0 for the
// root), and below a column or row each child one level deeper. Nothing is drawn (null) for an id
// that names no component, for an option outside its choice list, deeper than six levels, and once
// the drawing has reached A2UISurface::maxVisits nodes.
namespace A2UINodeView {

[[nodiscard]] QWidget* make(A2UIContext* ctx, const QString& id, int depth, QWidget* parent);

// Whether a heading only repeats words of the message above the card (a whole-word run of it).
[[nodiscard]] bool repeatsLeadIn(const QString& heading, const std::optional<QString>& leadIn);
// Lower case, every character that is not a letter or digit a blank, single blanks between words.
[[nodiscard]] QString normalizedWords(const QString& text);

}
