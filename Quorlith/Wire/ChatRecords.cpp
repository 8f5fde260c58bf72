/*
 * Turns the chat's JSON into records and back: thread messages with their cards, media and tool
 * steps, the turn a user sends, and the answer to it. The thread and turn answers are read
 * strictly, while a message is read loosely in everything but its id and sequence number, so one
 * odd key does not cost the whole message. A message is put together from its top level first and
 * then from the older "data" and "refs" objects. Other methods decide what the chat shows and word
 * the notes about which AI answered, and the hashes at the end chain field after field through the
 * seed.
 */
#include "Quorlith/Wire/ChatRecords.h"

#include "Quorlith/Wire/EngineTexts.h"
#include "Quorlith/Wire/RecordHash.h"
#include "Quorlith/Wire/ServerText.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeDatabase>

namespace {

// The older object under "data": where a message's media used to live. Strict; the message reads
// it loosely, so any fault makes the whole object count as missing.
struct MessageData {
    // Lenient wraps each element, so one bad entry does not fail the list. A "media" that is no
    // list still fails the object, and the job id and status go with it.
    std::optional<QList<Lenient<ChatMedia>>> media;
    std::optional<QString> jobId;
    std::optional<QString> status;

    static MessageData fromJson(const QJsonValue& json) {
        const JsonReader r(json);
        return {r.optList<Lenient<ChatMedia>>(QStringLiteral("media")), r.optString(QStringLiteral("jobId")),
                r.optString(QStringLiteral("status"))};
    }
};

// The older object under "refs". Its "ranOn" never fails it; a wrong "clientId" does.
struct MessageRefs {
    std::optional<Lenient<RanOn>> ranOn;
    std::optional<QString> clientId;

    static MessageRefs fromJson(const QJsonValue& json) {
        const JsonReader r(json);
        return {r.optRecord<Lenient<RanOn>>(QStringLiteral("ranOn")), r.optString(QStringLiteral("clientId"))};
    }
};

// An agent-to-UI surface is kept as its JSON; only an object can be one.
struct SurfaceJson {
    JSONValue json;
    static SurfaceJson fromJson(const QJsonValue& value) {
        // Throwing is how a record refuses a value. Returning an empty surface instead would put a
        // card into the message that nobody sent.
        if (!value.isObject()) throw DecodingError(QStringLiteral("$"), QStringLiteral("expected an object"));
        return {JSONValue(value)};
    }
};

}

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. Nothing ties it to fromJson and toJson: a key added there must be added here by hand, and
// the same holds for the other codingKeys below.
const QStringList& ToolStep::codingKeys() {
    static const QStringList keys{QStringLiteral("connectorId"), QStringLiteral("toolName"), QStringLiteral("displayName"), QStringLiteral("logoUrl"), QStringLiteral("verb")};
    return keys;
}

const QStringList& ChatMedia::codingKeys() {
    static const QStringList keys{QStringLiteral("kind"), QStringLiteral("url"), QStringLiteral("contentType"), QStringLiteral("name")};
    return keys;
}

const QStringList& RanOn::codingKeys() {
    static const QStringList keys{QStringLiteral("maker"), QStringLiteral("makerName"), QStringLiteral("model"), QStringLiteral("modelName"), QStringLiteral("route"), QStringLiteral("fallbackReason"), QStringLiteral("line")};
    return keys;
}

const QStringList& RanOn::Route::codingKeys() {
    static const QStringList keys{QStringLiteral("id"), QStringLiteral("kind"), QStringLiteral("title"), QStringLiteral("computer")};
    return keys;
}

const QStringList& RanOn::Route::Computer::codingKeys() {
    static const QStringList keys{QStringLiteral("id"), QStringLiteral("name")};
    return keys;
}

const QStringList& AskActionCard::codingKeys() {
    static const QStringList keys{QStringLiteral("action"), QStringLiteral("label"), QStringLiteral("approvalId"), QStringLiteral("optionId"), QStringLiteral("call"), QStringLiteral("faceId")};
    return keys;
}

const QStringList& AskActionCard::Call::codingKeys() {
    static const QStringList keys{QStringLiteral("method"), QStringLiteral("path"), QStringLiteral("body")};
    return keys;
}

