// The approvals: the list, decisions with their challenges and signatures, undo and take back,
// answers to questions, and the approval keys of the owner's devices. A key's secret is kept here, so
// every signed approve is checked the way the service checks it; a bad signature approves nothing.
// The demo adds one approval that another device decides first (the decision here meets a 409).

#include "Http.h"
#include "Options.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace {

// One confirmation handed to a client for one approval. approvalId, nonce, payloadHash and
// expiresAt go into the signed text; mode, expiresAtMs and used stay outside it and steer the
// checks here. The expiry is held twice: as the exact text the client signs, and as milliseconds
// for the comparison with the clock. Both must come from the same instant.
struct Challenge {
    QString approvalId;
    QString nonce;
    QString payloadHash;
    QString expiresAt;
    QString mode;
    qint64 expiresAtMs = 0;
    // Set once the challenge has been presented in good time for its own approval, so one
    // challenge can back one attempt at most.
    bool used = false;
};

// One line of the decision log, appended after an approve, a reject, a not_now or an answer has
// been carried out. Undo and take back leave the log as it is. The answer route fills this struct
// by position, so moving or inserting a field changes what that route stores unless its
// initializer changes too.
struct Decision {
    QString approvalId;
    QString decision;
    QString deviceName;
    QString deviceKind;
    QString deviceId;
    QString proof;  // "hmac", "hash" or "none"
    bool undo = false;
    QString at;
};

// A permission as it came in the request, plus the time it was saved. The permissions route fills
// it by position, so the order of the fields matters. A Book holds at most one rule for each pair
// of employeeId and actionKind.
struct Rule {
    QString scope;
    QString employeeId;
    QString actionKind;
    QString officeMode;
    QString at;
};

// What the approval routes keep per business, guarded by the store's mutex like everything else.
struct Book {
    // The secret stays in the base64url text it was registered with and is decoded anew for each
    // signature check.
    QHash<QString, QString> keys;  // device id -> secret
    // Challenge id -> challenge. A used one stays in the map with its mark, which is how a second
    // try with the same id is told apart from a fresh one.
    QHash<QString, Challenge> challenges;
    QList<Decision> decisions;
    // An id leaves this set the first time a challenge or decision touches that approval, so the
    // meeting with the other device happens once.
    QSet<QString> decidedElsewhere;  // approvals another device decides before this one gets there
    QList<Rule> rules;              // the always-allow rules
};
using Books = QHash<QString, Book>;

// Serves two ends: the id of the approval another device decides first, and the mark by which the
// setup sees that a workspace already has the demo approvals.
const QString elsewhereId = QStringLiteral("apr-1003");

// Builds the approval that looks open until someone acts on it: created 20 minutes ago, running
// out in 24 hours. Nothing in the record gives away that it will be lost to another device; that
// knowledge sits in Book::decidedElsewhere.
QJsonObject elsewhereApproval() {
    const QString created = Http::isoAt(Http::nowMs() - 20 * 60 * 1000);
    return {{QStringLiteral("id"), elsewhereId},
            {QStringLiteral("agentId"), QStringLiteral("writer")},
            {QStringLiteral("actionClass"), QStringLiteral("social.post")},
            {QStringLiteral("title"), QStringLiteral("Post the roastery's weekend hours")},
            {QStringLiteral("detail"), QStringLiteral("Saturday 8:00 to 14:00, Sunday closed, on the shop's page.")},
            {QStringLiteral("tier"), QStringLiteral("low")},
            {QStringLiteral("dangerous"), false},
            {QStringLiteral("createdAt"), created},
            {QStringLiteral("expiresAt"), Http::isoAt(Http::nowMs() + 24 * 3600 * 1000LL)},
            {QStringLiteral("status"), QStringLiteral("pending")}};
}

// Finds an approval by walking the array and gives the position of the first match, or -1, which
// the routes turn into a 404. The position holds as long as the array is not reordered or
// shortened; keep() relies on that when it writes the record back.
int indexOf(const Workspace& ws, const QString& id) {
    for (int i = 0; i < ws.approvals.size(); ++i)
        if (ws.approvals.at(i).toObject().value(QStringLiteral("id")).toString() == id) return i;
    return -1;
}

// Any one of three signs is enough: the dangerous flag, a risky approvalType, or a design that
// asks for biometrics. The risky names are compared with approvalType and not with actionClass, so
// a record that has just actionClass "payment.send" does not match the list. A missing field reads
// as false or empty and asks for nothing.
bool needsConfirmation(const QJsonObject& approval) {
    static const QStringList risky{QStringLiteral("spend"), QStringLiteral("deploy"), QStringLiteral("api_change"),
                                   QStringLiteral("hire"), QStringLiteral("email_client")};
    return approval.value(QStringLiteral("dangerous")).toBool() ||
           risky.contains(approval.value(QStringLiteral("approvalType")).toString()) ||
           approval.value(QStringLiteral("design")).toObject().value(QStringLiteral("requiresBiometric")).toBool();
}

// One JSON string as the service writes it in the signed text: `"` and `\` escaped, the short forms
// of \b \f \n \r \t, other control characters as \u00xx in lower case, everything else as it is.
QString canonicalString(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        // The escapes are chosen per UTF-16 unit. Characters outside ASCII pass through untouched
        // here and become UTF-8 later, in signedText().
        const ushort u = c.unicode();
        if (u == '"' || u == '\\') out += QLatin1Char('\\') + c;
        else if (u == '\b') out += QStringLiteral("\\b");
        else if (u == '\f') out += QStringLiteral("\\f");
        else if (u == '\n') out += QStringLiteral("\\n");
        else if (u == '\r') out += QStringLiteral("\\r");
        else if (u == '\t') out += QStringLiteral("\\t");
        else if (u < 0x20) out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else out += c;
    }
    return out + QLatin1Char('"');
}

// Writes the exact bytes both sides hash: four members in alphabetical order with no spaces, as
// UTF-8. The text is joined by hand because one changed space, member order or escape gives
// another hash and every signature would fail. An approval without a payload hash still has the
// member, with "" as its value.
QByteArray signedText(const Challenge& c) {
    return (QStringLiteral("{\"approvalId\":") + canonicalString(c.approvalId) + QStringLiteral(",\"expiresAt\":") +
            canonicalString(c.expiresAt) + QStringLiteral(",\"nonce\":") + canonicalString(c.nonce) +
            QStringLiteral(",\"payloadHash\":") + canonicalString(c.payloadHash) + QLatin1Char('}'))
        .toUtf8();
}

