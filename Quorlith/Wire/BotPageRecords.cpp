#include "Quorlith/Wire/BotPageRecords.h"

#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/RecordHash.h"
#include "Quorlith/Wire/ServerText.h"

#include <QJsonArray>
#include <QSet>
#include <QTextBoundaryFinder>

// --- Nested records: strict -------------------------------------------------------------------------

BotPageView::Look BotPageView::Look::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return Look{r.optString(QStringLiteral("shape")), r.optString(QStringLiteral("color")),
                r.optString(QStringLiteral("head"))};
}

BotPageView::Learned BotPageView::Learned::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return Learned{r.string(QStringLiteral("sentence")), r.optString(QStringLiteral("noteId")),
                   r.optString(QStringLiteral("changedAt"))};
}

BotPageView::Work BotPageView::Work::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return Work{r.string(QStringLiteral("id")), r.string(QStringLiteral("title")), r.optString(QStringLiteral("outcome")),
                r.optString(QStringLiteral("outcomeWords")), r.optString(QStringLiteral("at"))};
}

BotPageView::Schedule BotPageView::Schedule::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return Schedule{r.string(QStringLiteral("id")),          r.string(QStringLiteral("words")),
                    r.optString(QStringLiteral("cron")),     r.optString(QStringLiteral("timezone")),
                    r.optString(QStringLiteral("task")),     r.optBool(QStringLiteral("enabled"))};
}

BotPageView::Tool BotPageView::Tool::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return Tool{r.string(QStringLiteral("id")), r.string(QStringLiteral("name")), r.optString(QStringLiteral("since"))};
}

BotPageView::AskLevel BotPageView::AskLevel::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return AskLevel{r.string(QStringLiteral("id")), r.optString(QStringLiteral("words")), r.optString(QStringLiteral("line"))};
}

BotPageView::DailyLimit BotPageView::DailyLimit::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return DailyLimit{r.optInteger(QStringLiteral("max")), r.optInteger(QStringLiteral("today")),
                      r.optString(QStringLiteral("words"))};
}

BotPageView::RunsOn BotPageView::RunsOn::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return RunsOn{r.optString(QStringLiteral("pick")), r.optString(QStringLiteral("engine")),
                  r.optString(QStringLiteral("maker")), r.optString(QStringLiteral("model")),
                  r.optString(QStringLiteral("words"))};
}

BotPageView::Computer BotPageView::Computer::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return Computer{r.optString(QStringLiteral("name"))};
}

BotPageView::Voice BotPageView::Voice::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return Voice{r.optString(QStringLiteral("id")), r.optString(QStringLiteral("name")), r.optNumber(QStringLiteral("speed")),
                 r.optString(QStringLiteral("writingStyle"))};
}

BotPageView::Words BotPageView::Words::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return Words{r.optString(QStringLiteral("purposeEmpty")), r.optString(QStringLiteral("learnedEmpty")),
                 r.optString(QStringLiteral("workEmpty"))};
}

size_t qHash(const BotPageView::Learned& item, size_t seed) noexcept {
    seed = qHash(item.sentence, seed);
    seed = qHashOptional(item.noteId, seed);
    return qHashOptional(item.changedAt, seed);
}

size_t qHash(const BotPageView::Schedule& schedule, size_t seed) noexcept {
    seed = qHashMulti(seed, schedule.id, schedule.words);
    seed = qHashOptional(schedule.cron, seed);
    seed = qHashOptional(schedule.timezone, seed);
    seed = qHashOptional(schedule.task, seed);
    return qHashOptional(schedule.enabled, seed);
}

size_t qHash(const BotPageView::Tool& tool, size_t seed) noexcept {
    seed = qHashMulti(seed, tool.id, tool.name);
    return qHashOptional(tool.since, seed);
}

// --- The page: lenient ------------------------------------------------------------------------------

BotPageView BotPageView::fromJson(const QJsonValue& json) {
    const JsonReader r(json);  // the one failure: not an object
    // A list key that is missing, null or not a list gives an empty list; unreadable elements drop.
    auto elements = [&r]<class T>(const QString& key, T*) {
        return r.looseElements<T>(key).value_or(QList<T>());
    };
    BotPageView page;
    page.id = r.looseString(QStringLiteral("id")).value_or(QString());
    page.name = r.looseString(QStringLiteral("name"));
    if (const auto purpose = r.looseString(QStringLiteral("purpose"))) page.purpose = plainPurpose(*purpose);
    page.look = r.looseRecord<Look>(QStringLiteral("look"));
    page.learned = elements(QStringLiteral("learned"), static_cast<Learned*>(nullptr));
    page.learned.removeIf([](const Learned& item) { return !plainPurpose(item.sentence); });
    page.learnedCount = r.looseInteger(QStringLiteral("learnedCount"));
    page.recentWork = elements(QStringLiteral("recentWork"), static_cast<Work*>(nullptr));
    page.recentWork.removeIf([](const Work& item) { return !plainPurpose(item.title); });
    page.schedules = elements(QStringLiteral("schedules"), static_cast<Schedule*>(nullptr));
    page.schedulesWords = r.looseString(QStringLiteral("schedulesWords"));
    page.tools = elements(QStringLiteral("tools"), static_cast<Tool*>(nullptr));
    page.askLevel = r.looseRecord<AskLevel>(QStringLiteral("askLevel"));
    page.dailyLimit = r.looseRecord<DailyLimit>(QStringLiteral("dailyLimit"));
    page.runsOn = r.looseRecord<RunsOn>(QStringLiteral("runsOn"));
    page.computer = r.looseRecord<Computer>(QStringLiteral("computer"));
    page.voice = r.looseRecord<Voice>(QStringLiteral("voice"));
    page.words = r.looseRecord<Words>(QStringLiteral("words"));
    return page;
}

