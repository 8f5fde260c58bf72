#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// One machine's screen as the service reports it: who drives it and its latest picture (standard
// base64 JPEG in `frame`). `at` identifies the picture: a new picture has a new `at`.
struct ComputerScreenRow {
    QString machine;
    bool live = false;
    QString at;
    std::optional<double> width;
    std::optional<double> height;
    QString control;  // "owner" while the signed-in user drives
    std::optional<QString> controlBy;
    std::optional<QString> frame;

    static ComputerScreenRow fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] bool ownerDrives() const { return control == QLatin1String("owner"); }
    friend bool operator==(const ComputerScreenRow&, const ComputerScreenRow&) = default;
};

// The list answer: every machine of the workspace that shows its screen, in the service's order.
struct ComputerScreens {
    QList<ComputerScreenRow> screens;

    static ComputerScreens fromJson(const QJsonValue& json);
};

// One input for the computer: a click at fractions of the picture, typed text, or a key. Absent
// members are left out of the body.
struct LiveInput {
    QString machine;
    QString kind;  // "click", "type" or "key"
    std::optional<double> x;
    std::optional<double> y;
    std::optional<QString> text;
    std::optional<QString> key;  // "Return" or "Backspace"

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static LiveInput click(double x, double y);
    [[nodiscard]] static LiveInput typed(QString text);
    [[nodiscard]] static LiveInput keyPress(QString key);
};
