/*
 * Reads an answer's context record from JSON and turns it into lines for display. `fromJson` walks
 * the nested objects with small helpers that keep a missing value apart from an empty one; the
 * other methods pick the best name available for each item and word the result. Nothing is stored
 * outside the record.
 */
#include "Quorlith/Stores/Chat/KnewRecord.h"

#include "Quorlith/Wire/Json.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// A key that is absent reads as undefined, and it is treated just like an explicit null.
bool present(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }

// An empty string is still a value here; only a missing or null key gives none.
std::optional<QString> text(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return present(v) ? std::optional<QString>(Json::toString(v)) : std::nullopt;
}

std::optional<qint64> integer(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return present(v) ? std::optional<qint64>(Json::toInteger(v)) : std::nullopt;
}

// An empty array gives an empty list, while a missing key gives none. `element` builds one item
// from each array member, which is read as an object first.
template <class T, class F>
std::optional<QList<T>> list(const QJsonObject& o, const char* key, F element) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!present(v)) return std::nullopt;
    QList<T> items;
    for (const QJsonValue& e : Json::toArray(v)) items.append(element(Json::toObject(e)));
    return items;
}

}

KnewRecord KnewRecord::fromJson(const QJsonValue& json) {
    const QJsonObject o = Json::toObject(json);
    KnewRecord r;
    r.message = text(o, "message");
    r.note = text(o, "note");
    r.question = text(o, "question");
    r.at = text(o, "at");
    if (const QJsonValue cv = o.value(QLatin1String("context")); present(cv)) {
        const QJsonObject c = Json::toObject(cv);
        Context context;
        context.mode = text(c, "mode");
        context.botId = text(c, "botId");
        context.layers = list<Layer>(c, "layers", [](const QJsonObject& l) {
            return Layer{text(l, "id"), text(l, "name"), text(l, "label"), integer(l, "chars"), integer(l, "tokens")};
        });
        if (const QJsonValue nv = c.value(QLatin1String("notes")); present(nv)) {
            const QJsonObject n = Json::toObject(nv);
            Notes notes;
            notes.retrieved = list<Note>(n, "retrieved", [](const QJsonObject& x) {
                const QJsonValue score = x.value(QLatin1String("score"));
                // The score is tested for presence, not for its value, so a score of 0 is kept.
                return Note{text(x, "slug"), text(x, "name"), present(score) ? std::optional<double>(Json::toNumber(score)) : std::nullopt};
            });
            notes.dropped = list<Left>(n, "dropped", [](const QJsonObject& x) {
                return Left{text(x, "name"), text(x, "slug"), text(x, "reason")};
            });
            // Set whenever the `notes` key holds a value, even if both lists inside are missing.
            // Readers therefore check each level on its own.
            context.notes = notes;
        }
        r.context = context;
    }
    return r;
}

// Case and outer spaces are ignored. "You are" and "system:" count only at the start, while "your
// job:" counts anywhere; a leading `<` is taken for markup.
bool KnewRecord::looksLikePromptText(const QString& text) {
    const QString t = text.trimmed().toLower();
    return t.startsWith(QLatin1String("you are")) || t.contains(QLatin1String("your job:"))
        || t.startsWith(QLatin1String("system:")) || t.startsWith(u'<') || t.contains(QLatin1String("you are the owner"));
}

std::optional<QString> KnewRecord::shownQuestion() const {
    // A missing question becomes an empty one, so both end in the same test.
    const QString t = question.value_or(QString()).trimmed();
    if (t.isEmpty() || looksLikePromptText(t)) return std::nullopt;
    return t;
}

QStringList KnewRecord::pageNames() const {
    QStringList out;
    if (!context || !context->layers) return out;
    for (const Layer& l : *context->layers) {
        // The label wins over the name and the name over the id. A layer with none of them is left
        // out, so there can be fewer names than layers.
        if (l.label) out << *l.label;
        else if (l.name) out << *l.name;
        else if (l.id) out << *l.id;
    }
    return out;
}

QStringList KnewRecord::matchedNames() const {
    QStringList out;
    if (!context || !context->notes || !context->notes->retrieved) return out;
    for (const Note& n : *context->notes->retrieved) {
        // The slug stands in for a missing name, and a note with neither is skipped.
        if (n.name) out << *n.name;
        else if (n.slug) out << *n.slug;
    }
    return out;
}

QStringList KnewRecord::leftOutLines() const {
    QStringList out;
    if (!context || !context->notes || !context->notes->dropped) return out;
    for (const Left& l : *context->notes->dropped) {
        // A dropped note always gets a line, even with no name or slug. Name "Prices" and reason
        // "too long" give "Prices, too long".
        QString line = l.name ? *l.name : l.slug ? *l.slug : QStringLiteral("A note");
        if (l.reason) line += QStringLiteral(", ") + *l.reason;
        out << line;
    }
    return out;
}

// One page and no matches give "<bot> read 1 standing page, and no notes matched the question."
QString KnewRecord::summarySentence(const QString& botName, qsizetype pages, qsizetype matched) {
    const QString pagesPhrase = pages == 1 ? QStringLiteral("1 standing page") : QString::number(pages) + QStringLiteral(" standing pages");
    const QString notesPhrase = matched == 0 ? QStringLiteral("no notes matched the question")
        : matched == 1 ? QStringLiteral("1 note matched the question")
                       : QString::number(matched) + QStringLiteral(" notes matched the question");
    return botName + QStringLiteral(" read ") + pagesPhrase + QStringLiteral(", and ") + notesPhrase + u'.';
}
