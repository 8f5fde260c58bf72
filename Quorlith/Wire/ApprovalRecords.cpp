/*
 * Moves approval records between JSON and typed values, and answers the few questions that depend
 * on several of their fields. Reading goes from the outer approval down into its decision, card
 * and design, each nested record having its own fromJson, and writing takes the same way back
 * under the same keys. The design is read with the lenient readers and the two helpers below, the
 * other records with the plain and optional ones. A challenge is read on its own, and the body of
 * a decision is only written here. The hashes at the end follow the nesting too, each field's
 * result seeding the next.
 */
#include "Quorlith/Wire/ApprovalRecords.h"
#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/RecordHash.h"

#include "Quorlith/Wire/ServerText.h"

#include <QLocale>
#include <QSet>
#include <cmath>

namespace {

// The design's own texts: anything but a non-empty text is absent.
std::optional<QString> designText(const JsonReader& r, const QString& key) {
    // Empty and missing texts become the same thing here, so code that uses a design needs to test
    // only whether the text is present.
    std::optional<QString> text = r.looseString(key);
    if (text && text->isEmpty()) return std::nullopt;
    return text;
}

// Any JSON number, cut toward zero; a number beyond 64 bits is absent rather than a wrapped value.
std::optional<qint64> wholeSeconds(const JsonReader& r, const QString& key) {
    const std::optional<double> number = r.looseNumber(key);
    if (!number) return std::nullopt;
    const double whole = std::trunc(*number);
    // The range is checked before the cast because converting a double outside it is undefined.
    // The lower bound, minus two to the 63rd, fits into 64 bits; the upper one does not, hence the
    // strict comparison. The test is written as a negation so that a NaN fails it as well. 30.9
    // becomes 30 and -1.5 becomes -1.
    if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)) return std::nullopt;
    return static_cast<qint64>(whole);
}

}

// The braces fill the record by position, so the calls must stand in the order of its fields. Two
// texts in the wrong order would still compile and end up swapped. The same holds for the other
// records returned this way.
ApprovalDecisionOption ApprovalDecisionOption::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("label")), r.optString(QStringLiteral("detail"))};
}

// The keys must be spelled as in fromJson, or a written record would not read back as the same
// one. This goes for each pair of methods below.
QJsonObject ApprovalDecisionOption::toJson() const {
    return JsonWriter().set(QStringLiteral("id"), id).set(QStringLiteral("label"), label)
        .set(QStringLiteral("detail"), detail).object();
}

// The answer carries the label beside the option's id, so it can be shown without looking up the
// option. The time stays the text that was sent.
ApprovalDecision::Answer ApprovalDecision::Answer::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("optionId")), r.string(QStringLiteral("label")), r.optString(QStringLiteral("by")),
            r.optString(QStringLiteral("at"))};
}

QJsonObject ApprovalDecision::Answer::toJson() const {
    return JsonWriter().set(QStringLiteral("optionId"), optionId).set(QStringLiteral("label"), label)
        .set(QStringLiteral("by"), by).set(QStringLiteral("at"), at).object();
}

// The answer is read by itself and not compared with the options, so code that looks up its
// optionId must be ready to find none.
ApprovalDecision ApprovalDecision::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("question")), r.list<ApprovalDecisionOption>(QStringLiteral("options")),
            r.optRecord<Answer>(QStringLiteral("answer"))};
}

// The options are a plain list and are encoded before they are set, while the optional answer is
// handed to the writer as it is.
QJsonObject ApprovalDecision::toJson() const {
    return JsonWriter().set(QStringLiteral("question"), question)
        .set(QStringLiteral("options"), Json::encodeList(options)).set(QStringLiteral("answer"), answer).object();
}

// Only the summary is a plain text. A change may come with one side alone, or with neither, so
// both must be tested before use.
ApprovalCard::Change ApprovalCard::Change::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("summary")), r.optString(QStringLiteral("before")),
            r.optString(QStringLiteral("after"))};
}