const QStringList& AskReplyAction::codingKeys() {
    static const QStringList keys{QStringLiteral("kind"), QStringLiteral("id"), QStringLiteral("label"), QStringLiteral("path"), QStringLiteral("summary")};
    return keys;
}

const QStringList& AskThreadView::codingKeys() {
    static const QStringList keys{QStringLiteral("stored"), QStringLiteral("note"), QStringLiteral("threadId"), QStringLiteral("messages"), QStringLiteral("cursor")};
    return keys;
}

ToolStep ToolStep::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    ToolStep step;
    // The connector is the one part a step may lack. The four texts after it are required, so a
    // step without a "logoUrl" is refused rather than kept half filled.
    step.connectorId = r.optString(QStringLiteral("connectorId"));
    step.toolName = r.string(QStringLiteral("toolName"));
    step.displayName = r.string(QStringLiteral("displayName"));
    step.logoUrl = r.string(QStringLiteral("logoUrl"));
    step.verb = r.string(QStringLiteral("verb"));
    return step;
}

QJsonObject ToolStep::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("connectorId"), connectorId)
        .set(QStringLiteral("toolName"), toolName)
        .set(QStringLiteral("displayName"), displayName)
        .set(QStringLiteral("logoUrl"), logoUrl)
        .set(QStringLiteral("verb"), verb)
        .object();
}

ChatMedia ChatMedia::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    // The braces fill the record by position, so the reads must follow the order in which the
    // fields are declared. Kind and url are both plain texts: swapped, they would still compile
    // and end up in each other's place.
    return {r.string(QStringLiteral("kind")), r.string(QStringLiteral("url")),
            r.optString(QStringLiteral("contentType")), r.optString(QStringLiteral("name"))};
}

QJsonObject ChatMedia::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("kind"), kind)
        .set(QStringLiteral("url"), url)
        .set(QStringLiteral("contentType"), contentType)
        .set(QStringLiteral("name"), name)
        .object();
}

RanOn::Route::Computer RanOn::Route::Computer::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("id")), r.optString(QStringLiteral("name"))};
}

RanOn::Route RanOn::Route::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("id")), r.optString(QStringLiteral("kind")), r.optString(QStringLiteral("title")),
            r.optRecord<Computer>(QStringLiteral("computer"))};
}

// Every key is optional, so an empty object still reads as a present RanOn with nothing set. In a
// message such a top-level "ranOn" wins over the one in "refs".
RanOn RanOn::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    RanOn ranOn;
    ranOn.maker = r.optString(QStringLiteral("maker"));
    ranOn.makerName = r.optString(QStringLiteral("makerName"));
    ranOn.model = r.optString(QStringLiteral("model"));
    ranOn.modelName = r.optString(QStringLiteral("modelName"));
    ranOn.route = r.optRecord<Route>(QStringLiteral("route"));
    ranOn.fallbackReason = r.optString(QStringLiteral("fallbackReason"));
    ranOn.line = r.optString(QStringLiteral("line"));
    return ranOn;
}

std::optional<QString> RanOn::ranOnLine(const std::optional<QString>& chosenMaker,
                                        const std::optional<QString>& chosenModel) const {
    // The service's own wording wins even when the chosen maker and model did run. The sentence
    // below is built only when there is none.
    if (line && !line->isEmpty()) return line;
    if (!chosenMaker) return std::nullopt;
    // What is unknown counts as equal, so a note needs a proven difference. With maker "a" and
    // model "m1" chosen, a run on "a" with "m2" gives a line, while a run on "a" without a model
    // gives none. A different maker is enough by itself, whatever the models are.
    const bool sameMaker = !maker || *maker == *chosenMaker;
    if (sameMaker && (!chosenModel || !model || *model == *chosenModel)) return std::nullopt;
    return QStringLiteral("Ran on ") + modelAndRoute() + QLatin1Char('.');
}

