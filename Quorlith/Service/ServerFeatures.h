#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

class Preferences;

// What the connected service is known to offer or to lack among its optional parts, kept across
// launches under "quorlith.server-features.v1" together with the service base it was learnt from: a
// different service starts unknown. The request routine feeds it: a route the server lacks marks its
// features missing; a decoded answer from a feature's path marks it offered. Every end of a session
// forgets it (`forget`), so the next account learns its own.
class ServerFeatures final : public QObject {
    Q_OBJECT
public:
    enum class Feature {
        tasks, dashboard, spirit, memory, heal, savedJobs, tools, shares, processAudits, suggestions,
        enrich, accountName, computerScreen, askStop, onboardingAttach, automations
    };
    struct Seen {
        bool on = false;
        QDateTime at;
    };

    ServerFeatures(Preferences& preferences, QUrl serviceBase, QObject* parent = nullptr);

    // Removes what is kept of any service.
    static void forget(Preferences& preferences);

    static inline const QString storeKey = QStringLiteral("quorlith.server-features.v1");
    static inline const QString baseKey = QStringLiteral("quorlith.server-features.base.v1");

    [[nodiscard]] static QList<Feature> allFeatures();
    [[nodiscard]] static QString toString(Feature feature);
    [[nodiscard]] static std::optional<Feature> fromString(const QString& raw);
    [[nodiscard]] static QString path(Feature feature);

    [[nodiscard]] QHash<QString, Seen> seen() const { return seen_; }
    // Offered: recorded with `on` true.
    [[nodiscard]] bool isOffered(Feature feature) const;
    // Missing: recorded with `on` false. Gated controls show unless the feature is missing.
    [[nodiscard]] bool isMissing(Feature feature) const;

    // Records every feature that owns the request path (query ignored) as missing.
    void markMissing(const QString& requestPath);
    // Records every feature that owns the request path as offered, when it is not already.
    void markOffered(const QString& requestPath);
    // Stores a record with the current time and saves the whole map.
    void record(Feature feature, bool offered);

Q_SIGNALS:
    void changed();

private:
    void markOwners(const QString& requestPath, bool offered);
    void save();

    Preferences& preferences_;
    QString base_;
    QHash<QString, Seen> seen_;
};