QJsonObject ApprovalCard::Change::toJson() const {
    return JsonWriter().set(QStringLiteral("summary"), summary).set(QStringLiteral("before"), before)
        .set(QStringLiteral("after"), after).object();
}

// Kind and body are plain texts here and just the title is optional. The design has a preview type
// of its own in which all three are optional, so the two are not interchangeable.
ApprovalCard::Preview ApprovalCard::Preview::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    Preview preview;
    preview.kind = r.string(QStringLiteral("kind"));
    preview.title = r.optString(QStringLiteral("title"));
    preview.body = r.string(QStringLiteral("body"));
    return preview;
}

QJsonObject ApprovalCard::Preview::toJson() const {
    return JsonWriter().set(QStringLiteral("kind"), kind).set(QStringLiteral("title"), title)
        .set(QStringLiteral("body"), body).object();
}

// The primary flag has three values: true, false and not given. Nothing here limits it to one
// option per card, so a caller that wants a single main option has to choose.
ApprovalCard::Option ApprovalCard::Option::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("label")), r.optString(QStringLiteral("detail")),
            r.optBool(QStringLiteral("primary"))};
}

QJsonObject ApprovalCard::Option::toJson() const {
    return JsonWriter().set(QStringLiteral("id"), id).set(QStringLiteral("label"), label)
        .set(QStringLiteral("detail"), detail).set(QStringLiteral("primary"), primary).object();
}

// All three fields are optional, so an entry may hold a label without a value, or a link alone.
ApprovalCard::Evidence ApprovalCard::Evidence::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("label")), r.optString(QStringLiteral("value")),
            r.optString(QStringLiteral("url"))};
}

QJsonObject ApprovalCard::Evidence::toJson() const {
    return JsonWriter().set(QStringLiteral("label"), label).set(QStringLiteral("value"), value)
        .set(QStringLiteral("url"), url).object();
}

// The finding is the one plain text of a card; everything else is optional. Evidence and options
// are optional lists, which keeps a list that was not given apart from an empty one.
ApprovalCard ApprovalCard::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    ApprovalCard card;
    card.source = r.optString(QStringLiteral("source"));
    card.finding = r.string(QStringLiteral("finding"));
    card.evidence = r.optList<Evidence>(QStringLiteral("evidence"));
    card.preview = r.optRecord<Preview>(QStringLiteral("preview"));
    card.change = r.optRecord<Change>(QStringLiteral("change"));
    card.impact = r.optString(QStringLiteral("impact"));
    card.options = r.optList<Option>(QStringLiteral("options"));
    return card;
}

QJsonObject ApprovalCard::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("source"), source)
        .set(QStringLiteral("finding"), finding)
        .set(QStringLiteral("evidence"), evidence)
        .set(QStringLiteral("preview"), preview)
        .set(QStringLiteral("change"), change)
        .set(QStringLiteral("impact"), impact)
        .set(QStringLiteral("options"), options)
        .object();
}

// Because the kind may be absent even when the preview is there, progressWord tests both before it
// reads the text.
ApprovalDesign::Preview ApprovalDesign::Preview::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("kind")), r.optString(QStringLiteral("title")),
            r.optString(QStringLiteral("body"))};
}

QJsonObject ApprovalDesign::Preview::toJson() const {
    return JsonWriter().set(QStringLiteral("kind"), kind).set(QStringLiteral("title"), title)
        .set(QStringLiteral("body"), body).object();
}

// An unset reversible means that nothing was said about it, which is not the same as false. The
// level is kept as free text and not matched against known words.
ApprovalDesign::Risk ApprovalDesign::Risk::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("level")), r.optString(QStringLiteral("line")),
            r.optBool(QStringLiteral("reversible"))};
}

QJsonObject ApprovalDesign::Risk::toJson() const {
    return JsonWriter().set(QStringLiteral("level"), level).set(QStringLiteral("line"), line)
        .set(QStringLiteral("reversible"), reversible).object();
}