QString RanOn::modelAndRoute() const {
    // Takes the best name there is: the model's given name, else its id made readable, else the
    // maker's name. The route's title follows after a comma, so "M 2" and "Desk" give "M 2, Desk",
    // and ranOnLine turns that into "Ran on M 2, Desk." A missing part leaves no stray comma.
    std::optional<QString> modelPart = modelName;
    if (!modelPart && model) modelPart = prettyModelName(*model);
    if (!modelPart) modelPart = makerName;
    const std::optional<QString> routePart = route ? route->title : std::nullopt;
    QStringList parts;
    if (modelPart) parts.append(*modelPart);
    if (routePart) parts.append(*routePart);
    return parts.join(QStringLiteral(", "));
}

AskActionCard::Call AskActionCard::Call::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("method")), r.string(QStringLiteral("path")), r.stringMap(QStringLiteral("body"))};
}

QJsonObject AskActionCard::Call::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("method"), method)
        .set(QStringLiteral("path"), path)
        .set(QStringLiteral("body"), std::optional(body))
        .object();
}

AskActionCard AskActionCard::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    AskActionCard card;
    card.action = r.string(QStringLiteral("action"));
    card.label = r.string(QStringLiteral("label"));
    card.approvalId = r.string(QStringLiteral("approvalId"));
    card.optionId = r.optString(QStringLiteral("optionId"));
    // A card may come without a call, but a call that is present and lacks its method or path
    // fails the card. Otherwise a damaged card would look like one that simply has no call.
    card.call = r.optRecord<Call>(QStringLiteral("call"));
    card.faceId = r.boolean(QStringLiteral("faceId"));
    return card;
}

QJsonObject AskActionCard::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("action"), action)
        .set(QStringLiteral("label"), label)
        .set(QStringLiteral("approvalId"), approvalId)
        .set(QStringLiteral("optionId"), optionId)
        .set(QStringLiteral("call"), call)
        .set(QStringLiteral("faceId"), faceId)
        .object();
}

AskReplyAction AskReplyAction::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    AskReplyAction action;
    action.kind = r.string(QStringLiteral("kind"));
    action.id = r.optString(QStringLiteral("id"));
    action.label = r.string(QStringLiteral("label"));
    action.path = r.optString(QStringLiteral("path"));
    action.summary = r.optString(QStringLiteral("summary"));
    return action;
}

QJsonObject AskReplyAction::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("kind"), kind)
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("label"), label)
        .set(QStringLiteral("path"), path)
        .set(QStringLiteral("summary"), summary)
        .object();
}