// Turns unpadded base64url into bytes: the two URL characters go back to the standard ones, then
// "=" fills the length up to a multiple of four. A 43-character secret gets one "=" and gives 32
// bytes.
QByteArray base64UrlDecode(QString text) {
    text.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (text.size() % 4) text += QLatin1Char('=');
    // The flag makes a stray character fail the whole decoding; without it Qt would skip the
    // character and decode the rest. Failure and empty input both end as an empty array, so
    // callers check the size of the result.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

// Puts a changed approval back and tells the chat message that carries it.
void keep(Workspace& ws, int index, const QJsonObject& approval) {
    // JSON values are copied when read, so a route's changes exist in its own copy until this
    // line. Every route that alters an approval must end here, with an index that still points at
    // the same record.
    ws.approvals.replace(index, approval);
    const QString id = approval.value(QStringLiteral("id")).toString();
    // The loop does not stop at the first hit: each message with this approval id gets the new
    // status, so the chat and the list agree.
    for (Message& message : ws.messages) {
        if (message.approvalId != id) continue;
        message.approvalStatus = approval.value(QStringLiteral("status")).toString();
        ws.touch(message);
    }
    // Runs once per change, also when no message carries the approval.
    ws.bump();
}

// Reads the optional "device" object of a request. Returns its name and, when kind is not null,
// writes the kind there. Without the object both come out empty, which the decision route treats
// as an unnamed device.
QString device(const QJsonObject& body, QString* kind) {
    const QJsonObject d = body.value(QStringLiteral("device")).toObject();
    if (kind) *kind = d.value(QStringLiteral("kind")).toString();
    return d.value(QStringLiteral("name")).toString();
}

// Time of day in the server's local zone for the audit lines, with no leading zero on the hour:
// five past nine is "9:05".
QString clock(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("H:mm")); }