// Five of the six values are texts, so the compiler would not notice two of them changing places.
// Only the last, the biometric flag, differs in type.
ApprovalDesign::Decider ApprovalDesign::Decider::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("name")),       r.optString(QStringLiteral("email")),
            r.optString(QStringLiteral("device")),     r.optString(QStringLiteral("deviceKind")),
            r.optString(QStringLiteral("at")),         r.optBool(QStringLiteral("biometric"))};
}

QJsonObject ApprovalDesign::Decider::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("email"), email)
        .set(QStringLiteral("device"), device)
        .set(QStringLiteral("deviceKind"), deviceKind)
        .set(QStringLiteral("at"), at)
        .set(QStringLiteral("biometric"), biometric)
        .object();
}

// The kind and the bot id are taken as they come; neither is compared with known values here.
ApprovalDesign::Confirmation ApprovalDesign::Confirmation::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("kind")), r.optString(QStringLiteral("question")),
            r.optString(QStringLiteral("botId"))};
}

QJsonObject ApprovalDesign::Confirmation::toJson() const {
    return JsonWriter().set(QStringLiteral("kind"), kind).set(QStringLiteral("question"), question)
        .set(QStringLiteral("botId"), botId).object();
}

ApprovalDesign::TakeBack ApprovalDesign::TakeBack::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("label")), r.optString(QStringLiteral("line"))};
}

QJsonObject ApprovalDesign::TakeBack::toJson() const {
    return JsonWriter().set(QStringLiteral("label"), label).set(QStringLiteral("line"), line).object();
}

// The top-level texts go through designText, so an empty one counts as not given. The texts inside
// the nested records are read by those records with optString and do not pass through that helper.
// A new field has to be added here, in toJson, in codingKeys and in the hash.
ApprovalDesign ApprovalDesign::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    ApprovalDesign design;
    design.willDo = designText(r, QStringLiteral("willDo"));
    design.found = designText(r, QStringLiteral("found"));
    design.preview = r.looseRecord<Preview>(QStringLiteral("preview"));
    design.was = designText(r, QStringLiteral("was"));
    design.now = designText(r, QStringLiteral("now"));
    design.impact = designText(r, QStringLiteral("impact"));
    design.risk = r.looseRecord<Risk>(QStringLiteral("risk"));
    design.tools = r.looseStrings(QStringLiteral("tools"));
    // Stays optional so that "not given" survives; needsBiometric treats it as false.
    design.requiresBiometric = r.looseBool(QStringLiteral("requiresBiometric"));
    // The fraction is cut off before the value is stored, so 30.7 is kept as 30 and then matches
    // the comparison in progressWord.
    design.undoWindowS = wholeSeconds(r, QStringLiteral("undoWindowS"));
    design.state = designText(r, QStringLiteral("state"));
    design.heldUntil = designText(r, QStringLiteral("heldUntil"));
    design.decider = r.looseRecord<Decider>(QStringLiteral("decider"));
    design.auditLine = designText(r, QStringLiteral("auditLine"));
    design.confirmation = r.looseRecord<Confirmation>(QStringLiteral("confirmation"));
    design.takeBack = r.looseRecord<TakeBack>(QStringLiteral("takeBack"));
    return design;
}

// Writes the keys in the order in which codingKeys lists them, which makes the two easy to compare
// when a field is added.
QJsonObject ApprovalDesign::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("willDo"), willDo)
        .set(QStringLiteral("found"), found)
        .set(QStringLiteral("preview"), preview)
        .set(QStringLiteral("was"), was)
        .set(QStringLiteral("now"), now)
        .set(QStringLiteral("impact"), impact)
        .set(QStringLiteral("risk"), risk)
        .set(QStringLiteral("tools"), tools)
        .set(QStringLiteral("requiresBiometric"), requiresBiometric)
        .set(QStringLiteral("undoWindowS"), undoWindowS)
        .set(QStringLiteral("state"), state)
        .set(QStringLiteral("heldUntil"), heldUntil)
        .set(QStringLiteral("decider"), decider)
        .set(QStringLiteral("auditLine"), auditLine)
        .set(QStringLiteral("confirmation"), confirmation)
        .set(QStringLiteral("takeBack"), takeBack)
        .object();
}

