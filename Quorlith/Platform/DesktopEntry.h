#pragma once

#include <QString>

// Desktop entries (the autostart entry, the sign-in scheme handler) start this executable through
// their Exec= key.
namespace DesktopEntry {

// The Exec= value: `executable` quoted as desktop entries require, so that spaces, quotes, `$`,
// backslashes and `%` in its path reach the program unchanged, then `arguments` as written (fixed
// launch arguments or field codes such as "%u").
[[nodiscard]] QString execLine(const QString& executable, const QString& arguments);

}
