#pragma once

#include "Quorlith/Wire/BusinessProfileRecords.h"

#include <QMetaType>
#include <QString>
#include <optional>

class AppModel;
class BusinessStore;
class Router;
class UiKit;

// What the business page and its parts are made with: the kit (the bot's face, the live card), the app
// model (the main bot), the shared navigation state (handing a draft to the chat) and the account's one
// business store.
struct BusinessNeeds {
    UiKit& kit;
    AppModel& model;
    Router& router;
    BusinessStore& store;
};

// What the business page's pane shows beside the list in the wide layout, and what the narrow layout
// pushes: a field's page (by key), the learn page or the review page.
struct BusinessPane {
    enum class Kind { field, learn, review };
    Kind kind = Kind::learn;
    QString key;  // the field's key, for `field`

    [[nodiscard]] static BusinessPane field(QString key) { return {Kind::field, std::move(key)}; }
    [[nodiscard]] static BusinessPane learn() { return {Kind::learn, {}}; }
    [[nodiscard]] static BusinessPane review() { return {Kind::review, {}}; }
    friend bool operator==(const BusinessPane&, const BusinessPane&) = default;
};
Q_DECLARE_METATYPE(BusinessPane)

// The face key of the main bot on the business screens: its role key (or "ops" when the main bot is not
// in the list) and the screen's suffix (".business", ".learn").
[[nodiscard]] QString businessFaceKey(const AppModel& model, const QString& suffix);
