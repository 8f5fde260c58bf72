#pragma once

#include "Quorlith/Navigation/Route.h"

#include <QList>
#include <QString>

class QDialog;
class QWidget;

// What the shell shows for a route no area has made a screen for: the routes of areas still to come
// (this table empties as they arrive), and the plain sheet that carries a page.
namespace RouteTable {

// The places and route kinds whose screens are not in this build: they, and only they, may show the
// page that says so.
[[nodiscard]] const QList<MacPlace>& placesNotBuilt();
[[nodiscard]] const QList<Route::Kind>& kindsNotBuilt();
[[nodiscard]] bool notBuilt(const Route& route);

// The title a route's stand-in shows, and the stand-in page itself.
[[nodiscard]] QString title(const Route& route);
[[nodiscard]] QWidget* placeholderPage(const Route& route, QWidget* parent);

// A sheet around a page (null: an empty sheet whose layout takes the page later).
[[nodiscard]] QDialog* pageSheet(QWidget* page, QWidget* parent);
// A route's page leaves the way it came: popped from the stack it was pushed on, or, shown on its own
// in a sheet, by closing that sheet.
void leave(QWidget* page);

}
