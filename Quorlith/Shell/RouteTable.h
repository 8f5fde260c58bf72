#pragma once

#include "Quorlith/Navigation/Route.h"

#include <QList>
#include <QString>

class QDialog;
class QWidget;

// What the shell shows for a route whose page could not be made (signed out, or a route without its
// record), and the plain sheet that carries a page.
namespace RouteTable {

// The title such a page shows, and the page itself with the line that says why.
[[nodiscard]] QString title(const Route& route);
[[nodiscard]] QWidget* placeholderPage(const Route& route, const QString& line, QWidget* parent);

// A sheet around a page (null: an empty sheet whose layout takes the page later).
[[nodiscard]] QDialog* pageSheet(QWidget* page, QWidget* parent);
// A route's page leaves the way it came: popped from the stack it was pushed on, or, shown on its own
// in a sheet, by closing that sheet.
void leave(QWidget* page);

}