// The approvals screens' demo: waiting ones of every kind (one running out within hours, one of tier
// "red", a designed one with a confirmation, a question, a note to save, one the service holds) and
// about thirty decided ones covering every settled status.
QJsonArray screenDemo() {
    // Read once, so that all ages and deadlines below are counted from the same instant.
    const qint64 now = Http::nowMs();
    const qint64 minute = 60 * 1000LL;
    // Makes the fields the demo records share, as a waiting approval created ageMin minutes ago.
    // Tier, expiry, design and question are left out, and each record adds those it needs; the
    // decided ones further down overwrite the status.
    auto base = [&](const QString& id, const QString& agent, const QString& action, const QString& title, const QString& detail,
                    qint64 ageMin) {
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("agentId"), agent},
                           {QStringLiteral("actionClass"), action},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("detail"), detail},
                           {QStringLiteral("dangerous"), false},
                           {QStringLiteral("createdAt"), Http::isoAt(now - ageMin * minute)},
                           {QStringLiteral("status"), QStringLiteral("pending")}};
    };
    QJsonArray list;
    QJsonObject soon = base(QStringLiteral("apr-2001"), QStringLiteral("support"), QStringLiteral("payment.send"),
                            QStringLiteral("Pay the milk supplier's invoice"), QStringLiteral("Invoice 2291, due today: 184.20 EUR."), 40);
    soon.insert(QStringLiteral("tier"), QStringLiteral("medium"));
    // Three hours from now, counted in minutes: 3 * 60 * minute. The red one below gets 30 hours
    // the same way and the designed one 20.
    soon.insert(QStringLiteral("expiresAt"), Http::isoAt(now + 3 * 60 * minute));
    list.append(soon);

    QJsonObject red = base(QStringLiteral("apr-2002"), QStringLiteral("ops"), QStringLiteral("inventory.order"),
                           QStringLiteral("Order 40 kg of green coffee"), QStringLiteral("The stock runs out next Tuesday."), 90);
    red.insert(QStringLiteral("tier"), QStringLiteral("red"));
    red.insert(QStringLiteral("expiresAt"), Http::isoAt(now + 30 * 60 * minute));
    list.append(red);

    QJsonObject designed = base(QStringLiteral("apr-2003"), QStringLiteral("writer"), QStringLiteral("email.send"),
                                QStringLiteral("Email the landlord about the leak"), QString(), 15);
    designed.insert(QStringLiteral("tier"), QStringLiteral("medium"));
    designed.insert(QStringLiteral("expiresAt"), Http::isoAt(now + 20 * 60 * minute));
    // The undoWindowS of 30 inside is what the decision route reads: an approve that asks for undo
    // is held for 30 seconds, one that does not goes straight to done. The confirmation entry is
    // not what needsConfirmation() looks at, so this record takes an approve without a challenge.
    designed.insert(QStringLiteral("design"),
                    QJsonObject{{QStringLiteral("willDo"), QStringLiteral("Send the landlord this email?")},
                                {QStringLiteral("found"), QStringLiteral("Water came through the back-room ceiling twice this week; "
                                                                         "the second time it reached the flour sacks.")},
                                {QStringLiteral("preview"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("email")},
                                                                        {QStringLiteral("title"), QStringLiteral("To: Mr Berger")},
                                                                        {QStringLiteral("body"), QStringLiteral("Hello Mr Berger,\nthe ceiling in the back room leaks again.\nCould someone come by this week?")}}},
                                {QStringLiteral("impact"), QStringLiteral("A repair this week saves about 300 EUR of stock")},
                                {QStringLiteral("risk"), QJsonObject{{QStringLiteral("level"), QStringLiteral("high")},
                                                                     {QStringLiteral("line"), QStringLiteral("Goes out under your name")},
                                                                     {QStringLiteral("reversible"), false}}},
                                {QStringLiteral("tools"), QJsonArray{QStringLiteral("gmail")}},
                                {QStringLiteral("undoWindowS"), 30},
                                {QStringLiteral("confirmation"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("chat")}}}});
    list.append(designed);

    QJsonObject question = base(QStringLiteral("apr-2004"), QStringLiteral("ops"), QStringLiteral("owner.question"),
                                QStringLiteral("Which roast for the weekend?"), QString(), 25);
    // The "decision" object is what makes an approval a question; the answer route refuses a
    // record without it. The option ids here are the values it accepts as optionId, besides "own"
    // for a typed answer.
    question.insert(QStringLiteral("decision"),
                    QJsonObject{{QStringLiteral("question"), QStringLiteral("Which roast should the weekend special be?")},
                                {QStringLiteral("options"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("light")},
                                                                                   {QStringLiteral("label"), QStringLiteral("The light Ethiopian")}},
                                                                       QJsonObject{{QStringLiteral("id"), QStringLiteral("dark")},
                                                                                   {QStringLiteral("label"), QStringLiteral("The dark Sumatra")}}}}});
    list.append(question);

    QJsonObject learned = base(QStringLiteral("apr-2005"), QStringLiteral("ops"), QStringLiteral("mind.save"),
                               QStringLiteral("Save 3 things I learned about the shop"),
                               QStringLiteral("Opening hours, the milk supplier, and who closes on Fridays."), 5);
    learned.insert(QStringLiteral("tier"), QStringLiteral("low"));
    // This design has no undoWindowS, so an approve is carried out at once even when the request
    // asks for undo.
    learned.insert(QStringLiteral("design"), QJsonObject{{QStringLiteral("willDo"), QStringLiteral("Save 3 things I learned about the shop")},
                                                         {QStringLiteral("found"), QStringLiteral("Opening hours, the milk supplier, and who closes on Fridays.")}});
    list.append(learned);

    QJsonObject held = base(QStringLiteral("apr-2006"), QStringLiteral("writer"), QStringLiteral("social.post"),
                            QStringLiteral("Post the new pastry on the shop's page"), QString(), 3);
    held.insert(QStringLiteral("tier"), QStringLiteral("low"));
    // This one stays "pending" as its status while its design is "held". That pair is what the
    // list route looks for: the first listing after the 15 minutes turns it into an approved one,
    // and until then the undo route can still stop it.
    held.insert(QStringLiteral("design"), QJsonObject{{QStringLiteral("willDo"), QStringLiteral("Post the new pastry")},
                                                      {QStringLiteral("preview"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("post")},
                                                                                              {QStringLiteral("body"), QStringLiteral("New: cardamom buns, Saturdays only.")}}},
                                                      {QStringLiteral("state"), QStringLiteral("held")},
                                                      {QStringLiteral("heldUntil"), Http::isoAt(now + 15 * minute)},
                                                      {QStringLiteral("undoWindowS"), 30},
                                                      {QStringLiteral("decider"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Ana")},
                                                                                              {QStringLiteral("device"), QStringLiteral("Ana's phone")}}}});
    list.append(held);

    // Decided ones: every settled status, newest a few minutes ago.
    const QStringList statuses{QStringLiteral("approved"), QStringLiteral("rejected"), QStringLiteral("expired"), QStringLiteral("answered"),
                               QStringLiteral("skipped"),  QStringLiteral("deferred"), QStringLiteral("not_now")};
    const QStringList titles{QStringLiteral("Refund table 4's order"), QStringLiteral("Raise the flat white price"),
                             QStringLiteral("Reply to the review on the map"), QStringLiteral("Book the espresso machine service"),
                             QStringLiteral("Move the Tuesday shift")};
    // Gives ids apr-3000 to apr-3029. Seven statuses and five titles are dealt out in turn by the
    // remainder of i, so the pairs vary from row to row.
    for (int i = 0; i < 30; ++i) {
        QJsonObject done = base(QStringLiteral("apr-3%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("ops"),
                                QStringLiteral("shop.task"), titles.at(i % titles.size()), QString(), 60 * 24 + i * 90);
        done.insert(QStringLiteral("status"), statuses.at(i % statuses.size()));
        // Decided 10 + 85 * i minutes ago, created 1440 + 90 * i minutes ago. The last one (i =
        // 29) was created 4050 and decided 2475 minutes ago, so a decision comes after its
        // creation throughout.
        done.insert(QStringLiteral("decidedAt"), Http::isoAt(now - (10 + i * 85) * minute));
        // Every third record goes without a decider, to show that case too. The others alternate
        // by parity: i = 0 is "you", i = 1 is "Ana", i = 2 has nobody.
        if (i % 3 != 2) done.insert(QStringLiteral("decidedBy"), i % 2 ? QStringLiteral("Ana") : QStringLiteral("you"));
        list.append(done);
    }
    return list;
}

// The Done list's older pages: forty more decided ones, days to weeks back, of every settled status;
// some were approved on another device and can still be taken back.
QJsonArray settledDemo() {
    const qint64 now = Http::nowMs();
    const qint64 hour = 3600 * 1000LL;
    const QStringList statuses{QStringLiteral("approved"), QStringLiteral("rejected"), QStringLiteral("expired"), QStringLiteral("answered"),
                               QStringLiteral("skipped"),  QStringLiteral("deferred"), QStringLiteral("not_now"), QStringLiteral("denied")};
    const QStringList titles{QStringLiteral("Pay the bakery's weekly invoice"), QStringLiteral("Email the wholesale list"),
                             QStringLiteral("Reorder paper filters"), QStringLiteral("Post the Sunday brunch menu"),
                             QStringLiteral("Refund a double card charge")};
    QJsonArray list;
    // Forty records over eight statuses give five of each. The newest was decided 58 hours ago,
    // while the oldest from screenDemo() was decided about 41 hours ago, so these come after all
    // of those when sorted newest first. The last one (i = 39) lies 838 hours back, about five
    // weeks.
    for (int i = 0; i < 40; ++i) {
        const QString status = statuses.at(i % statuses.size());
        QJsonObject done{{QStringLiteral("id"), QStringLiteral("apr-4%1").arg(i, 3, 10, QLatin1Char('0'))},
                         {QStringLiteral("agentId"), i % 2 ? QStringLiteral("finance") : QStringLiteral("writer")},
                         {QStringLiteral("actionClass"), QStringLiteral("shop.task")},
                         {QStringLiteral("title"), titles.at(i % titles.size())},
                         {QStringLiteral("detail"), QString()},
                         {QStringLiteral("dangerous"), false},
                         {QStringLiteral("createdAt"), Http::isoAt(now - (60 + i * 20) * hour)},
                         {QStringLiteral("decidedAt"), Http::isoAt(now - (58 + i * 20) * hour)},
                         {QStringLiteral("status"), status}};
        // Approved ones sit at i = 0, 8, 16, 24 and 32; the second condition keeps 0, 16 and 32,
        // so three records carry the other device's name and a takeBack line.
        if (status == QLatin1String("approved") && i % 16 == 0) {
            done.insert(QStringLiteral("design"),
                        QJsonObject{{QStringLiteral("willDo"), QStringLiteral("Send the wholesale price list to 14 cafés")},
                                    {QStringLiteral("decider"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Ana")},
                                                                            {QStringLiteral("device"), QStringLiteral("Ana's phone")},
                                                                            {QStringLiteral("at"), Http::isoAt(now - (58 + i * 20) * hour)}}},
                                    {QStringLiteral("takeBack"), QJsonObject{{QStringLiteral("line"), QStringLiteral("Recalls the email")}}}});
        }
        list.append(done);
    }
    return list;
}

