#include "Quorlith/Platform/DesktopEntry.h"

QString DesktopEntry::execLine(const QString& executable, const QString& arguments) {
    // Inside a quoted argument, `"`, `` ` ``, `$` and `\` take a backslash; the whole value is then a
    // desktop-entry string, where a backslash is written twice. A literal "%" is written "%%".
    QString quoted;
    for (const QChar c : executable) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QStringLiteral("\" ") + arguments;
}
