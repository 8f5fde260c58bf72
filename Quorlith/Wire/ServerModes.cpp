#include "Quorlith/Wire/ServerModes.h"

ServerModes::Mode ServerModes::Mode::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    Mode mode;
    mode.id = r.string(QStringLiteral("id"));
    mode.send = r.optString(QStringLiteral("send"));
    mode.label = r.optString(QStringLiteral("label"));
    mode.chip = r.optString(QStringLiteral("chip"));
    mode.sentence = r.optString(QStringLiteral("sentence"));
    mode.warning = r.optString(QStringLiteral("warning"));
    mode.allowed = r.optBool(QStringLiteral("allowed"));
    mode.lockedWhy = r.optString(QStringLiteral("lockedWhy"));
    return mode;
}

ServerModes::FullOps ServerModes::FullOps::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optBool(QStringLiteral("allowed")), r.optBool(QStringLiteral("needsFaceId")),
            r.optBool(QStringLiteral("lockedByPolicy"))};
}

ServerModes ServerModes::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    ServerModes modes;
    modes.on = r.optBool(QStringLiteral("on"));
    modes.header = r.optString(QStringLiteral("header"));
    modes.defaultMode = r.optString(QStringLiteral("default"));
    modes.modes = r.optList<Mode>(QStringLiteral("modes"));
    modes.fullOps = r.optRecord<FullOps>(QStringLiteral("fullOps"));
    modes.pinsLine = r.optString(QStringLiteral("pinsLine"));
    modes.pins = r.optStrings(QStringLiteral("pins"));
    return modes;
}
