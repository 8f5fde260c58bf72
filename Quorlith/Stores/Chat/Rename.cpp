/*
 * Writes the body of a rename and cleans the typed name; a name of spaces only becomes nothing,
 * which the body sends as null.
 */
#include "Quorlith/Stores/Chat/Rename.h"

#include "Quorlith/Wire/ServerText.h"

namespace Rename {

QJsonObject Body::toJson() const {
    QJsonObject json{{QStringLiteral("title"), title ? QJsonValue(*title) : QJsonValue(QJsonValue::Null)}};
    if (machine) json.insert(QStringLiteral("machine"), *machine);
    return json;
}

std::optional<QString> cleanTitle(const QString& typed) {
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return graphemePrefix(trimmed, titleLimit);
}

}