AskThreadMessage AskThreadMessage::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    AskThreadMessage m;
    // The id and the sequence number are the only strict reads: without them a message cannot be
    // told from others or put in order, so a fault in either fails it.
    m.id = r.string(QStringLiteral("id"));
    m.seq = r.integer(QStringLiteral("seq"));
    // Fields that are plain texts or lists are assigned only when the key could be read, and
    // otherwise keep the value they were declared with. The optional fields take the result
    // directly, since absence is a state of their own.
    if (auto at = r.looseString(QStringLiteral("at"))) m.at = std::move(*at);
    if (auto role = r.looseString(QStringLiteral("role"))) m.role = std::move(*role);
    if (auto kind = r.looseString(QStringLiteral("kind"))) m.kind = std::move(*kind);
    if (auto title = r.looseString(QStringLiteral("title"))) m.title = std::move(*title);
    if (auto body = r.looseString(QStringLiteral("body"))) m.body = std::move(*body);
    m.employeeId = r.looseString(QStringLiteral("employeeId"));
    m.approvalId = r.looseString(QStringLiteral("approvalId"));
    if (auto cards = r.looseElements<AskActionCard>(QStringLiteral("cards"))) m.cards = std::move(*cards);
    m.approvalStatus = r.looseString(QStringLiteral("approvalStatus"));
    if (auto state = r.looseString(QStringLiteral("state"))) m.state = std::move(*state);
    m.replyTo = r.looseString(QStringLiteral("replyTo"));
    if (auto actions = r.looseElements<AskReplyAction>(QStringLiteral("actions"))) m.actions = std::move(*actions);
    // Stays optional, unlike cards and actions: a message without "ui" remains distinct from one
    // whose list is empty.
    m.ui = r.looseElements<UiBlock>(QStringLiteral("ui"));
    // Falls back on the time read above, so "at" has to be read first. A message with "at" but no
    // "updatedAt" counts as last changed when it was written.
    m.updatedAt = r.looseString(QStringLiteral("updatedAt")).value_or(m.at);
    m.step = r.looseString(QStringLiteral("step"));
    m.stepTool = r.looseRecord<ToolStep>(QStringLiteral("stepTool"));
    m.toolsUsed = r.looseList<ToolStep>(QStringLiteral("toolsUsed"));
    // The job can come under either of two names; "jobId" is asked for first. It is separate from
    // mediaJob, which comes from "data" alone.
    m.jobId = r.firstString({QStringLiteral("jobId"), QStringLiteral("homeJobId")});
    m.modeChip = r.looseString(QStringLiteral("modeChip"));
    m.modeNote = r.looseString(QStringLiteral("modeNote"));
    m.quickPick = r.looseString(QStringLiteral("quickPick"));
    m.logos = r.looseStrings(QStringLiteral("logos"));
    m.reaction = r.looseString(QStringLiteral("reaction"));
    m.reactionOnly = r.looseBool(QStringLiteral("reactionOnly"));
    m.hasContext = r.looseBool(QStringLiteral("hasContext"));

    // A top-level "media" list wins, even an empty one; "data" is the older place.
    const std::optional<MessageData> data = r.looseRecord<MessageData>(QStringLiteral("data"));
    if (auto media = r.looseElements<ChatMedia>(QStringLiteral("media")))
        m.media = std::move(*media);
    else if (data && data->media)
        m.media = compacted(*data->media);
    // The job and its status have no top-level key, so they are taken from "data" even when the
    // media list came from the top level.
    if (data) {
        m.mediaJob = data->jobId;
        m.mediaStatus = data->status;
    }

    const std::optional<MessageRefs> refs = r.looseRecord<MessageRefs>(QStringLiteral("refs"));
    m.ranOn = r.looseRecord<RanOn>(QStringLiteral("ranOn"));
    // Two layers can be empty here: "refs" may have no "ranOn", or have one that could not be
    // read. In the second case the inner value is empty and the message stays without one.
    if (!m.ranOn && refs && refs->ranOn) m.ranOn = refs->ranOn->value;
    m.clientId = r.looseString(QStringLiteral("clientId"));
    if (!m.clientId && refs) m.clientId = refs->clientId;

    if (auto surfaces = r.looseElements<SurfaceJson>(QStringLiteral("surfaces"))) {
        m.surfaces.reserve(surfaces->size());
        // Unwraps the checked surfaces into plain JSON. Moving out of the local list is fine
        // because nothing reads it afterwards.
        for (SurfaceJson& surface : *surfaces) m.surfaces.append(std::move(surface.json));
    }
    m.threadId = r.looseString(QStringLiteral("threadId"));
    return m;
}

const QStringList& AskThreadMessage::codingKeys() {
    // Lists every key fromJson reads, so the second job name and the older "data" and "refs" are
    // here although no field is named after them.
    static const QStringList keys{
        QStringLiteral("id"),        QStringLiteral("seq"),          QStringLiteral("at"),
        QStringLiteral("role"),      QStringLiteral("kind"),         QStringLiteral("title"),
        QStringLiteral("body"),      QStringLiteral("employeeId"),   QStringLiteral("approvalId"),
        QStringLiteral("cards"),     QStringLiteral("approvalStatus"), QStringLiteral("state"),
        QStringLiteral("replyTo"),   QStringLiteral("actions"),      QStringLiteral("ui"),
        QStringLiteral("updatedAt"), QStringLiteral("step"),         QStringLiteral("stepTool"),
        QStringLiteral("toolsUsed"), QStringLiteral("jobId"),        QStringLiteral("homeJobId"),
        QStringLiteral("modeChip"),  QStringLiteral("modeNote"),     QStringLiteral("quickPick"),
        QStringLiteral("logos"),     QStringLiteral("reaction"),     QStringLiteral("reactionOnly"),
        QStringLiteral("hasContext"), QStringLiteral("media"),       QStringLiteral("data"),
        QStringLiteral("refs"),      QStringLiteral("ranOn"),        QStringLiteral("clientId"),
        QStringLiteral("surfaces"),  QStringLiteral("threadId")};
    return keys;
}