// Either of two signs gives "Sending": a preview kind from the set, or an undo window of exactly
// 30. An "email" preview without a window gives "Sending", and so does a "file" preview with 30,
// but a "file" preview with 10 gives "Running". The kinds are compared case-sensitively, so
// "Email" is not in the set.
QString ApprovalDesign::progressWord() const {
    static const QSet<QString> sentKinds = {QStringLiteral("email"), QStringLiteral("message"), QStringLiteral("sms"),
                                            QStringLiteral("text"), QStringLiteral("post")};
    if (preview && preview->kind && sentKinds.contains(*preview->kind)) return QStringLiteral("Sending");
    // An unset window compares unequal to 30, so no separate test for its presence is needed.
    if (undoWindowS == 30) return QStringLiteral("Sending");
    return QStringLiteral("Running");
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. It must name the same keys as fromJson and toJson.
const QStringList& ApprovalDesign::codingKeys() {
    static const QStringList keys{
        QStringLiteral("willDo"), QStringLiteral("found"),     QStringLiteral("preview"),
        QStringLiteral("was"),    QStringLiteral("now"),       QStringLiteral("impact"),
        QStringLiteral("risk"),   QStringLiteral("tools"),     QStringLiteral("requiresBiometric"),
        QStringLiteral("undoWindowS"), QStringLiteral("state"), QStringLiteral("heldUntil"),
        QStringLiteral("decider"), QStringLiteral("auditLine"), QStringLiteral("confirmation"),
        QStringLiteral("takeBack")};
    return keys;
}

// Times, status, tier and type are all stored as the texts that were sent. An unfamiliar word
// therefore stays in the record, and the comparisons further down simply do not match it.
Approval Approval::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    Approval a;
    a.id = r.string(QStringLiteral("id"));
    a.agentId = r.string(QStringLiteral("agentId"));
    a.actionClass = r.string(QStringLiteral("actionClass"));
    a.title = r.string(QStringLiteral("title"));
    a.detail = r.string(QStringLiteral("detail"));
    a.tier = r.optString(QStringLiteral("tier"));
    a.dangerous = r.boolean(QStringLiteral("dangerous"));
    a.createdAt = r.string(QStringLiteral("createdAt"));
    a.expiresAt = r.optString(QStringLiteral("expiresAt"));
    a.status = r.string(QStringLiteral("status"));
    a.evidenceUrl = r.optString(QStringLiteral("evidenceUrl"));
    a.approvalType = r.optString(QStringLiteral("approvalType"));
    a.payloadHash = r.optString(QStringLiteral("payloadHash"));
    a.snoozedUntil = r.optString(QStringLiteral("snoozedUntil"));
    a.decidedBy = r.optString(QStringLiteral("decidedBy"));
    a.decidedAt = r.optString(QStringLiteral("decidedAt"));
    // These nested records are optional, and code that uses them must test each one first. The
    // design is read through optRecord here, although its own fields use the lenient readers.
    a.decision = r.optRecord<ApprovalDecision>(QStringLiteral("decision"));
    a.card = r.optRecord<ApprovalCard>(QStringLiteral("card"));
    a.sendsOnApprove = r.optBool(QStringLiteral("sendsOnApprove"));
    a.logos = r.optStrings(QStringLiteral("logos"));
    a.design = r.optRecord<ApprovalDesign>(QStringLiteral("design"));
    return a;
}

// Plain and optional fields are set in the order in which fromJson reads them, so a field left out
// of one of the two is easy to spot.
QJsonObject Approval::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("agentId"), agentId)
        .set(QStringLiteral("actionClass"), actionClass)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("detail"), detail)
        .set(QStringLiteral("tier"), tier)
        .set(QStringLiteral("dangerous"), dangerous)
        .set(QStringLiteral("createdAt"), createdAt)
        .set(QStringLiteral("expiresAt"), expiresAt)
        .set(QStringLiteral("status"), status)
        .set(QStringLiteral("evidenceUrl"), evidenceUrl)
        .set(QStringLiteral("approvalType"), approvalType)
        .set(QStringLiteral("payloadHash"), payloadHash)
        .set(QStringLiteral("snoozedUntil"), snoozedUntil)
        .set(QStringLiteral("decidedBy"), decidedBy)
        .set(QStringLiteral("decidedAt"), decidedAt)
        .set(QStringLiteral("decision"), decision)
        .set(QStringLiteral("card"), card)
        .set(QStringLiteral("sendsOnApprove"), sendsOnApprove)
        .set(QStringLiteral("logos"), logos)
        .set(QStringLiteral("design"), design)
        .object();
}

