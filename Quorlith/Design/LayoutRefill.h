#pragma once

class QLayout;

// Empties a layout that a page fills again from its state. The old widgets leave the page at once
// (hidden and out of the window, so neither the eye, the keyboard nor a screen reader finds them next
// to the new ones) and are deleted once control returns: one of them may be the row being clicked.
// Layouts nested in it are emptied the same way.
void clearForRefill(QLayout* layout);
