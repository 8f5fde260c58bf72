#include "Quorlith/Bots/rows/VoicesView.h"

#include "Quorlith/Wire/Json.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
// An optional key: absent or null is none; present, it must have its type (else the record fails).
std::optional<QString> optionalString(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return Json::toString(value);
}

template <class T>
std::optional<T> lenient(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    try {
        return T::fromJson(value);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}
}  // namespace

VoicesView::Voice VoicesView::Voice::fromJson(const QJsonValue& json) {
    const QJsonObject object = Json::toObject(json);
    Voice voice;
    voice.id = Json::toString(object.value(QStringLiteral("id")));
    voice.name = Json::toString(object.value(QStringLiteral("name")));
    voice.description = optionalString(object, "description");
    const QJsonValue isDefault = object.value(QStringLiteral("isDefault"));
    if (!isDefault.isUndefined() && !isDefault.isNull()) voice.isDefault = Json::toBool(isDefault);
    voice.character = optionalString(object, "character");
    voice.sampleUrl = optionalString(object, "sampleUrl");
    return voice;
}

VoicesView::TextOnly VoicesView::TextOnly::fromJson(const QJsonValue& json) {
    const QJsonObject object = Json::toObject(json);
    return TextOnly{optionalString(object, "name"), optionalString(object, "character")};
}

VoicesView::Sample VoicesView::Sample::fromJson(const QJsonValue& json) {
    return Sample{optionalString(Json::toObject(json), "line")};
}

VoicesView VoicesView::fromJson(const QJsonValue& json) {
    const QJsonObject object = Json::toObject(json);
    VoicesView view;
    const QJsonValue voices = object.value(QStringLiteral("voices"));
    if (voices.isArray())
        for (const QJsonValue& element : voices.toArray())
            if (auto voice = lenient<Voice>(element)) view.voices.append(*voice);
    const QJsonValue defaultId = object.value(QStringLiteral("defaultId"));
    if (defaultId.isString()) view.defaultId = defaultId.toString();
    view.textOnly = lenient<TextOnly>(object.value(QStringLiteral("textOnly")));
    view.sample = lenient<Sample>(object.value(QStringLiteral("sample")));
    return view;
}