// These words are compared with approvalType, not with actionClass. The comparison is exact, so
// another spelling is not high risk by this set.
const QSet<QString>& Approval::highRiskTypes() {
    static const QSet<QString> types = {QStringLiteral("spend"), QStringLiteral("deploy"), QStringLiteral("api_change"),
                                        QStringLiteral("hire"), QStringLiteral("email_client")};
    return types;
}

// Any one of three signs is enough, and none can cancel another. An approval of type "deploy"
// needs biometrics even when its design says requiresBiometric is false. With no danger flag, no
// listed type and no design the answer is no.
bool Approval::needsBiometric() const {
    if (dangerous) return true;
    if (approvalType && highRiskTypes().contains(*approvalType)) return true;
    return design && design->requiresBiometric.value_or(false);
}

// All four conditions must hold. A decision record rules the approval out even while it has no
// answer yet, and so does a missing expiry. The expiry is tested for presence and not compared
// with the clock, so a pending approval stays true here after that time has passed. A snooze is
// not looked at either.
bool Approval::awaitsDecision() const {
    return !decision && status == QLatin1String("pending") && expiresAt.has_value() &&
           actionClass != QLatin1String("owner_notice");
}

// All six fields are plain texts. The expiry is not parsed, and the payload hash is not compared
// with the one in the approval, so both are left to the code that uses the challenge.
ApprovalChallenge ApprovalChallenge::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    ApprovalChallenge c;
    c.challengeId = r.string(QStringLiteral("challengeId"));
    c.approvalId = r.string(QStringLiteral("approvalId"));
    c.nonce = r.string(QStringLiteral("nonce"));
    c.payloadHash = r.string(QStringLiteral("payloadHash"));
    c.expiresAt = r.string(QStringLiteral("expiresAt"));
    c.mode = r.string(QStringLiteral("mode"));
    return c;
}

QJsonObject ApprovalChallenge::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("challengeId"), challengeId)
        .set(QStringLiteral("approvalId"), approvalId)
        .set(QStringLiteral("nonce"), nonce)
        .set(QStringLiteral("payloadHash"), payloadHash)
        .set(QStringLiteral("expiresAt"), expiresAt)
        .set(QStringLiteral("mode"), mode)
        .object();
}

// The fallback is chosen after the name has been shortened, so it covers any host name of which
// nothing remains as well as an empty one. The kind is fixed, whatever the host is called.
DecideBody::Device DecideBody::Device::named(const QString& hostName) {
    const QString name = graphemePrefix(hostName, 60);
    return {name.isEmpty() ? QStringLiteral("Mac") : name, QStringLiteral("mac")};
}

QJsonObject DecideBody::Device::toJson() const {
    return JsonWriter().set(QStringLiteral("name"), name).set(QStringLiteral("kind"), kind).object();
}

// Just collects values that were set beforehand: neither the signed hash nor the device id is
// worked out here. The device is written as a nested object through its own toJson.
QJsonObject DecideBody::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("decision"), decision)
        .set(QStringLiteral("until"), until)
        .set(QStringLiteral("challengeId"), challengeId)
        .set(QStringLiteral("signedHash"), signedHash)
        .set(QStringLiteral("deviceId"), deviceId)
        .set(QStringLiteral("undo"), undo)
        .set(QStringLiteral("device"), device)
        .object();
}

