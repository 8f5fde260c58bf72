/*
 * Reads the service's voices answer into VoicesView and hashes single voices.
 * VoicesView::fromJson() goes through the loose readers, which use the nested records' own
 * fromJson(), so the leniency lies in the outer call and not in the records.
 */
#include "Quorlith/Bots/rows/VoicesView.h"

#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/RecordHash.h"

#include <QJsonArray>
#include <QJsonObject>

VoicesView::Voice VoicesView::Voice::fromJson(const QJsonValue& json) {
    const JsonReader read(json);
    Voice voice;
    // A voice needs its id and name; the fields read with the opt calls may stay empty.
    voice.id = read.string(QStringLiteral("id"));
    voice.name = read.string(QStringLiteral("name"));
    voice.description = read.optString(QStringLiteral("description"));
    voice.isDefault = read.optBool(QStringLiteral("isDefault"));
    voice.character = read.optString(QStringLiteral("character"));
    voice.sampleUrl = read.optString(QStringLiteral("sampleUrl"));
    return voice;
}

VoicesView::TextOnly VoicesView::TextOnly::fromJson(const QJsonValue& json) {
    const JsonReader read(json);
    return TextOnly{read.optString(QStringLiteral("name")), read.optString(QStringLiteral("character"))};
}

VoicesView::Sample VoicesView::Sample::fromJson(const QJsonValue& json) {
    return Sample{JsonReader(json).optString(QStringLiteral("line"))};
}

// Tolerant throughout: a voice that fails drops alone, and a part that fails is absent.
VoicesView VoicesView::fromJson(const QJsonValue& json) {
    const JsonReader read(json);
    VoicesView view;
    // A missing list and an empty one both end as no voices, so callers can't tell them apart.
    view.voices = read.looseElements<Voice>(QStringLiteral("voices")).value_or(QList<Voice>());
    // Taken as read and not matched against voices, so it may name a voice that isn't in the list.
    view.defaultId = read.looseString(QStringLiteral("defaultId"));
    view.textOnly = read.looseRecord<TextOnly>(QStringLiteral("textOnly"));
    view.sample = read.looseRecord<Sample>(QStringLiteral("sample"));
    return view;
}

size_t qHash(const VoicesView::Voice& voice, size_t seed) noexcept {
    // Each result seeds the next, so every field counts. The defaulted operator== picks up a new
    // field of Voice by itself, but this function doesn't: until it is added here, voices that
    // differ only in that field share a hash.
    seed = qHashMulti(seed, voice.id, voice.name);
    seed = qHashOptional(voice.description, qHashOptional(voice.isDefault, seed));
    return qHashOptional(voice.character, qHashOptional(voice.sampleUrl, seed));
}
