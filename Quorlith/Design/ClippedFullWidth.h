#pragma once

class QWidget;

// Lets a widget take any width from 0 to all that is offered (its own width no longer counts), and
// clips what does not fit.
void clippedFullWidth(QWidget* widget);
