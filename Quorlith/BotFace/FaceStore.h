#pragma once

// The face code of each bot (bot key -> "f1" code), read once from the preferences. The application
// reads these codes but never writes the preference.

#include <QHash>
#include <QObject>
#include <QString>

class Preferences;

class FaceStore final : public QObject {
    Q_OBJECT
public:
    // Reads the codes from `preferences` (the application's suite).
    explicit FaceStore(const Preferences& preferences, QObject* parent = nullptr);

    [[nodiscard]] const QHash<QString, QString>& codes() const { return codes_; }
    // Replaces the codes; notifies only when they differ.
    void setCodes(const QHash<QString, QString>& codes);

    // The codes stored under "quorlith.faces.v1": empty when there are none, or when any value is
    // not a text.
    [[nodiscard]] static QHash<QString, QString> readCodes(const Preferences& preferences);

    static const QString preferenceKey;

Q_SIGNALS:
    void changed();

private:
    QHash<QString, QString> codes_;
};