bool AskThreadMessage::showsInChat() const {
    // The order of the tests decides. The user's own messages and those still being worked on show
    // before any rule can hide them, so a working reply with an empty body is visible.
    if (role == QLatin1String("user")) return true;
    if (isWorking()) return true;
    // The flag is optional, and comparing with true makes an absent one count as false. A reaction
    // that also carries text goes on to the tests below.
    if (reactionOnly == true && body.trimmed().isEmpty()) return false;
    // A settled approval hides the message even when it still has cards; no status at all passes.
    // So a "decision" with one card shows while "pending" and disappears once its status is
    // "approved".
    if (approvalStatus && *approvalStatus != QLatin1String("pending")) return false;
    if (kind == QLatin1String("job") || kind == QLatin1String("receipt") || kind == QLatin1String("proposal"))
        return false;
    // These kinds exist to be answered, so without a card there is nothing to show. A kind not
    // named in either test falls through and is shown, which keeps new kinds visible.
    if (kind == QLatin1String("decision") || kind == QLatin1String("notice") || kind == QLatin1String("question"))
        return !cards.isEmpty();
    return true;
}

AskThreadView AskThreadView::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    AskThreadView view;
    view.stored = r.boolean(QStringLiteral("stored"));
    view.note = r.optString(QStringLiteral("note"));
    view.threadId = r.optString(QStringLiteral("threadId"));
    // The list is strict although the messages in it are lenient: a single one without an id or
    // sequence number fails the whole view.
    view.messages = r.list<AskThreadMessage>(QStringLiteral("messages"));
    view.cursor = r.integer(QStringLiteral("cursor"));
    return view;
}

AskTurnBody::File AskTurnBody::File::fromBytes(const QString& path, const QByteArray& bytes) {
    // Only the last part of the path is kept, so the user's folders do not leave the machine:
    // "/home/a/menu.pdf" becomes "menu.pdf".
    const QString name = QFileInfo(path).fileName();
    // Matching by extension alone gives octet-stream for names it does not know.
    const QString type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    // Base64 is pure ASCII, so the Latin-1 conversion loses nothing. The text is a third longer
    // than the bytes: 3,000 bytes become 4,000 characters.
    return {name, type, QString::fromLatin1(bytes.toBase64())};
}

QJsonObject AskTurnBody::File::toJson() const {
    return JsonWriter().set(QStringLiteral("name"), name).set(QStringLiteral("type"), type)
        .set(QStringLiteral("data"), data).object();
}

QJsonObject AskTurnBody::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("message"), graphemePrefix(message, messageLimit))
        .set(QStringLiteral("clientId"), clientId)
        .set(QStringLiteral("attachments"), attachments)
        .set(QStringLiteral("agentId"), agentId)
        .set(QStringLiteral("engine"), engine)
        .set(QStringLiteral("model"), model)
        .set(QStringLiteral("machine"), machine)
        .set(QStringLiteral("permissionMode"), permissionMode)
        .set(QStringLiteral("effort"), effort)
        .set(QStringLiteral("pick"), pick)
        .set(QStringLiteral("sentAt"), sentAt)
        .set(QStringLiteral("maker"), maker)
        .set(QStringLiteral("threadId"), threadId)
        .object();
}

const QStringList& AskTurnBody::codingKeys() {
    static const QStringList keys{QStringLiteral("message"), QStringLiteral("clientId"), QStringLiteral("attachments"), QStringLiteral("agentId"), QStringLiteral("engine"), QStringLiteral("model"), QStringLiteral("machine"), QStringLiteral("permissionMode"), QStringLiteral("effort"), QStringLiteral("pick"), QStringLiteral("sentAt"), QStringLiteral("maker"), QStringLiteral("threadId")};
    return keys;
}

const QStringList& AskTurnStarted::codingKeys() {
    static const QStringList keys{QStringLiteral("stored"), QStringLiteral("note"), QStringLiteral("duplicate"), QStringLiteral("userMessage"), QStringLiteral("assistantMessage"), QStringLiteral("cursor"), QStringLiteral("streams"), QStringLiteral("engineUsed"), QStringLiteral("fallbackFrom"), QStringLiteral("fallbackWhy")};
    return keys;
}

