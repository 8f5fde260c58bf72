#include "Quorlith/Stores/Computers/LiveScreenRecords.h"

#include "Quorlith/Wire/Json.h"

ComputerScreenRow ComputerScreenRow::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    ComputerScreenRow row;
    row.machine = r.string(QStringLiteral("machine"));
    row.live = r.boolean(QStringLiteral("live"));
    row.at = r.string(QStringLiteral("at"));
    row.width = r.optNumber(QStringLiteral("width"));
    row.height = r.optNumber(QStringLiteral("height"));
    row.control = r.string(QStringLiteral("control"));
    row.controlBy = r.optString(QStringLiteral("controlBy"));
    row.frame = r.optString(QStringLiteral("frame"));
    return row;
}

QJsonObject ComputerScreenRow::toJson() const {
    QJsonObject object{{QStringLiteral("machine"), machine},
                       {QStringLiteral("live"), live},
                       {QStringLiteral("at"), at},
                       {QStringLiteral("control"), control}};
    if (width) object.insert(QStringLiteral("width"), *width);
    if (height) object.insert(QStringLiteral("height"), *height);
    if (controlBy) object.insert(QStringLiteral("controlBy"), *controlBy);
    if (frame) object.insert(QStringLiteral("frame"), *frame);
    return object;
}

ComputerScreens ComputerScreens::fromJson(const QJsonValue& json) {
    return {JsonReader(json).list<ComputerScreenRow>(QStringLiteral("screens"))};
}

QJsonObject LiveInput::toJson() const {
    QJsonObject object{{QStringLiteral("machine"), machine}, {QStringLiteral("kind"), kind}};
    if (x) object.insert(QStringLiteral("x"), *x);
    if (y) object.insert(QStringLiteral("y"), *y);
    if (text) object.insert(QStringLiteral("text"), *text);
    if (key) object.insert(QStringLiteral("key"), *key);
    return object;
}

LiveInput LiveInput::click(double x, double y) {
    LiveInput input;
    input.kind = QStringLiteral("click");
    input.x = x;
    input.y = y;
    return input;
}

LiveInput LiveInput::typed(QString text) {
    LiveInput input;
    input.kind = QStringLiteral("type");
    input.text = std::move(text);
    return input;
}

LiveInput LiveInput::keyPress(QString key) {
    LiveInput input;
    input.kind = QStringLiteral("key");
    input.key = std::move(key);
    return input;
}
