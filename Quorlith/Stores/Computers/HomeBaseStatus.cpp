/*
 * Reads the service's home base answer into plain values and derives from them what a screen
 * shows. Absent members stay empty, and the derived methods choose fallbacks for them. `title`
 * builds on `baseName`, which prefers the base's own name to the machine its health reports.
 */
#include "Quorlith/Stores/Computers/HomeBaseStatus.h"

// The values are filled in by position, so their order must match the struct's members. Two
// swapped strings would still compile; the same holds for the other readers here.
HomeBaseStatus::Health HomeBaseStatus::Health::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("machine")), r.optString(QStringLiteral("runnerVersion")),
            r.optString(QStringLiteral("claudeLogin")), r.optInteger(QStringLiteral("concurrency")),
            r.optInteger(QStringLiteral("running"))};
}

HomeBaseStatus::Queue HomeBaseStatus::Queue::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optInteger(QStringLiteral("waiting")), r.optInteger(QStringLiteral("running"))};
}

HomeBaseStatus::Run HomeBaseStatus::Run::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // The id is the one required member, so a run without it fails to read.
    return {r.string(QStringLiteral("id")),          r.optString(QStringLiteral("kindWords")),
            r.optString(QStringLiteral("title")),    r.optString(QStringLiteral("state")),
            r.optNumber(QStringLiteral("durationMs")), r.optString(QStringLiteral("error")),
            r.optString(QStringLiteral("createdAt")), r.optString(QStringLiteral("finishedAt"))};
}

QString HomeBaseStatus::Run::shownTitle() const {
    // An empty title counts as absent: "" with the kind "Report" shows "Report".
    if (title && !title->isEmpty()) return *title;
    if (kindWords) return *kindWords;
    return QStringLiteral("A job");
}

HomeBaseStatus HomeBaseStatus::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("state")),
            r.optString(QStringLiteral("name")),
            r.optString(QStringLiteral("runner")),
            r.optString(QStringLiteral("lastSeenAt")),
            r.optBool(QStringLiteral("online")),
            r.optRecord<Health>(QStringLiteral("health")),
            r.optRecord<Queue>(QStringLiteral("queue")),
            r.optElements<Run>(QStringLiteral("runs")),
            r.optElements<AIEngine>(QStringLiteral("engines"))};
}

std::optional<QString> HomeBaseStatus::baseName() const {
    if (name) return name;
    if (health && health->machine) return health->machine;
    return std::nullopt;
}

QString HomeBaseStatus::title() const { return baseName().value_or(QStringLiteral("Computer")); }

bool HomeBaseStatus::signInFine() const {
    // An unknown online state is treated like offline, so a stored "ok" doesn't count until the
    // base is known to answer.
    if (online != true) return false;
    if (health && health->claudeLogin == QStringLiteral("ok")) return true;
    static const QStringList ready{QStringLiteral("connected"), QStringLiteral("signed_in"), QStringLiteral("ok"),
                                   QStringLiteral("ready")};
    // Reached when the health doesn't say "ok". An engine "claude-code" in state "ready" is
    // enough, while one without a state is passed over. Both comparisons are case-sensitive.
    for (const AIEngine& engine : engines.value_or(QList<AIEngine>{}))
        if (engine.id.startsWith(QLatin1String("claude")) && engine.state && ready.contains(*engine.state)) return true;
    return false;
}

QString HomeBaseStatus::claudeLoginText(const QString& login) {
    if (login == QLatin1String("ok")) return QStringLiteral("Signed in");
    // Works on a copy because replace changes the string in place. "signed_out" becomes "Signed
    // Out"; a doubled "_" gives an empty word, which the loop leaves alone.
    QStringList words = QString(login).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString& word : words)
        if (!word.isEmpty()) word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}
