/*
 * Reads two kinds of short text: a sidebar link, split at its first colon after the leading ones,
 * and a launch argument, found by its flag. Input that does not fit gives nullopt.
 */
#include "Quorlith/Shell/MacLink.h"

#include <QCoreApplication>

std::optional<MacLink> MacLink::parse(QStringView text) {
    if (text == u"make") return MacLink{Kind::make, {}};
    // For ":bot:7" start becomes 1, the rest is "bot:7", its colon is at 3 and the value is "7".
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char(':')) ++start;
    const QStringView rest = text.mid(start);
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    if (colon < 0) return std::nullopt;
    const QStringView kind = rest.left(colon);
    const QString value = rest.mid(colon + 1).toString();
    if (value.isEmpty()) return std::nullopt;
    if (kind == u"place") return MacLink{Kind::place, value};
    if (kind == u"bot") return MacLink{Kind::bot, value};
    if (kind == u"chat") return MacLink{Kind::chat, value};
    if (kind == u"server") return MacLink{Kind::server, value};
    return std::nullopt;
}

std::optional<QString> launchArgumentValue(const QString& flag, const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(flag);
    // The following argument is returned as it stands, even when it looks like another flag.
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    return arguments.at(at + 1);
}

std::optional<QString> launchArgumentValue(const QString& flag) {
    return launchArgumentValue(flag, QCoreApplication::arguments());
}