// Three sentence shapes are chosen by the exact verb. Undone and Taken back end with a full stop
// and leave the device out. Any other verb, such as "Approved", gives "Approved by you, 14:05,
// from Mac" without a full stop, given that the locale text for the time is 14:05.
QString decisionAuditLine(const QString& verb, const std::optional<QString>& who, const QDateTime& at,
                          const std::optional<QString>& device) {
    // A missing name and an empty one both read as "you".
    const QString person = who && !who->isEmpty() ? *who : QStringLiteral("you");
    // The instant is turned into this computer's zone before its time is taken. The date is
    // dropped, so the line alone does not tell which day it was.
    const QString time = LocaleText::timeOfDay(at.toLocalTime().time());
    if (verb == QLatin1String("Undone"))
        return QStringLiteral("Undone by ") + person + QStringLiteral(", ") + time + QStringLiteral(". Nothing was sent.");
    if (verb == QLatin1String("Taken back"))
        return QStringLiteral("Taken back by ") + person + QStringLiteral(", ") + time + QLatin1Char('.');
    QString line = verb + QStringLiteral(" by ") + person + QStringLiteral(", ") + time;
    if (device) line += QStringLiteral(", from ") + *device;
    return line;
}

// Defaulted here and not in the class, so the code for copying, moving, destroying and comparing
// the nested lists and records is generated in this one place. The moves are noexcept, which lets
// containers such as std::vector move elements when they grow instead of copying them.
ApprovalCard::ApprovalCard(const ApprovalCard&) = default;
ApprovalCard::ApprovalCard(ApprovalCard&&) noexcept = default;
ApprovalCard& ApprovalCard::operator=(const ApprovalCard&) = default;
ApprovalCard& ApprovalCard::operator=(ApprovalCard&&) noexcept = default;
ApprovalCard::~ApprovalCard() = default;
bool operator==(const ApprovalCard&, const ApprovalCard&) = default;

// The defaulted comparison covers each field, so a new one takes part in equality by itself. The
// hash does not follow automatically and has to be extended by hand.
ApprovalDesign::ApprovalDesign(const ApprovalDesign&) = default;
ApprovalDesign::ApprovalDesign(ApprovalDesign&&) noexcept = default;
ApprovalDesign& ApprovalDesign::operator=(const ApprovalDesign&) = default;
ApprovalDesign& ApprovalDesign::operator=(ApprovalDesign&&) noexcept = default;
ApprovalDesign::~ApprovalDesign() = default;
bool operator==(const ApprovalDesign&, const ApprovalDesign&) = default;

// Equality goes down through decision, card and design, so two approvals with the same id but a
// different status are not equal.
Approval::Approval(const Approval&) = default;
Approval::Approval(Approval&&) noexcept = default;
Approval& Approval::operator=(const Approval&) = default;
Approval& Approval::operator=(Approval&&) noexcept = default;
Approval::~Approval() = default;
bool operator==(const Approval&, const Approval&) = default;

// Nested calls run from the inside out: the plain fields are mixed first, and their result seeds
// the optional one. The hashes below are chained in the same way, and changing the order changes
// the value.
size_t qHash(const ApprovalDecisionOption& o, size_t seed) noexcept {
    return qHashOptional(o.detail, qHashMulti(seed, o.id, o.label));
}

size_t qHash(const ApprovalDecision::Answer& a, size_t seed) noexcept {
    return qHashOptional(a.at, qHashOptional(a.by, qHashMulti(seed, a.optionId, a.label)));
}

// The question's hash seeds the list of options, and the result of that seeds the answer. The
// options are mixed in order, so the same options in another order count as different input.
size_t qHash(const ApprovalDecision& d, size_t seed) noexcept {
    seed = qHashRange(d.options.begin(), d.options.end(), qHash(d.question, seed));
    return qHashOptional(d.answer, seed);
}

size_t qHash(const ApprovalCard::Change& c, size_t seed) noexcept {
    return qHashOptional(c.after, qHashOptional(c.before, qHash(c.summary, seed)));
}

size_t qHash(const ApprovalCard::Preview& p, size_t seed) noexcept {
    return qHashOptional(p.title, qHashMulti(seed, p.kind, p.body));
}

