/*
 * Turns the brain answer into one flat summary. Private records mirror the parts "totals",
 * "counts" and "rules"; MindBrain::fromJson reads each part on its own, so a bad one costs only
 * its own values, and then fills each field from the first part that has it.
 */
#include "Quorlith/Wire/MindBrain.h"

namespace {

struct Totals {
    std::optional<qint64> notes;
    std::optional<qint64> total;
    std::optional<QString> newestAt;
    std::optional<qint64> skills;
    static Totals fromJson(const QJsonValue& value) {
        const JsonReader r(value);
        return Totals{r.optInteger(QStringLiteral("notes")), r.optInteger(QStringLiteral("total")),
                      r.optString(QStringLiteral("newestAt")), r.optInteger(QStringLiteral("skills"))};
    }
};

struct Rules {
    std::optional<QString> body;
    std::optional<QString> updatedAt;
    static Rules fromJson(const QJsonValue& value) {
        const JsonReader r(value);
        return Rules{r.optString(QStringLiteral("body")), r.optString(QStringLiteral("updatedAt"))};
    }
};

// "counts": an object whose every member is an integer; one member of another type spoils it all.
struct Counts {
    std::optional<qint64> facts;
    std::optional<qint64> total;
    static Counts fromJson(const QJsonValue& value) {
        const JsonReader r(value);
        Counts counts;
        for (auto it = r.object().begin(); it != r.object().end(); ++it) {
            // Converted before the key is looked at, so members that are not kept are still
            // checked for being integers.
            const qint64 number = Json::toInteger(it.value());
            if (it.key() == QLatin1String("facts")) counts.facts = number;
            else if (it.key() == QLatin1String("total")) counts.total = number;
        }
        return counts;
    }
};

}  // namespace

MindBrain::Freshness MindBrain::Freshness::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    return Freshness{r.optString(QStringLiteral("asOf")), r.optString(QStringLiteral("revision")),
                     r.optInteger(QStringLiteral("needsLook"))};
}

MindBrain MindBrain::fromJson(const QJsonValue& value) {
    const JsonReader r(value);
    MindBrain brain;
    const std::optional<Totals> totals = r.looseRecord<Totals>(QStringLiteral("totals"));
    // With only "skills" or "newestAt" in it, "totals" leaves the count to "counts" but still
    // serves the fields below.
    if (totals && (totals->notes || totals->total)) {
        brain.factCount = totals->notes ? totals->notes : totals->total;
    } else if (const std::optional<Counts> counts = r.looseRecord<Counts>(QStringLiteral("counts"))) {
        // Presence decides, not size: facts 0 with total 12 gives 0.
        const std::optional<qint64> v = counts->facts ? counts->facts : counts->total;
        if (v) {
            brain.factCount = v;
            // 3000 is marked as a lower bound, 2999 and 0 are not.
            brain.capped = *v > 0 && *v % 1000 == 0;
        }
    }
    const std::optional<Rules> rules = r.looseRecord<Rules>(QStringLiteral("rules"));
    if (rules) brain.rules = rules->body;
    brain.freshness = r.looseRecord<Freshness>(QStringLiteral("freshness"));
    // Each step needs the time itself: a freshness without "asOf" passes on to the totals. Rules
    // come last and may leave the field empty.
    if (brain.freshness && brain.freshness->asOf) brain.newestAt = brain.freshness->asOf;
    else if (totals && totals->newestAt) brain.newestAt = totals->newestAt;
    else if (rules) brain.newestAt = rules->updatedAt;
    if (totals) brain.skillCount = totals->skills;
    return brain;
}
