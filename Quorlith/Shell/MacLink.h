#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// A sidebar row's link: "place:<raw value>" (or "place:computer.mac"), "bot:<id>", "chat:<id>",
// "server:<id>" or "make".
struct MacLink {
    enum class Kind { place, bot, chat, server, make };
    Kind kind = Kind::make;
    QString value;

    // "make" exactly gives make; otherwise colons at the very start are skipped, the kind runs to the
    // next colon and the value is everything after it (further colons included). There must be such
    // a colon and a non-empty value; the kind is matched exactly. Anything else gives none.
    [[nodiscard]] static std::optional<MacLink> parse(QStringView text);

    friend bool operator==(const MacLink&, const MacLink&) = default;
};

// The argument that follows the first one equal to `flag`; none when the flag is missing or last.
[[nodiscard]] std::optional<QString> launchArgumentValue(const QString& flag, const QStringList& arguments);
// The same over the process's arguments.
[[nodiscard]] std::optional<QString> launchArgumentValue(const QString& flag);