// A page cursor of the settled list, as the service makes it opaque: it holds a space and a "/".
QString settledCursor(qsizetype offset) { return QStringLiteral("after %1/settled").arg(offset); }

// The reverse of settledCursor(): "after 30/settled" gives 30. The pattern is anchored at both
// ends, so a text of another form gives nullopt and the route answers 400 instead of starting
// again at the first page.
std::optional<qsizetype> settledOffset(const QString& cursor) {
    static const QRegularExpression form(QStringLiteral("^after (\\d+)/settled$"));
    const QRegularExpressionMatch match = form.match(cursor);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toLongLong();
}

}

// Seeds the demo approvals first, then registers the routes. The handlers share one Books through
// a shared pointer copied into each of them, which keeps it alive after this function returns.
// They take no lock of their own; the setup block does, and gives it back before the first route
// is added.
void addApprovalRoutes(Router& router, Services& services) {
    Store& store = services.store;
    auto books = std::make_shared<Books>();
    {
        std::lock_guard lock(store.mutex);
        for (auto& [business, ws] : store.workspaces) {
            // A workspace without approvals stays empty, and one that already has the marker id is
            // left alone, so its records are not added twice.
            if (ws.approvals.isEmpty() || indexOf(ws, elsewhereId) >= 0) continue;
            ws.approvals.append(elsewhereApproval());
            (*books)[business].decidedElsewhere.insert(elsewhereId);
            for (const QJsonValue& approval : screenDemo()) ws.approvals.append(approval);
            for (const QJsonValue& approval : settledDemo()) ws.approvals.append(approval);
        }
        // Made-up waiting approvals after the demo's own, for figures at a measured size.
        if (const int extra = services.options.demoSize.approvals; extra > 0) {
            // The extra ones go to the default business alone, whether or not the loop above added
            // the demo records there.
            Workspace& ws = store.workspaces[store.defaultBusiness];
            const QStringList bots{QStringLiteral("finance"), QStringLiteral("research"), QStringLiteral("writer")};
            // Ids run from apr-fill-0. Every third one, starting with the first, is tier "red".
            // Expiry goes from 2 to 29 days ahead and then starts over: i = 27 gets 29 days, i =
            // 28 gets 2 again. Creation moves back one minute per record, so the first is the
            // newest.
            for (int i = 0; i < extra; ++i)
                ws.approvals.append(QJsonObject{
                    {QStringLiteral("id"), QStringLiteral("apr-fill-%1").arg(i)},
                    {QStringLiteral("agentId"), bots.at(i % bots.size())},
                    {QStringLiteral("actionClass"), QStringLiteral("payment.send")},
                    {QStringLiteral("title"), QStringLiteral("Pay invoice %1").arg(i)},
                    {QStringLiteral("detail"), QStringLiteral("Invoice %1 from the dairy, due this month.").arg(i)},
                    {QStringLiteral("tier"), i % 3 ? QStringLiteral("medium") : QStringLiteral("red")},
                    {QStringLiteral("dangerous"), false},
                    {QStringLiteral("createdAt"), Http::isoAt(Http::nowMs() - (60 + i) * 60 * 1000LL)},
                    {QStringLiteral("expiresAt"), Http::isoAt(Http::nowMs() + (2 + i % 28) * 24 * 3600 * 1000LL)},
                    {QStringLiteral("status"), QStringLiteral("pending")}});
        }
    }

    // ?status=pending lists the waiting ones, ?status=all (or none) every one. A hold whose time has
    // passed is carried out first. With ?limit= (1 to 100) the list is a page, newest first (decidedAt,
    // else createdAt), of the records after the first &offset= (0 by default).
    router.add("GET", QStringLiteral("/api/world/approvals"), Guard::User, [](Call& call) {
        Workspace& ws = *call.workspace;
        // Goes by index because keep() replaces the record at that position during the walk. This
        // step comes before the filter below; otherwise a hold that has just run out would still
        // be listed as waiting.
        for (int i = 0; i < ws.approvals.size(); ++i) {
            QJsonObject approval = ws.approvals.at(i).toObject();
            QJsonObject design = approval.value(QStringLiteral("design")).toObject();
            if (approval.value(QStringLiteral("status")).toString() != QLatin1String("pending") ||
                design.value(QStringLiteral("state")).toString() != QLatin1String("held"))
                continue;
            const QDateTime until = QDateTime::fromString(design.value(QStringLiteral("heldUntil")).toString(), Qt::ISODateWithMs);
            // A hold with no readable end time is left as it is, neither carried out nor dropped.
            if (!until.isValid() || until.toMSecsSinceEpoch() > Http::nowMs()) continue;
            design.insert(QStringLiteral("state"), QStringLiteral("done"));
            approval.insert(QStringLiteral("design"), design);
            approval.insert(QStringLiteral("status"), QStringLiteral("approved"));
            // The decision is dated to the moment the hold ended, not to this request. A hold
            // until 10:15 that is first listed at 10:40 gets 10:15, and so takes its right place
            // in the sorted pages.
            approval.insert(QStringLiteral("decidedAt"), design.value(QStringLiteral("heldUntil")));
            keep(ws, i, approval);
        }
        const QString status = call.query("status");
        if (!status.isEmpty() && status != QLatin1String("pending") && status != QLatin1String("all"))
            return Http::sendError(call.res, 400, QStringLiteral("That is not a status to list."));
        // A copy, so that sorting and cutting below leave the stored order of the workspace alone.
        QList<QJsonObject> listed;
        for (const QJsonValue& approval : ws.approvals)
            if (status != QLatin1String("pending") || approval.toObject().value(QStringLiteral("status")).toString() == QLatin1String("pending"))
                listed.append(approval.toObject());
        // Either parameter switches paging on, but limit is then required: an offset alone leaves
        // limit unreadable and ends in the 400 for the page size. With neither, the whole list
        // goes out in stored order.
        if (!call.query("limit").isEmpty() || !call.query("offset").isEmpty()) {
            bool limitRead = false;
            // Starts as true because a missing offset is not parsed at all and counts as 0.
            bool offsetRead = true;
            const int limit = call.query("limit").toInt(&limitRead);
            const qsizetype offset = call.query("offset").isEmpty() ? 0 : call.query("offset").toLongLong(&offsetRead);
            if (!limitRead || limit < 1 || limit > 100) return Http::sendError(call.res, 400, QStringLiteral("That is not a page size."));
            if (!offsetRead || offset < 0) return Http::sendError(call.res, 400, QStringLiteral("That page is not known."));
            // Takes the decision time, or the creation time of a record not yet decided. The times
            // are compared as text, which gives the order in time as long as all are written in
            // the same ISO form.
            const auto moment = [](const QJsonObject& a) {
                return a.value(QStringLiteral("decidedAt")).toString(a.value(QStringLiteral("createdAt")).toString());
            };
            // Stable, so records with equal times keep their stored order and do not swap places
            // between two page requests.
            std::stable_sort(listed.begin(), listed.end(), [&moment](const QJsonObject& a, const QJsonObject& b) { return moment(a) > moment(b); });
            // An offset at or past the end gives an empty page with status 200, not an error. The
            // last page may be short: offset 90 with limit 30 over 100 records gives 10.
            listed = offset < listed.size() ? listed.mid(offset, limit) : QList<QJsonObject>{};
        }
        QJsonArray list;
        for (const QJsonObject& approval : std::as_const(listed)) list.append(approval);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("approvals"), list}});
    });

    // The decided ones a page at a time, newest first (decidedAt, else createdAt): ?limit= (1 to 100,
    // 30 by default) and the opaque &cursor= of the page before.
    router.add("GET", QStringLiteral("/api/world/approvals/settled"), Guard::User, [](Call& call) {
        const Workspace& ws = *call.workspace;
        QList<QJsonObject> settled;
        // Whatever is not "pending" counts as settled, so a new status shows up here without a
        // change. A held record that is still "pending" is left out, and this route does not carry
        // out holds; the list route does.
        for (const QJsonValue& value : ws.approvals)
            if (value.toObject().value(QStringLiteral("status")).toString() != QLatin1String("pending")) settled.append(value.toObject());
        const auto key = [](const QJsonObject& a) {
            return a.value(QStringLiteral("decidedAt")).toString(a.value(QStringLiteral("createdAt")).toString());
        };
        std::stable_sort(settled.begin(), settled.end(), [&key](const QJsonObject& a, const QJsonObject& b) { return key(a) > key(b); });
        // Text that is not a number reads as 0 and so falls under the same 400 as a size out of
        // range.
        const int limit = call.query("limit").isEmpty() ? 30 : call.query("limit").toInt();
        if (limit < 1 || limit > 100) return Http::sendError(call.res, 400, QStringLiteral("That is not a page size."));
        qsizetype offset = 0;
        if (!call.query("cursor").isEmpty()) {
            const std::optional<qsizetype> at = settledOffset(call.query("cursor"));
            if (!at) return Http::sendError(call.res, 400, QStringLiteral("That page is not known."));
            offset = *at;
        }
        QJsonArray items;
        for (qsizetype i = offset; i < settled.size() && i < offset + limit; ++i) items.append(settled.at(i));
        QJsonObject page{{QStringLiteral("limit"), limit}};
        // The next cursor is there just when records remain, so its absence tells the client to
        // stop. With 70 settled ones and 30 a page, the first two pages point to 30 and 60, and
        // the third has no next.
        if (offset + limit < settled.size()) page.insert(QStringLiteral("next"), settledCursor(offset + limit));
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("page"), page}});
    });

    // An always-allow rule: the bot may do this kind of action and tell the owner afterwards.
    router.add("POST", QStringLiteral("/api/world/permissions"), Guard::User, [books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Rule rule{body->value(QStringLiteral("scope")).toString(), body->value(QStringLiteral("employeeId")).toString(),
                  body->value(QStringLiteral("actionKind")).toString(), body->value(QStringLiteral("officeMode")).toString(), Http::isoNow()};
        // One form of rule is accepted: scope "employee_kind", mode "allowed", and both the bot
        // and the kind of action named. Anything else is refused before the book is touched.
        if (rule.scope != QLatin1String("employee_kind") || rule.employeeId.isEmpty() || rule.actionKind.isEmpty() ||
            rule.officeMode != QLatin1String("allowed"))
            return Http::sendError(call.res, 400, QStringLiteral("That rule is not complete."));
        Book& book = (*books)[call.workspace->businessId];
        // Drops the earlier rule for the same bot and action, so saving twice replaces it and
        // renews its time. The approval routes here do not consult the rules; they are kept and
        // shown in the admin view.
        book.rules.removeIf([&](const Rule& kept) { return kept.employeeId == rule.employeeId && kept.actionKind == rule.actionKind; });
        book.rules.append(rule);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("saved"), true}});
    });

    // Before it is decided, a decision meets the other device's: the approval turns skipped there.
    auto decidedElsewhere = [books](Workspace& ws, int index) {
        Book& book = (*books)[ws.businessId];
        QJsonObject approval = ws.approvals.at(index).toObject();
        // remove() tells whether the id was in the set and takes it out in the same step, so the
        // first call for such an approval settles it and later calls return false without a
        // change.
        if (!book.decidedElsewhere.remove(approval.value(QStringLiteral("id")).toString())) return false;
        // With the status no longer "pending", the calling route's own check answers 409. The
        // callers ignore the return value and depend on this change, so they must read the
        // approval again after the call.
        approval.insert(QStringLiteral("status"), QStringLiteral("rejected"));
        approval.insert(QStringLiteral("decidedBy"), QStringLiteral("Ana on her phone"));
        approval.insert(QStringLiteral("decidedAt"), Http::isoNow());
        keep(ws, index, approval);
        return true;
    };

    // Hands out a challenge for any approval still waiting, whether or not it needs one; the
    // decision route decides that. The order is fixed: find the record, let the other device go
    // first, then read it afresh and check the status.
    router.add("POST", QStringLiteral("/api/world/approvals/:id/challenge"), Guard::User, [books, decidedElsewhere](Call& call) {
        Workspace& ws = *call.workspace;
        const int index = indexOf(ws, call.param("id"));
        if (index < 0) return Http::sendError(call.res, 404, QStringLiteral("This approval is not here any more."));
        decidedElsewhere(ws, index);
        const QJsonObject approval = ws.approvals.at(index).toObject();
        if (approval.value(QStringLiteral("status")).toString() != QLatin1String("pending"))
            return Http::sendError(call.res, 409, QStringLiteral("Someone already decided this one."));
        Book& book = (*books)[ws.businessId];
        Challenge challenge;
        challenge.approvalId = approval.value(QStringLiteral("id")).toString();
        challenge.nonce = Http::randomToken(18);
        challenge.payloadHash = approval.value(QStringLiteral("payloadHash")).toString();
        // Good for five minutes. The text form on the next line is made from this same number, so
        // what the client signs and what the server compares cannot drift apart.
        challenge.expiresAtMs = Http::nowMs() + 5 * 60 * 1000;
        challenge.expiresAt = Http::isoAt(challenge.expiresAtMs);
        // With a key on file the service wants it; without one the hash of the text will do.
        challenge.mode = book.keys.isEmpty() ? QStringLiteral("nonce") : QStringLiteral("device_key");
        const QString challengeId = QStringLiteral("ch_") + Http::randomToken(9);
        // The mode is stored with the challenge, so a key registered afterwards does not change
        // what this challenge asks for; the next one will ask for the key.
        book.challenges.insert(challengeId, challenge);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("challengeId"), challengeId},
                                                  {QStringLiteral("approvalId"), challenge.approvalId},
                                                  {QStringLiteral("nonce"), challenge.nonce},
                                                  {QStringLiteral("payloadHash"), challenge.payloadHash},
                                                  {QStringLiteral("expiresAt"), challenge.expiresAt},
                                                  {QStringLiteral("mode"), challenge.mode}});
    });

    router.add("POST", QStringLiteral("/api/world/approvals/:id"), Guard::User, [books, decidedElsewhere](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        const int index = indexOf(ws, call.param("id"));
        if (index < 0) return Http::sendError(call.res, 404, QStringLiteral("This approval is not here any more."));
        // Must come before the approval is read on the next line; a copy taken earlier would still
        // say "pending" and the decision would go through.
        decidedElsewhere(ws, index);
        QJsonObject approval = ws.approvals.at(index).toObject();
        if (approval.value(QStringLiteral("status")).toString() != QLatin1String("pending"))
            return Http::sendError(call.res, 409, QStringLiteral("Someone already decided this one."));
        const QString decision = body->value(QStringLiteral("decision")).toString();
        Book& book = (*books)[ws.businessId];
        Decision record;
        record.approvalId = approval.value(QStringLiteral("id")).toString();
        record.decision = decision;
        record.deviceName = device(*body, &record.deviceKind);
        record.at = Http::isoNow();
        // Stays "none" for a reject, a not_now and an approve that needs no confirmation; the
        // branches below change it when a signature is checked.
        record.proof = QStringLiteral("none");

        // Turning something down or putting it off needs no challenge, so both are settled here,
        // before the confirmation step. "reject" is stored as "rejected" and "not_now" as
        // "deferred"; either way the approval stops being pending.
        if (decision == QLatin1String("reject") || decision == QLatin1String("not_now")) {
            approval.insert(QStringLiteral("status"), decision == QLatin1String("reject") ? QStringLiteral("rejected") : QStringLiteral("deferred"));
            approval.insert(QStringLiteral("decidedBy"), QStringLiteral("you"));
            approval.insert(QStringLiteral("decidedAt"), record.at);
            keep(ws, index, approval);
            book.decisions.append(record);
            return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
        }
        if (decision != QLatin1String("approve"))
            return Http::sendError(call.res, 400, QStringLiteral("The decision must be approve, reject or not_now."));

        if (needsConfirmation(approval)) {
            const QString challengeId = body->value(QStringLiteral("challengeId")).toString();
            const auto found = book.challenges.find(challengeId);
            // The end() test must stay first, as the others read through the iterator. An unknown
            // id, a challenge made for another approval, a used one and an expired one all get the
            // same answer.
            if (found == book.challenges.end() || found->approvalId != record.approvalId || found->used ||
                found->expiresAtMs < Http::nowMs())
                return Http::sendError(call.res, 403, QStringLiteral("This approval needs a fresh confirmation. Nothing was approved."));
            // Marked before the signature is looked at, so a wrong signature uses the challenge up
            // as well and the client has to fetch a new one for its next try. It is set through
            // the iterator, which changes the stored challenge and not a copy.
            found->used = true;
            // Built from the stored challenge, not from the request, so a client cannot swap in
            // another payload hash or a later expiry.
            const QByteArray text = signedText(*found);
            const QString signedHash = body->value(QStringLiteral("signedHash")).toString();
            const QString deviceId = body->value(QStringLiteral("deviceId")).toString();
            QString expected;
            // A device id chooses the keyed proof: HMAC-SHA256 over the text with that device's
            // secret. Without one, the plain SHA-256 of the text is accepted, but only for a
            // challenge issued while the business had no key on file.
            if (!deviceId.isEmpty()) {
                // An unknown device gives an empty secret, which decodes to zero bytes and fails
                // the size check below, so no signature is ever computed with an empty key.
                const QByteArray key = base64UrlDecode(book.keys.value(deviceId));
                if (key.size() != 32)
                    return Http::sendError(call.res, 403, QStringLiteral("This device has no approval key here. Nothing was approved."));
                expected = QString::fromLatin1(QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Sha256).toHex());
                record.proof = QStringLiteral("hmac");
            } else {
                // Without this check a client could leave out its device id and get by with the
                // plain hash although keys are on file.
                if (found->mode == QLatin1String("device_key"))
                    return Http::sendError(call.res, 403, QStringLiteral("This approval needs your device key. Nothing was approved."));
                expected = QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
                record.proof = QStringLiteral("hash");
            }
            // An exact comparison with lower-case hex of 64 characters; the same digest in
            // capitals does not match. Up to this point the approval itself is unchanged, so a
            // refusal leaves it pending.
            if (signedHash != expected)
                return Http::sendError(call.res, 403, QStringLiteral("The approval signature did not match. Nothing was approved."));
            record.deviceId = deviceId;
        }

        QJsonObject design = approval.value(QStringLiteral("design")).toObject();
        // A missing window reads as 0, and a fraction is cut off: 30.9 becomes 30 seconds.
        const qint64 window = qint64(design.value(QStringLiteral("undoWindowS")).toDouble());
        record.undo = body->value(QStringLiteral("undo")).toBool();
        const QString who = record.deviceName.isEmpty() ? QStringLiteral("you") : QStringLiteral("you on ") + record.deviceName;
        approval.insert(QStringLiteral("status"), QStringLiteral("approved"));
        approval.insert(QStringLiteral("decidedBy"), QStringLiteral("you"));
        approval.insert(QStringLiteral("decidedAt"), record.at);
        // The biometric entry follows from the proof: true after a checked "hmac" or "hash", false
        // when no confirmation was needed.
        design.insert(QStringLiteral("decider"), QJsonObject{{QStringLiteral("name"), QStringLiteral("you")},
                                                             {QStringLiteral("device"), record.deviceName},
                                                             {QStringLiteral("deviceKind"), record.deviceKind},
                                                             {QStringLiteral("at"), record.at},
                                                             {QStringLiteral("biometric"), record.proof != QLatin1String("none")}});
        // Both are needed: the request asks for undo and the design allows time for it. The status
        // is "approved" either way; the hold shows in the design's state alone, which is why the
        // undo route looks there.
        const bool held = record.undo && window > 0;
        if (held) {
            design.insert(QStringLiteral("state"), QStringLiteral("held"));
            // The window counts from now in milliseconds: 30 seconds gives now + 30000. The undo
            // route reads this text back to decide whether it is still in time.
            design.insert(QStringLiteral("heldUntil"), Http::isoAt(Http::nowMs() + window * 1000));
            design.insert(QStringLiteral("auditLine"), QStringLiteral("Approved by %1, %2. It goes out in %3 seconds.")
                                                           .arg(who, clock(Http::nowMs())).arg(window));
        } else {
            design.insert(QStringLiteral("state"), QStringLiteral("done"));
            design.insert(QStringLiteral("auditLine"), QStringLiteral("Approved by %1, %2.").arg(who, clock(Http::nowMs())));
        }
        // design is a copy, so it has to go back into the approval before keep() stores it;
        // otherwise the state and the audit line would be lost.
        approval.insert(QStringLiteral("design"), design);
        keep(ws, index, approval);
        book.decisions.append(record);
        QJsonObject answer{{QStringLiteral("approval"), approval}, {QStringLiteral("design"), design}};
        // Added just for a hold; otherwise the member is absent, not false.
        if (held) answer.insert(QStringLiteral("held"), true);
        Http::sendJson(call.res, 200, answer);
    });

    // Stops a held approval before its time is up. It goes by the design's state and heldUntil,
    // not by the status, so it works for one approved with undo (status "approved") as well as for
    // one held from the start (status "pending").
    router.add("POST", QStringLiteral("/api/world/approvals/:id/undo"), Guard::User, [](Call& call) {
        Workspace& ws = *call.workspace;
        const int index = indexOf(ws, call.param("id"));
        if (index < 0) return Http::sendError(call.res, 404, QStringLiteral("This approval is not here any more."));
        QJsonObject approval = ws.approvals.at(index).toObject();
        QJsonObject design = approval.value(QStringLiteral("design")).toObject();
        const QDateTime until = QDateTime::fromString(design.value(QStringLiteral("heldUntil")).toString(), Qt::ISODateWithMs);
        // A second undo ends here too, since the first one changed the state and removed the end
        // time.
        if (design.value(QStringLiteral("state")).toString() != QLatin1String("held") || !until.isValid() ||
            until.toMSecsSinceEpoch() < Http::nowMs())
            return Http::sendError(call.res, 409, QStringLiteral("Too late to undo: it already went out."));
        const QString line = QStringLiteral("Undone by you, %1. Nothing was sent.").arg(clock(Http::nowMs()));
        design.insert(QStringLiteral("state"), QStringLiteral("undone"));
        design.remove(QStringLiteral("heldUntil"));
        design.insert(QStringLiteral("auditLine"), line);
        approval.insert(QStringLiteral("design"), design);
        // "skipped" keeps the approval out of the waiting list and also out of reach of the
        // reverse route, which wants "approved".
        approval.insert(QStringLiteral("status"), QStringLiteral("skipped"));
        keep(ws, index, approval);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("words"), line}, {QStringLiteral("design"), design}});
    });

    // Takes back an approval that went through. The status stays "approved" and just the design's
    // state turns to "reversed", so the record keeps its place among the settled ones.
    router.add("POST", QStringLiteral("/api/world/approvals/:id/reverse"), Guard::User, [](Call& call) {
        Workspace& ws = *call.workspace;
        const int index = indexOf(ws, call.param("id"));
        if (index < 0) return Http::sendError(call.res, 404, QStringLiteral("This approval is not here any more."));
        QJsonObject approval = ws.approvals.at(index).toObject();
        QJsonObject design = approval.value(QStringLiteral("design")).toObject();
        // The state check is what refuses a second take back, because the status alone would still
        // allow it. A takeBack entry is not required.
        if (approval.value(QStringLiteral("status")).toString() != QLatin1String("approved") ||
            design.value(QStringLiteral("state")).toString() == QLatin1String("reversed"))
            return Http::sendError(call.res, 409, QStringLiteral("There is nothing to take back here."));
        const QString line = QStringLiteral("Taken back by you, %1.").arg(clock(Http::nowMs()));
        design.insert(QStringLiteral("state"), QStringLiteral("reversed"));
        design.insert(QStringLiteral("auditLine"), line);
        // Removed so that the stored record no longer offers what has just been done.
        design.remove(QStringLiteral("takeBack"));
        approval.insert(QStringLiteral("design"), design);
        keep(ws, index, approval);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("words"), line}, {QStringLiteral("design"), design}});
    });

    router.add("POST", QStringLiteral("/api/world/approvals/:id/answer"), Guard::User, [books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        const int index = indexOf(ws, call.param("id"));
        if (index < 0) return Http::sendError(call.res, 404, QStringLiteral("This approval is not here any more."));
        QJsonObject approval = ws.approvals.at(index).toObject();
        QJsonObject question = approval.value(QStringLiteral("decision")).toObject();
        // Checked before the status, so an ordinary approval gets 422 even when it is already
        // decided; 409 is kept for questions that were settled.
        if (question.isEmpty()) return Http::sendError(call.res, 422, QStringLiteral("This approval asks no question."));
        if (approval.value(QStringLiteral("status")).toString() != QLatin1String("pending"))
            return Http::sendError(call.res, 409, QStringLiteral("This question was already answered."));
        const QString optionId = body->value(QStringLiteral("optionId")).toString();
        QString label;
        // "own" is a reserved id for a typed answer and is tested first, so an option with that id
        // could not be reached. Spaces alone count as no answer.
        if (optionId == QLatin1String("own")) {
            label = body->value(QStringLiteral("text")).toString().trimmed();
            if (label.isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("Write an answer first."));
        } else {
            for (const auto& option : question.value(QStringLiteral("options")).toArray())
                if (option.toObject().value(QStringLiteral("id")).toString() == optionId)
                    label = option.toObject().value(QStringLiteral("label")).toString();
            // An unknown option id leaves the label empty, and so does an option without a label;
            // both are refused before anything is stored.
            if (label.isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("That is not one of the answers."));
        }
        // Read once, so the answer, the approval's decidedAt and the log entry carry the same
        // time.
        const QString at = Http::isoNow();
        question.insert(QStringLiteral("answer"), QJsonObject{{QStringLiteral("optionId"), optionId}, {QStringLiteral("label"), label},
                                                              {QStringLiteral("by"), QStringLiteral("you")}, {QStringLiteral("at"), at}});
        // The question with its answer goes back into the approval copy first; keep() then stores
        // both together with the new status.
        approval.insert(QStringLiteral("decision"), question);
        approval.insert(QStringLiteral("status"), QStringLiteral("answered"));
        approval.insert(QStringLiteral("decidedBy"), QStringLiteral("you"));
        approval.insert(QStringLiteral("decidedAt"), at);
        keep(ws, index, approval);
        (*books)[ws.businessId].decisions.append(
            Decision{approval.value(QStringLiteral("id")).toString(), QStringLiteral("answer:") + optionId, {}, {}, {}, QStringLiteral("none"), false, at});
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("incident"),
                                                   QJsonObject{{QStringLiteral("words"), QStringLiteral("Noted: \u201c%1\u201d.").arg(label)}}}});
    });

    // Registers a device's secret for signing approvals. Sending the same device id again replaces
    // its secret. From the first key on, new challenges of this business have the mode
    // "device_key", and an approve that needs confirmation can no longer use the plain hash with
    // them.
    router.add("POST", QStringLiteral("/api/world/approval-keys"), Guard::User, [books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QString deviceId = body->value(QStringLiteral("deviceId")).toString();
        const QString secret = body->value(QStringLiteral("secret")).toString();
        static const QRegularExpression idPattern(QStringLiteral("^ph-[0-9a-f]{24}$"));
        // 43 characters are 32 bytes in base64url without padding: 43 * 6 = 258 bits hold the 256
        // needed. The decoding is checked as well, because a text of the right length may contain
        // wrong characters. The decision route wants the same 32 bytes. The label must not be
        // blank, but it is not stored.
        if (!idPattern.match(deviceId).hasMatch() || secret.size() != 43 || base64UrlDecode(secret).size() != 32 ||
            body->value(QStringLiteral("label")).toString().trimmed().isEmpty())
            return Http::sendError(call.res, 400, QStringLiteral("That is not an approval key."));
        (*books)[call.workspace->businessId].keys.insert(deviceId, secret);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("stored"), true}, {QStringLiteral("deviceId"), deviceId}});
    });

    // The demo's view of the decisions (only with the admin key): what was decided, from which
    // device, and how it was proven ("hmac", "hash" or "none"); and the keys on file (ids only).
    router.add("GET", QStringLiteral("/standin/approvals"), Guard::Admin, [books](Call& call) {
        // Asking for a business that has no book yet creates an empty one, so the answer is then
        // three empty lists.
        const Book& book = (*books)[call.workspace->businessId];
        QJsonArray decisions;
        for (const Decision& d : book.decisions)
            decisions.append(QJsonObject{{QStringLiteral("approvalId"), d.approvalId}, {QStringLiteral("decision"), d.decision},
                                         {QStringLiteral("device"), d.deviceName}, {QStringLiteral("deviceKind"), d.deviceKind},
                                         {QStringLiteral("deviceId"), d.deviceId}, {QStringLiteral("proof"), d.proof},
                                         {QStringLiteral("undo"), d.undo}, {QStringLiteral("at"), d.at}});
        QJsonArray keys;
        // Takes the device ids and leaves the secrets out. QHash has no fixed order, so the ids
        // may come in a different order from one run to the next.
        for (auto it = book.keys.cbegin(); it != book.keys.cend(); ++it) keys.append(it.key());
        QJsonArray rules;
        for (const Rule& r : book.rules)
            rules.append(QJsonObject{{QStringLiteral("scope"), r.scope}, {QStringLiteral("employeeId"), r.employeeId},
                                     {QStringLiteral("actionKind"), r.actionKind}, {QStringLiteral("officeMode"), r.officeMode},
                                     {QStringLiteral("at"), r.at}});
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("decisions"), decisions}, {QStringLiteral("keys"), keys},
                                                  {QStringLiteral("rules"), rules}});
    });
}
