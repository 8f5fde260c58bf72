/*
 * Turns the service's JSON for sessions into records and derives from them the words a list shows.
 * The state and source strings are kept as received and interpreted only when a row is asked for
 * its group or label, so an unfamiliar value survives decoding and takes a default there: idle for
 * a state, no label for a source. The second line builds on the group, and the meta line on the
 * source label.
 */
#include "Quorlith/ChatScreen/ClaudeSessionRow.h"

#include "Quorlith/Wire/ServerText.h"

ClaudeSessionRow ClaudeSessionRow::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    ClaudeSessionRow row;
    row.id = r.string(QStringLiteral("id"));
    row.machine = r.string(QStringLiteral("machine"));
    row.title = r.string(QStringLiteral("title"));
    row.userTitle = r.optString(QStringLiteral("userTitle"));
    row.folder = r.optString(QStringLiteral("folder"));
    row.state = r.optString(QStringLiteral("state"));
    row.live = r.optBool(QStringLiteral("live"));
    row.source = r.optString(QStringLiteral("source"));
    row.lastActivityAt = r.optString(QStringLiteral("lastActivityAt"));
    row.lastText = r.optString(QStringLiteral("lastText"));
    row.waitingTool = r.optString(QStringLiteral("waitingTool"));
    return row;
}

ClaudeSessionRow::Group ClaudeSessionRow::group() const {
    if (state == QLatin1String("waiting")) return Group::waiting;
    if (state == QLatin1String("working")) return Group::working;
    return Group::idle;
}

// With state "waiting" and waitingTool "Bash" this gives "Wants to use Bash"; with state "working"
// the same tool is passed over and the last text is used.
std::optional<QString> ClaudeSessionRow::secondLine() const {
    if (group() == Group::waiting && waitingTool) return QStringLiteral("Wants to use ") + *waitingTool;
    if (lastText && !lastText->isEmpty()) return *lastText;
    return std::nullopt;
}

std::optional<QString> ClaudeSessionRow::sourceLabel() const {
    if (!source) return std::nullopt;
    if (*source == QLatin1String("terminal")) return QStringLiteral("Terminal");
    if (*source == QLatin1String("desktop")) return QStringLiteral("Desktop app");
    if (*source == QLatin1String("remote_control")) return QStringLiteral("Remote Control");
    if (*source == QLatin1String("headless")) return QStringLiteral("Headless");
    if (*source == QLatin1String("kov_ops")) return QStringLiteral("quorlith");
    return std::nullopt;
}

// The machine comes first even when it is the only part. Machine "studio" with source "terminal"
// and an empty relative time gives "studio, Terminal", with no trailing comma.
QString ClaudeSessionRow::metaLine(const QDateTime& now) const {
    QStringList parts{machine};
    if (const auto label = sourceLabel()) parts << *label;
    const QString when = relativeDateText(lastActivityAt, now);
    if (!when.isEmpty()) parts << when;
    return parts.join(QStringLiteral(", "));
}

QString ClaudeSessionRow::groupTitle(Group group, qsizetype count) {
    switch (group) {
    case Group::waiting: return QStringLiteral("Waiting on you, ") + QString::number(count);
    case Group::working: return QStringLiteral("Working, ") + QString::number(count);
    case Group::idle: return QStringLiteral("Idle, ") + QString::number(count);
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new group lacks its title.
    return {};
}

ClaudeSessionList ClaudeSessionList::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.elements<SessionMachineRow>(QStringLiteral("machines")), r.elements<ClaudeSessionRow>(QStringLiteral("sessions"))};
}

ClaudeSessionRenamed ClaudeSessionRenamed::fromJson(const QJsonValue& json) {
    return {JsonReader(json).record<ClaudeSessionRow>(QStringLiteral("session"))};
}
