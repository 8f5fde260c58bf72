#include "Quorlith/Service/ServerFeatures.h"

#include "Quorlith/Platform/Preferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace {

// Stored times count seconds from 2001-01-01 00:00:00 UTC, as earlier versions wrote them.
constexpr double referenceDateOffset = 978307200.0;

struct Entry {
    ServerFeatures::Feature feature;
    const char* raw;
    const char* path;
};

constexpr Entry table[] = {
    {ServerFeatures::Feature::tasks, "tasks", "/api/world/tasks"},
    {ServerFeatures::Feature::dashboard, "dashboard", "/api/world/dashboard"},
    {ServerFeatures::Feature::spirit, "spirit", "/api/world/spirit"},
    {ServerFeatures::Feature::memory, "memory", "/api/world/memory"},
    {ServerFeatures::Feature::heal, "heal", "/api/world/heal"},
    {ServerFeatures::Feature::savedJobs, "savedJobs", "/api/world/saved-jobs"},
    {ServerFeatures::Feature::tools, "tools", "/api/world/tools"},
    {ServerFeatures::Feature::shares, "shares", "/api/world/shares"},
    {ServerFeatures::Feature::processAudits, "processAudits", "/api/world/process-audits"},
    {ServerFeatures::Feature::suggestions, "suggestions", "/api/world/suggestions"},
    {ServerFeatures::Feature::enrich, "enrich", "/api/world/enrich"},
    {ServerFeatures::Feature::accountName, "accountName", "/api/world/account/name"},
    {ServerFeatures::Feature::computerScreen, "computerScreen", "/api/world/computer/screen"},
    {ServerFeatures::Feature::askStop, "askStop", "/api/world/ask/thread/stop"},
    {ServerFeatures::Feature::onboardingAttach, "onboardingAttach", "/api/world/onboarding/attach"},
    {ServerFeatures::Feature::automations, "automations", "/api/world/saved-jobs"},
};

const Entry& entry(ServerFeatures::Feature feature) { return table[static_cast<int>(feature)]; }

}

ServerFeatures::ServerFeatures(Preferences& preferences, QUrl serviceBase, QObject* parent)
    : QObject(parent),
      preferences_(preferences),
      base_(serviceBase.toString(QUrl::NormalizePathSegments)) {
    while (base_.endsWith(QLatin1Char('/'))) base_.chop(1);  // "https://host/" names "https://host"
    // Records of another service, or of one not named, say nothing about this one; the next save
    // replaces them.
    if (preferences_.string(baseKey) != base_) return;
    const auto stored = preferences_.data(storeKey);
    if (!stored) return;
    const QJsonDocument document = QJsonDocument::fromJson(*stored);
    if (!document.isObject()) return;  // damaged: start empty, replaced at the next save
    QHash<QString, Seen> loaded;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonObject record = it.value().toObject();
        if (!record.value(QLatin1String("on")).isBool() || !record.value(QLatin1String("at")).isDouble()) return;
        const double seconds = record.value(QLatin1String("at")).toDouble();
        loaded.insert(it.key(), Seen{record.value(QLatin1String("on")).toBool(),
                                     QDateTime::fromMSecsSinceEpoch(qint64((seconds + referenceDateOffset) * 1000.0), Qt::UTC)});
    }
    seen_ = std::move(loaded);
}

void ServerFeatures::forget(Preferences& preferences) {
    preferences.remove(storeKey);
    preferences.remove(baseKey);
}

QList<ServerFeatures::Feature> ServerFeatures::allFeatures() {
    QList<Feature> all;
    for (const Entry& e : table) all.append(e.feature);
    return all;
}

QString ServerFeatures::toString(Feature feature) { return QString::fromLatin1(entry(feature).raw); }

std::optional<ServerFeatures::Feature> ServerFeatures::fromString(const QString& raw) {
    for (const Entry& e : table)
        if (raw == QLatin1String(e.raw)) return e.feature;
    return std::nullopt;
}

QString ServerFeatures::path(Feature feature) { return QString::fromLatin1(entry(feature).path); }

bool ServerFeatures::isOffered(Feature feature) const {
    const auto it = seen_.constFind(toString(feature));
    return it != seen_.constEnd() && it->on;
}

bool ServerFeatures::isMissing(Feature feature) const {
    const auto it = seen_.constFind(toString(feature));
    return it != seen_.constEnd() && !it->on;
}

void ServerFeatures::markMissing(const QString& requestPath) { markOwners(requestPath, false); }

void ServerFeatures::markOffered(const QString& requestPath) { markOwners(requestPath, true); }

void ServerFeatures::markOwners(const QString& requestPath, bool offered) {
    const QString route = requestPath.section(QLatin1Char('?'), 0, 0);
    for (const Entry& e : table) {
        const QString path = QString::fromLatin1(e.path);
        if (route != path && !route.startsWith(path + QLatin1Char('/'))) continue;
        // A success is seen on every read; store it only when it changes what is known.
        if (offered && isOffered(e.feature)) continue;
        record(e.feature, offered);
    }
}

void ServerFeatures::record(Feature feature, bool offered) {
    seen_.insert(toString(feature), Seen{offered, QDateTime::currentDateTimeUtc()});
    save();
    Q_EMIT changed();
}

void ServerFeatures::save() {
    QJsonObject object;
    for (auto it = seen_.begin(); it != seen_.end(); ++it) {
        const double seconds = double(it->at.toMSecsSinceEpoch()) / 1000.0 - referenceDateOffset;
        object.insert(it.key(), QJsonObject{{QStringLiteral("on"), it->on}, {QStringLiteral("at"), seconds}});
    }
    preferences_.setData(storeKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
    preferences_.setString(baseKey, base_);
}

#include "moc_ServerFeatures.cpp"