AskTurnStarted AskTurnStarted::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    AskTurnStarted answer;
    // The only key the answer must have. The others may be missing, but one of the wrong type
    // still fails the answer, and so does a message in it without an id. The answer to a card
    // action is more forgiving with the same keys.
    answer.stored = r.boolean(QStringLiteral("stored"));
    answer.note = r.optString(QStringLiteral("note"));
    answer.duplicate = r.optBool(QStringLiteral("duplicate"));
    answer.userMessage = r.optRecord<AskThreadMessage>(QStringLiteral("userMessage"));
    answer.assistantMessage = r.optRecord<AskThreadMessage>(QStringLiteral("assistantMessage"));
    answer.cursor = r.optInteger(QStringLiteral("cursor"));
    answer.streams = r.optBool(QStringLiteral("streams"));
    answer.engineUsed = r.optString(QStringLiteral("engineUsed"));
    answer.fallbackFrom = r.optString(QStringLiteral("fallbackFrom"));
    answer.fallbackWhy = r.optString(QStringLiteral("fallbackWhy"));
    return answer;
}

QString fallbackNotice(const std::optional<QString>& usedPick, const QString& chosenPick,
                       const std::optional<QString>& reason) {
    if (reason) {
        const QString sentence = reason->trimmed();
        // A reason long enough to be a full sentence stands alone: "The service is busy today."
        // has 26 graphemes and is returned as it is. A short one such as "Busy." only makes sense
        // after the names, so it is appended to the built note.
        if (graphemeCount(sentence) >= 25 &&
            (sentence.endsWith(QLatin1Char('.')) || sentence.endsWith(QLatin1Char('!'))))
            return sentence;
    }
    QString note = usedPick ? enginePickLabel(*usedPick) : QStringLiteral("Another AI");
    note += QStringLiteral(" answered instead of ") + enginePickLabel(chosenPick);
    // Without a reason the note ends in its own full stop. With one the reason closes the note, so
    // "Rate limit" gives "Another AI answered instead of …: Rate limit" when the AI used is
    // unknown.
    note += reason ? QStringLiteral(": ") + *reason : QStringLiteral(".");
    return note;
}

// These five belong together: a class that declares only its destructor or a copy gets no implicit
// moves, and moving a message would quietly copy all its lists. The noexcept on the moves lets
// containers such as std::vector move messages when they grow.
AskThreadMessage::AskThreadMessage(const AskThreadMessage&) = default;
AskThreadMessage::AskThreadMessage(AskThreadMessage&&) noexcept = default;
AskThreadMessage& AskThreadMessage::operator=(const AskThreadMessage&) = default;
AskThreadMessage& AskThreadMessage::operator=(AskThreadMessage&&) noexcept = default;
AskThreadMessage::~AskThreadMessage() = default;
// Compares member by member, so a new field joins equality by itself. The message's qHash below
// has to be extended by hand.
bool operator==(const AskThreadMessage&, const AskThreadMessage&) = default;

namespace {

// Hashes a surface's JSON as its equality compares it: null and a missing value alike, numbers by
// value, objects by key.
size_t hashJson(const QJsonValue& v, size_t seed) {
    // The number mixed in first marks the kind of value, so an empty array, an empty object and
    // null start from different seeds. JSON has one number type here, which makes 1 and 1.0 hash
    // alike.
    switch (v.type()) {
    case QJsonValue::Double: return qHashMulti(seed, 1, v.toDouble());
    case QJsonValue::String: return qHashMulti(seed, 2, v.toString());
    case QJsonValue::Bool: return qHashMulti(seed, 3, v.toBool());
    case QJsonValue::Array: {
        seed = qHash(4, seed);
        for (const QJsonValue& element : v.toArray()) seed = hashJson(element, seed);
        return seed;
    }
    case QJsonValue::Object: {
        seed = qHash(5, seed);
        const QJsonObject object = v.toObject();
        // QJsonObject iterates in key order, so {"b":1,"a":2} and {"a":2,"b":1} give the same
        // hash. The key seeds its value, which ties the two together.
        for (auto it = object.begin(); it != object.end(); ++it) seed = hashJson(it.value(), qHash(it.key(), seed));
        return seed;
    }
    // Null and undefined both end here.
    default: return qHash(0, seed);
    }
}

}

