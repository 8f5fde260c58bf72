#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The body and the cleaning rule of every rename: a chat's and an AI command-line session's.
namespace Rename {

// "title" is always written (null asks for the automatic name); "machine" only when present.
struct Body {
    std::optional<QString> title;
    std::optional<QString> machine;
    [[nodiscard]] QJsonObject toJson() const;
};

// The typed name trimmed; nothing when that is empty; else its first 80 characters.
[[nodiscard]] std::optional<QString> cleanTitle(const QString& typed);

inline constexpr qsizetype titleLimit = 80;

}