size_t qHash(const ApprovalCard::Option& o, size_t seed) noexcept {
    return qHashOptional(o.primary, qHashOptional(o.detail, qHashMulti(seed, o.id, o.label)));
}

// There is no plain field to begin with, so the caller's seed goes straight into the first
// optional one.
size_t qHash(const ApprovalCard::Evidence& e, size_t seed) noexcept {
    return qHashOptional(e.url, qHashOptional(e.value, qHashOptional(e.label, seed)));
}

// Relies on the overloads above for the change, preview, option and evidence records. A field
// added to one of those must be added to its own hash, not here.
size_t qHash(const ApprovalCard& c, size_t seed) noexcept {
    seed = qHashOptional(c.source, qHash(c.finding, seed));
    seed = qHashOptional(c.evidence, qHashOptional(c.preview, qHashOptional(c.change, seed)));
    return qHashOptional(c.options, qHashOptional(c.impact, seed));
}

// Separate from the hash of the card's preview, since here the kind and the body are optional too.
// The argument's type picks the overload.
size_t qHash(const ApprovalDesign::Preview& p, size_t seed) noexcept {
    return qHashOptional(p.body, qHashOptional(p.title, qHashOptional(p.kind, seed)));
}

size_t qHash(const ApprovalDesign::Risk& r, size_t seed) noexcept {
    return qHashOptional(r.reversible, qHashOptional(r.line, qHashOptional(r.level, seed)));
}

// Split over two statements just to keep the nesting readable; the seed carries the first three
// fields into the last three.
size_t qHash(const ApprovalDesign::Decider& d, size_t seed) noexcept {
    seed = qHashOptional(d.device, qHashOptional(d.email, qHashOptional(d.name, seed)));
    return qHashOptional(d.biometric, qHashOptional(d.at, qHashOptional(d.deviceKind, seed)));
}

size_t qHash(const ApprovalDesign::Confirmation& c, size_t seed) noexcept {
    return qHashOptional(c.botId, qHashOptional(c.question, qHashOptional(c.kind, seed)));
}

size_t qHash(const ApprovalDesign::TakeBack& t, size_t seed) noexcept {
    return qHashOptional(t.line, qHashOptional(t.label, seed));
}

// Covers the sixteen fields in the order of codingKeys, four to a statement, which makes a missing
// one easy to find. Leaving one out would still be correct, as equal designs would hash alike, but
// designs that differ only there would collide.
size_t qHash(const ApprovalDesign& d, size_t seed) noexcept {
    seed = qHashOptional(d.was, qHashOptional(d.preview, qHashOptional(d.found, qHashOptional(d.willDo, seed))));
    seed = qHashOptional(d.tools, qHashOptional(d.risk, qHashOptional(d.impact, qHashOptional(d.now, seed))));
    seed = qHashOptional(d.heldUntil, qHashOptional(d.state, qHashOptional(d.undoWindowS, qHashOptional(d.requiresBiometric, seed))));
    return qHashOptional(d.takeBack, qHashOptional(d.confirmation, qHashOptional(d.auditLine, qHashOptional(d.decider, seed))));
}

// The eight plain fields go in together, followed by the thirteen optional ones. Status and
// decision are among them, so an approval must not be changed while it is a key in a hash table:
// it would no longer be found under its new hash.
size_t qHash(const Approval& a, size_t seed) noexcept {
    seed = qHashMulti(seed, a.id, a.agentId, a.actionClass, a.title, a.detail, a.dangerous, a.createdAt, a.status);
    seed = qHashOptional(a.evidenceUrl, qHashOptional(a.expiresAt, qHashOptional(a.tier, seed)));
    seed = qHashOptional(a.decidedBy, qHashOptional(a.snoozedUntil, qHashOptional(a.payloadHash, qHashOptional(a.approvalType, seed))));
    seed = qHashOptional(a.sendsOnApprove, qHashOptional(a.card, qHashOptional(a.decision, qHashOptional(a.decidedAt, seed))));
    return qHashOptional(a.design, qHashOptional(a.logos, seed));
}
