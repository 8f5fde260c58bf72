/*
 * Builds the JSON of whole cards from nested helpers and reads it back as a decoded surface.
 * Components form one flat array and refer to each other by id, so a parent's list of children has
 * to match the ids given to part(). Bindings, actions and checks are values placed in a
 * component's properties, and surface() wraps the finished array together with a data model. The
 * wrapper and the decoder use the same catalog id, and they must go on agreeing.
 */
#pragma once

#include "Quorlith/Wire/A2UISurface.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Cards as the service writes them, built from small parts.
namespace CardFixtures {

// The catalog the fixtures' cards name, as a service at this origin would; the test worlds' chat stores
// read cards against it.
inline const QString catalog = A2UISurface::chatCatalogID(QStringLiteral("https://service.example"));

// A card read as the client reads a card of that service.
inline A2UISurface decoded(const QJsonValue& json) { return A2UISurface::decode(json, catalog); }

// Takes props by value and adds to the copy. The id and kind go in last, so they replace entries
// of the same name in props.
inline QJsonObject part(const QString& id, const QString& kind, QJsonObject props = {}) {
    props.insert(QStringLiteral("id"), id);
    props.insert(QStringLiteral("component"), kind);
    return props;
}

// Makes a reference into the data model: bind("/when") gives {"@path": "/when"}, while the bare
// text "/when" would be a plain value.
inline QJsonObject bind(const QString& path) { return {{QStringLiteral("@path"), path}}; }

inline QJsonArray ids(const QStringList& list) { return QJsonArray::fromStringList(list); }

// The context key is written even when the context is empty.
inline QJsonObject action(const QString& name, const QJsonObject& context = {}) {
    return {{QStringLiteral("event"), QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("context"), context}}}};
}

// The message is the same for each check, so a test cannot tell two checks apart by it.
inline QJsonObject check(const QString& call, const QJsonObject& args) {
    return {{QStringLiteral("condition"), QJsonObject{{QStringLiteral("call"), call}, {QStringLiteral("args"), args}}},
            {QStringLiteral("message"), QStringLiteral("Fill this in.")}};
}

// The whole wire object of one card.
inline QJsonObject surface(const QJsonArray& components, const QJsonObject& dataModel = {},
                           const QString& state = QStringLiteral("open"), const QString& card = QStringLiteral("test"),
                           const QString& surfaceId = QStringLiteral("s1")) {
    // The state sits beside createSurface, not inside it; the card's name goes into the metadata.
    return {{QStringLiteral("version"), QStringLiteral("1.0")},
            {QStringLiteral("state"), state},
            {QStringLiteral("createSurface"),
             QJsonObject{{QStringLiteral("surfaceId"), surfaceId},
                         {QStringLiteral("catalogId"), catalog},
                         {QStringLiteral("metadata"), QJsonObject{{QStringLiteral("card"), card}}},
                         {QStringLiteral("dataModel"), dataModel},
                         {QStringLiteral("components"), components}}}};
}

// Malformed text gives a null document and so an empty object, with no error raised here.
inline QJsonObject parse(const char* json) { return QJsonDocument::fromJson(json).object(); }

// A card: a heading, a choice of three days (with an action), a date input and a primary button
// that needs the date.
inline QJsonObject meetingCard(const QString& state = QStringLiteral("open")) {
    // The data model starts empty, so neither /day nor /when has a value yet. The button's check
    // reads /day and its action sends /when. Wednesday has a label but no value, unlike the other
    // two days.
    return surface(
        {part(QStringLiteral("root"), QStringLiteral("Column"),
              {{QStringLiteral("children"), ids({QStringLiteral("title"), QStringLiteral("days"), QStringLiteral("when"),
                                                 QStringLiteral("book")})}}),
         part(QStringLiteral("title"), QStringLiteral("Text"),
              {{QStringLiteral("text"), QStringLiteral("Pick a time")}, {QStringLiteral("variant"), QStringLiteral("heading")}}),
         part(QStringLiteral("days"), QStringLiteral("ChoicePicker"),
              {{QStringLiteral("children"), ids({QStringLiteral("mon"), QStringLiteral("tue"), QStringLiteral("wed")})},
               {QStringLiteral("value"), bind(QStringLiteral("/day"))}}),
         part(QStringLiteral("mon"), QStringLiteral("Option"), {{QStringLiteral("value"), QStringLiteral("mon")}, {QStringLiteral("label"), QStringLiteral("Monday")}}),
         part(QStringLiteral("tue"), QStringLiteral("Option"),
              {{QStringLiteral("value"), QStringLiteral("tue")}, {QStringLiteral("label"), QStringLiteral("Tuesday")},
               {QStringLiteral("detail"), QStringLiteral("Morning is free")}}),
         part(QStringLiteral("wed"), QStringLiteral("Option"), {{QStringLiteral("label"), QStringLiteral("Wednesday")}}),
         part(QStringLiteral("when"), QStringLiteral("DateTimeInput"), {{QStringLiteral("value"), bind(QStringLiteral("/when"))}}),
         part(QStringLiteral("book"), QStringLiteral("Button"),
              {{QStringLiteral("child"), QStringLiteral("book-label")},
               {QStringLiteral("variant"), QStringLiteral("primary")},
               {QStringLiteral("action"), action(QStringLiteral("datetime.set"), {{QStringLiteral("value"), bind(QStringLiteral("/when"))}})},
               {QStringLiteral("checks"), QJsonArray{check(QStringLiteral("required"), {{QStringLiteral("value"), bind(QStringLiteral("/day"))}})}}}),
         part(QStringLiteral("book-label"), QStringLiteral("Text"), {{QStringLiteral("text"), QStringLiteral("Book it")}})},
        {}, state, QStringLiteral("meeting"));
}

}