std::optional<QString> BotPageView::plainPurpose(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QString lower = trimmed.toLower();
    if (lower.startsWith(QStringLiteral("you are ")) || lower.contains(QStringLiteral("your job:"))) return std::nullopt;
    // Words are maximal runs of letters, read by code point so letters outside the basic plane count.
    static const QSet<QString> instructionWords = {QStringLiteral("system"), QStringLiteral("prompt"),
                                                   QStringLiteral("prompts")};
    QString word;
    const auto ends = [&word] { return instructionWords.contains(word); };
    for (const char32_t point : lower.toUcs4()) {
        if (QChar::isLetter(point)) {
            word += QString::fromUcs4(&point, 1);
            continue;
        }
        if (ends()) return std::nullopt;
        word.clear();
    }
    if (ends()) return std::nullopt;
    return trimmed;
}

QString BotPageView::whenText(const QDateTime& moment, const QDateTime& now, const QTimeZone& zone, const QLocale& locale) {
    const QString time = LocaleText::shortTime(moment, locale, zone);
    const QDate day = moment.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today) return QStringLiteral("today ") + time;
    if (day == today.addDays(-1)) return QStringLiteral("yesterday ") + time;
    return LocaleText::monthDay(moment, locale, zone) + QLatin1Char(' ') + time;
}

QString BotPageView::Work::subtitle(const QDateTime& now, const QTimeZone& zone, const QLocale& locale) const {
    QStringList parts;
    if (outcomeWords) parts << *outcomeWords;
    else if (outcome) {
        // The first character as a person sees it: a letter outside the basic plane or one with its
        // accent as a second code point is upper-cased whole.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, *outcome);
        const qsizetype first = graphemes.toNextBoundary();
        parts << (first <= 0 ? *outcome : outcome->left(first).toUpper() + outcome->mid(first));
    }
    if (const auto moment = parseISODate(at)) parts << whenText(*moment, now, zone, locale);
    return parts.join(QStringLiteral(", "));
}

std::optional<QString> BotPageView::Tool::sinceWords(const QTimeZone& zone, const QLocale& locale) const {
    const auto moment = parseISODate(since);
    if (!moment) return std::nullopt;
    return QStringLiteral("Since ") + LocaleText::monthDay(*moment, locale, zone);
}

QString BotPageView::schedulesLine() const {
    if (schedulesWords) return *schedulesWords;
    if (!schedules.isEmpty()) return schedules.first().words;
    return QStringLiteral("I work when asked");
}

QString BotPageView::RunsOn::label() const {
    const QString automatic = QStringLiteral("Auto");
    if (!pick || *pick == QLatin1String("auto")) return automatic;
    if (words) return *words;
    if (model) return *model;
    return automatic;
}

QString BotPageView::runsOnLabel() const {
    return runsOn ? runsOn->label() : QStringLiteral("Auto");
}

// --- Changes ----------------------------------------------------------------------------------------

BotChange BotChange::make(const QString& kind, const QString& key, const QJsonValue& value) {
    QJsonObject fields{{key, value}};
    fields.insert(QStringLiteral("kind"), kind);
    return BotChange{fields};
}

BotChange BotChange::look(const QString& shape, const QString& color) {
    return BotChange{QJsonObject{{QStringLiteral("shape"), shape}, {QStringLiteral("color"), color},
                                 {QStringLiteral("kind"), QStringLiteral("look")}}};
}

BotChange BotChange::purpose(const QString& purpose) {
    return make(QStringLiteral("purpose"), QStringLiteral("purpose"), purpose);
}
BotChange BotChange::askLevel(const QString& level) {
    return make(QStringLiteral("ask_level"), QStringLiteral("level"), level);
}
BotChange BotChange::writingStyle(const QString& style) {
    return make(QStringLiteral("writing_style"), QStringLiteral("style"), style);
}
BotChange BotChange::removeTool(const QString& id) {
    return make(QStringLiteral("tool_remove"), QStringLiteral("id"), id);
}
BotChange BotChange::removeSchedule(const QString& id) {
    return make(QStringLiteral("schedule_remove"), QStringLiteral("id"), id);
}
BotChange BotChange::forgetLearned(const QString& noteId) {
    return make(QStringLiteral("forget_note"), QStringLiteral("noteId"), noteId);
}
BotChange BotChange::dailyLimit(qint64 max) {
    return make(QStringLiteral("daily_limit"), QStringLiteral("max"), max);
}
BotChange BotChange::computer(const std::optional<QString>& name) {
    return make(QStringLiteral("computer"), QStringLiteral("name"), name ? QJsonValue(*name) : QJsonValue(QJsonValue::Null));
}
BotChange BotChange::voice(const std::optional<QString>& voice) {
    return make(QStringLiteral("voice"), QStringLiteral("voice"), voice.value_or(QStringLiteral("text")));
}
BotChange BotChange::scheduleEnabled(const QString& id, bool enabled) {
    return BotChange{QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("enabled"), enabled},
                                 {QStringLiteral("kind"), QStringLiteral("schedule_update")}}};
}

QJsonObject BotChange::patchBody(const QList<BotChange>& changes) {
    if (changes.size() == 1) return QJsonObject{{QStringLiteral("change"), changes.first().fields}};
    return QJsonObject{{QStringLiteral("changes"), Json::encodeList(changes)}};
}

BotPatchAnswer BotPatchAnswer::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    BotPatchAnswer answer;
    answer.words = r.optStrings(QStringLiteral("words"));
    if (r.has(QStringLiteral("page"))) answer.page = BotPageView::fromJson(r.value(QStringLiteral("page")));
    return answer;
}