size_t qHash(const ToolStep& t, size_t seed) noexcept {
    // Nested calls run from the inside out: the required texts go in first and their hash seeds
    // the optional part. The hashes below are chained the same way.
    return qHashOptional(t.connectorId, qHashMulti(seed, t.toolName, t.displayName, t.logoUrl, t.verb));
}

size_t qHash(const ChatMedia& m, size_t seed) noexcept {
    return qHashOptional(m.name, qHashOptional(m.contentType, qHashMulti(seed, m.kind, m.url)));
}

size_t qHash(const RanOn::Route::Computer& c, size_t seed) noexcept {
    return qHashOptional(c.name, qHashOptional(c.id, seed));
}

size_t qHash(const RanOn::Route& r, size_t seed) noexcept {
    return qHashOptional(r.computer, qHashOptional(r.title, qHashOptional(r.kind, qHashOptional(r.id, seed))));
}

size_t qHash(const RanOn& r, size_t seed) noexcept {
    seed = qHashOptional(r.model, qHashOptional(r.makerName, qHashOptional(r.maker, seed)));
    return qHashOptional(r.line, qHashOptional(r.fallbackReason, qHashOptional(r.route, qHashOptional(r.modelName, seed))));
}

size_t qHash(const AskActionCard::Call& c, size_t seed) noexcept {
    seed = qHashMulti(seed, c.method, c.path);
    // The pairs go in by iteration order, so equal bodies hash alike as long as the map iterates
    // them in the same order, as a sorted map does.
    for (auto it = c.body.constKeyValueBegin(); it != c.body.constKeyValueEnd(); ++it)
        seed = qHashMulti(seed, it->first, it->second);
    return seed;
}

size_t qHash(const AskActionCard& c, size_t seed) noexcept {
    seed = qHashMulti(seed, c.action, c.label, c.approvalId, c.faceId);
    return qHashOptional(c.call, qHashOptional(c.optionId, seed));
}

size_t qHash(const AskReplyAction& a, size_t seed) noexcept {
    seed = qHashMulti(seed, a.kind, a.label);
    return qHashOptional(a.summary, qHashOptional(a.path, qHashOptional(a.id, seed)));
}

size_t qHash(const AskThreadMessage& m, size_t seed) noexcept {
    // Takes in every field that fromJson fills. A field left out would not break lookups, since
    // equal messages would still hash alike, but messages differing only there would collide.
    seed = qHashMulti(seed, m.id, m.seq, m.at, m.role, m.kind, m.title, m.body, m.state, m.updatedAt);
    seed = qHashOptional(m.employeeId, qHashOptional(m.approvalId, qHashOptional(m.approvalStatus, qHashOptional(m.replyTo, seed))));
    // The order of the elements counts, as it does in list equality: the same cards in another
    // order make a different message.
    seed = qHashRange(m.cards.begin(), m.cards.end(), seed);
    seed = qHashRange(m.actions.begin(), m.actions.end(), seed);
    seed = qHashOptional(m.ui, seed);
    for (const JSONValue& surface : m.surfaces) seed = hashJson(surface.json(), seed);
    seed = qHashOptional(m.step, qHashOptional(m.stepTool, qHashOptional(m.toolsUsed, qHashOptional(m.jobId, seed))));
    seed = qHashOptional(m.modeChip, qHashOptional(m.modeNote, qHashOptional(m.quickPick, qHashOptional(m.logos, seed))));
    seed = qHashOptional(m.reaction, qHashOptional(m.reactionOnly, qHashOptional(m.hasContext, seed)));
    seed = qHashRange(m.media.begin(), m.media.end(), seed);
    seed = qHashOptional(m.mediaJob, qHashOptional(m.mediaStatus, qHashOptional(m.ranOn, seed)));
    return qHashOptional(m.clientId, qHashOptional(m.threadId, seed));
}
