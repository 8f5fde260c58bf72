// The business profile, the leads and enrichment: the profile with its fields and what the service
// found (loaded, saved a field at a time, read from links and files, confirmed), the leads that came in,
// and a company's public facts with their sources and one paid lookup. The coffee roaster has a full
// profile with two values waiting for review and eight leads; any other workspace starts empty. The
// admin switch makes the enrichment answer as a service without it does.

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QDateTime>
#include <QJsonArray>
#include <QUrl>

#include <memory>

namespace {

// What the business routes keep per business, guarded by the store's mutex like everything else.
struct BusinessBook {
    // Set on the first visit, whether or not demo data was loaded, so seeding is decided once and
    // later edits are not overwritten.
    bool seeded = false;
    bool enrichOff = false;  // the admin switch: enrichment is not on this server
    // One object per key. setField replaces an entry in place and appends a new key, so existing
    // fields keep their position.
    QJsonArray fields;
    // Values waiting for the owner. A read replaces the whole list and a confirm empties it, so
    // proposals from two reads never mix.
    QJsonArray proposals;
    // Written only by seedHarbor; a read does not add to it, so it stays empty for every other
    // workspace.
    QJsonArray fillFrom;
    // Filled only by seedHarbor and not changed afterwards. The leads route lists it, and
    // enrichment looks up a lead's business or name in it.
    QJsonArray leads;
    QHash<QString, QJsonObject> enrichments;  // subject -> latest enrichment
    // Shared by reads and enrichments, and it only goes up. On a new book a read makes ids
    // starting with "r1-", and an enrichment after it gets "enr-2".
    int nextId = 1;
};
using BusinessBooks = QHash<QString, BusinessBook>;

// The one business id that gets demo data; bookOf also requires the workspace to be established.
const QString harborId = QStringLiteral("biz_harbor");
// The demo's one paid lookup: it fills a phone number for at most twelve cents.
const QString paidSource = QStringLiteral("google_places");
// Used both as the estimate in the offer and as the cost of the finished lookup, so the price
// quoted and the price reported cannot drift apart.
constexpr double paidCost = 0.12;

// Gives UTC in ISO form with milliseconds. The argument counts backwards, so stamp() is now and
// stamp(86400 * 3) is three days ago.
QString stamp(qint64 secondsAgo = 0) {
    return QDateTime::currentDateTimeUtc().addSecs(-secondsAgo).toString(Qt::ISODateWithMs);
}

// The logo key is left out when there is none, so a reader can test for its presence instead of
// for an empty string.
QJsonObject source(const QString& kind, const QString& label, const QString& logo = {}) {
    QJsonObject made{{QStringLiteral("kind"), kind}, {QStringLiteral("label"), label}};
    if (!logo.isEmpty()) made.insert(QStringLiteral("logo"), logo);
    return made;
}

// The value is the structured form and words is the same thing as readable text; profileOf counts
// a field as filled by its words alone. A source and a confirmedAt time of three days ago are
// added together, so a seeded field without a source has neither.
QJsonObject field(const QString& key, const QString& title, const QString& group, const QJsonValue& value,
                  const QString& words, const QJsonObject& from = {}) {
    QJsonObject made{{QStringLiteral("key"), key}, {QStringLiteral("title"), title}, {QStringLiteral("group"), group},
                     {QStringLiteral("value"), value}, {QStringLiteral("words"), words}};
    if (!from.isEmpty()) {
        made.insert(QStringLiteral("source"), from);
        made.insert(QStringLiteral("confirmedAt"), stamp(86400 * 3));
    }
    return made;
}

// The target field's key is stored under "field", not "key". The confirm route reads it from there
// and passes it to setField, while indexOfKey finds the proposal itself by "id".
QJsonObject proposal(const QString& id, const QString& key, const QString& title, const QJsonValue& value,
                     const QString& words, const QJsonObject& from) {
    return {{QStringLiteral("id"), id},       {QStringLiteral("field"), key}, {QStringLiteral("title"), title},
            {QStringLiteral("value"), value}, {QStringLiteral("words"), words}, {QStringLiteral("source"), from}};
}

// Gives one entry for each day from Monday to Sunday. Saturday opens at 08:00 and the other days
// at 07:00.
QJsonArray demoHours() {
    QJsonArray days;
    for (const QString& day : {QStringLiteral("mon"), QStringLiteral("tue"), QStringLiteral("wed"), QStringLiteral("thu"),
                               QStringLiteral("fri"), QStringLiteral("sat"), QStringLiteral("sun")}) {
        // Sunday still carries opening and closing times like the other days, so only the closed
        // flag tells that the shop is shut.
        const bool sunday = day == QLatin1String("sun");
        days.append(QJsonObject{{QStringLiteral("day"), day},
                                {QStringLiteral("open"), day == QLatin1String("sat") ? QStringLiteral("08:00") : QStringLiteral("07:00")},
                                {QStringLiteral("close"), QStringLiteral("18:00")},
                                {QStringLiteral("closed"), sunday}});
    }
    return days;
}

// The id, source and createdAt are inserted after the facts are copied, so they win over any facts
// with the same names.
QJsonObject lead(const QString& id, const QJsonObject& facts, const QString& from, qint64 secondsAgo) {
    QJsonObject made = facts;
    made.insert(QStringLiteral("id"), id);
    made.insert(QStringLiteral("source"), from);
    made.insert(QStringLiteral("createdAt"), stamp(secondsAgo));
    return made;
}

// Overwrites the four lists without looking at what they hold, so it must run only on a fresh
// book; bookOf sees to that with the seeded flag. It leaves nextId at 1, which is fine because the
// seeded ids "p-1" and "p-2" have a different shape from those made later.
void seedHarbor(BusinessBook& book) {
    const QJsonObject site = source(QStringLiteral("website"), QStringLiteral("harborandpine.test"), QStringLiteral("website"));
    const QJsonObject insta = source(QStringLiteral("instagram"), QStringLiteral("Instagram"), QStringLiteral("instagram"));
    // The ten fields cover the cases a client has to show: plain text, lists of text, lists of
    // objects, and the goal, which has a null value and empty words. Wholesale beans has a null
    // price, and its words therefore name it without an amount.
    book.fields = QJsonArray{
        field(QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("Basics"), QStringLiteral("Harbor & Pine Coffee"),
              QStringLiteral("Harbor & Pine Coffee"), site),
        field(QStringLiteral("about"), QStringLiteral("What you do"), QStringLiteral("Basics"),
              QStringLiteral("A small-batch roaster and café by the harbour, with wholesale beans for local shops."),
              QStringLiteral("A small-batch roaster and café by the harbour, with wholesale beans for local shops.")),
        field(QStringLiteral("services"), QStringLiteral("Services and prices"), QStringLiteral("What you sell"),
              QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Espresso")}, {QStringLiteral("price"), QStringLiteral("$3.50")}, {QStringLiteral("sharePrice"), true}},
                         QJsonObject{{QStringLiteral("name"), QStringLiteral("Pour-over")}, {QStringLiteral("price"), QStringLiteral("$5.00")}, {QStringLiteral("sharePrice"), true}},
                         QJsonObject{{QStringLiteral("name"), QStringLiteral("Wholesale beans")}, {QStringLiteral("price"), QJsonValue::Null}, {QStringLiteral("sharePrice"), false}}},
              QStringLiteral("Espresso $3.50, Pour-over $5.00, Wholesale beans"), site),
        field(QStringLiteral("hours"), QStringLiteral("Opening hours"), QStringLiteral("When and where"), demoHours(),
              QStringLiteral("Mon–Fri 07:00–18:00, Sat 08:00–18:00, closed Sunday"), site),
        field(QStringLiteral("locations"), QStringLiteral("Locations"), QStringLiteral("When and where"),
              QJsonArray{QStringLiteral("14 Harbor Street, Portland")}, QStringLiteral("14 Harbor Street, Portland")),
        field(QStringLiteral("team"), QStringLiteral("Team"), QStringLiteral("People"),
              QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Avery Quinn")}, {QStringLiteral("role"), QStringLiteral("Owner")}},
                         QJsonObject{{QStringLiteral("name"), QStringLiteral("Sam Ortiz")}, {QStringLiteral("role"), QStringLiteral("Head roaster")}}},
              QStringLiteral("Avery Quinn, Owner; Sam Ortiz, Head roaster")),
        field(QStringLiteral("voice"), QStringLiteral("How we sound"), QStringLiteral("Voice and goals"),
              QStringLiteral("Warm and plain. No exclamation marks."), QStringLiteral("Warm and plain. No exclamation marks.")),
        field(QStringLiteral("socials"), QStringLiteral("Social pages"), QStringLiteral("Links"),
              QJsonArray{QStringLiteral("instagram.com/harborandpine"), QStringLiteral("facebook.com/harborandpine")},
              QStringLiteral("instagram.com/harborandpine, facebook.com/harborandpine"), insta),
        field(QStringLiteral("website"), QStringLiteral("Website"), QStringLiteral("Links"), QStringLiteral("https://harborandpine.test"),
              QStringLiteral("harborandpine.test"), site),
        field(QStringLiteral("goal"), QStringLiteral("This year's goal"), QStringLiteral("Voice and goals"), QJsonValue::Null, QString()),
    };
    // Neither phone nor email is among the seeded fields, so confirming one of these adds a new
    // field rather than replacing a value.
    book.proposals = QJsonArray{
        proposal(QStringLiteral("p-1"), QStringLiteral("phone"), QStringLiteral("Phone"), QStringLiteral("(207) 555-0142"),
                 QStringLiteral("(207) 555-0142"), site),
        proposal(QStringLiteral("p-2"), QStringLiteral("email"), QStringLiteral("Email"), QStringLiteral("hello@harborandpine.test"),
                 QStringLiteral("hello@harborandpine.test"), insta),
    };
    // The last read is given the same age as the confirmedAt time of the seeded fields, three
    // days, so the two agree on screen.
    book.fillFrom = QJsonArray{QJsonObject{{QStringLiteral("kind"), QStringLiteral("website")},
                                           {QStringLiteral("title"), QStringLiteral("Website")},
                                           {QStringLiteral("lastRead"), stamp(86400 * 3)}}};
    // The leads run from newest to oldest, from 60 * 40 seconds (40 minutes) to 86400 * 12 (12
    // days). Which facts they hold varies: lead-3 has only a phone number, and only lead-1 and
    // lead-8 have a stage, so a reader must treat each fact as optional.
    book.leads = QJsonArray{
        lead(QStringLiteral("lead-1"), {{QStringLiteral("name"), QStringLiteral("Jordan Lee")}, {QStringLiteral("business"), QStringLiteral("Tidewater Bakery")},
                                        {QStringLiteral("email"), QStringLiteral("jordan@tidewaterbakery.test")},
                                        {QStringLiteral("asked"), QStringLiteral("Do you sell wholesale beans by the 5 lb bag?")},
                                        {QStringLiteral("stage"), QStringLiteral("new")}},
             QStringLiteral("Website form"), 60 * 40),
        lead(QStringLiteral("lead-2"), {{QStringLiteral("name"), QStringLiteral("Priya Raman")}, {QStringLiteral("email"), QStringLiteral("priya@gmail.test")},
                                        {QStringLiteral("asked"), QStringLiteral("Can we book the back room for a birthday?")}},
             QStringLiteral("Website form"), 3600 * 5),
        lead(QStringLiteral("lead-3"), {{QStringLiteral("phone"), QStringLiteral("+1 (207) 555-0188")}}, QStringLiteral("Missed call"), 3600 * 26),
        lead(QStringLiteral("lead-4"), {{QStringLiteral("name"), QStringLiteral("Marcus Bell")}, {QStringLiteral("business"), QStringLiteral("Bell & Anchor Grocers")},
                                        {QStringLiteral("phone"), QStringLiteral("(207) 555-0110")}},
             QStringLiteral("Call"), 86400 * 2),
        lead(QStringLiteral("lead-5"), {{QStringLiteral("business"), QStringLiteral("Northwind Offices")}, {QStringLiteral("email"), QStringLiteral("facilities@northwind.test")},
                                        {QStringLiteral("asked"), QStringLiteral("Office coffee for 40 people, weekly delivery?")}},
             QStringLiteral("Email"), 86400 * 3),
        lead(QStringLiteral("lead-6"), {{QStringLiteral("name"), QStringLiteral("Elena Petrova")}}, QStringLiteral("Instagram message"), 86400 * 5),
        lead(QStringLiteral("lead-7"), {{QStringLiteral("email"), QStringLiteral("orders@saltmarsh.test")}, {QStringLiteral("business"), QStringLiteral("Saltmarsh Inn")}},
             QStringLiteral("Website form"), 86400 * 8),
        lead(QStringLiteral("lead-8"), {{QStringLiteral("name"), QStringLiteral("Theo Grant")}, {QStringLiteral("business"), QStringLiteral("Grant Cycles")},
                                        {QStringLiteral("stage"), QStringLiteral("contacted")}},
             QStringLiteral("Walk-in"), 86400 * 12),
    };
}

// Every route reaches its data through here, so whichever is called first creates and seeds the
// book. The reference points into the hash and may stop being valid once another business is
// added, so use it within the current call and do not store it.
BusinessBook& bookOf(BusinessBooks& books, const Workspace& ws) {
    BusinessBook& book = books[ws.businessId];
    if (!book.seeded) {
        // The flag is set before the test and regardless of its result. A workspace first seen
        // while not established therefore stays without the demo data, even if it becomes
        // established later.
        book.seeded = true;
        if (ws.businessId == harborId && ws.established) seedHarbor(book);
    }
    return book;
}

// Builds the whole profile from the book each time, so the routes that change something can answer
// with the new state without patching an earlier answer.
QJsonObject profileOf(const Workspace& ws, const BusinessBook& book) {
    // Counts fields with non-empty words. In the seeded profile nine of the ten have them, as the
    // goal is empty, so the answer says 9 filled; the total is the fixed 14, not the number of
    // fields in the book.
    qint64 filled = 0;
    for (const QJsonValue& f : book.fields)
        if (!f.toObject().value(QStringLiteral("words")).toString().isEmpty()) ++filled;
    QJsonObject profile{{QStringLiteral("fields"), book.fields},
                        {QStringLiteral("proposals"), book.proposals},
                        {QStringLiteral("fillFrom"), book.fillFrom},
                        {QStringLiteral("documents"), QJsonArray{}},
                        {QStringLiteral("empty"), book.fields.isEmpty()},
                        {QStringLiteral("filled"), QJsonObject{{QStringLiteral("filled"), filled}, {QStringLiteral("total"), 14}}}};
    // An empty profile gets no header key at all, in line with its "empty" flag being true.
    if (!book.fields.isEmpty())
        profile.insert(QStringLiteral("header"), QString(QStringLiteral("This is what every bot knows about ") + ws.name + QLatin1Char('.')));
    return profile;
}

// Returns the first match, or -1. An entry that lacks the property reads as an empty string, so
// searching for an empty value would match it; the PATCH route refuses an empty key and enrichment
// skips an empty lead id before they get here.
int indexOfKey(const QJsonArray& list, const QString& name, const QString& value) {
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).toObject().value(name).toString() == value) return i;
    return -1;
}

// A value told as text, the way the demo words its fields.
QString wordsOf(const QJsonValue& value) {
    // Text is its own wording. Anything that is neither text nor a list, such as null, a number or
    // a lone object, gives empty words, and profileOf then counts the field as not filled.
    if (value.isString()) return value.toString();
    if (!value.isArray()) return {};
    QStringList parts;
    // Text items are used as they are and objects are told by their name; other kinds of item are
    // left out. Saving the three demo services this way gives "Espresso, Pour-over, Wholesale
    // beans", without the prices the seeded wording has.
    for (const QJsonValue& item : value.toArray()) {
        if (item.isString()) parts.append(item.toString());
        else if (item.isObject()) parts.append(item.toObject().value(QStringLiteral("name")).toString());
    }
    return parts.join(QStringLiteral(", "));
}

// Changes one field or creates it. The PATCH route passes no source, while confirm passes the one
// from the proposal.
void setField(BusinessBook& book, const QString& key, const QJsonValue& value, const QString& words, const QJsonObject& from = {}) {
    const int at = indexOfKey(book.fields, QStringLiteral("key"), key);
    // An existing field is the starting point, so its title, group and other keys survive the
    // change. A new one gets a title made from its key, "parking" becoming "Parking", and has no
    // group.
    QJsonObject made = at >= 0 ? book.fields.at(at).toObject()
                               : QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("title"), QString(key.left(1).toUpper() + key.mid(1))}};
    made.insert(QStringLiteral("value"), value);
    made.insert(QStringLiteral("words"), words);
    // Without a source this block is skipped, so a source and confirmedAt already on the field
    // stay as they were. With one, both are renewed together and the time is now.
    if (!from.isEmpty()) {
        made.insert(QStringLiteral("source"), from);
        made.insert(QStringLiteral("confirmedAt"), stamp());
    }
    if (at >= 0) book.fields.replace(at, made);
    else book.fields.append(made);
}

bool isSocial(const QString& link) {
    // fromUserInput accepts links typed without a scheme, so "instagram.com/harborandpine" still
    // yields the host "instagram.com". Lower case makes the comparison below independent of how it
    // was typed.
    const QString host = QUrl::fromUserInput(link).host().toLower();
    for (const char* domain : {"instagram.com", "facebook.com", "tiktok.com", "x.com", "yelp.com", "linktr.ee"})
        if (host == QLatin1String(domain) || host.endsWith(QLatin1Char('.') + QLatin1String(domain))) return true;
    return false;
}

// What a read answers: three found values to review, what happened to each link (a social page cannot
// be read, an address with "broken" in it cannot be reached) and each file.
QJsonObject readAnswer(const Workspace& ws, BusinessBook& book, const QJsonObject& body) {
    // The website goes in first when it is given as text, which makes it the source named on the
    // proposals; the other links follow in the order sent.
    QStringList links;
    if (body.value(QStringLiteral("website")).isString()) links.append(body.value(QStringLiteral("website")).toString());
    for (const QJsonValue& link : body.value(QStringLiteral("links")).toArray()) links.append(link.toString());
    QJsonArray linkResults;
    for (const QString& link : links) {
        // The social test comes before the "broken" one, so a social link with "broken" in it
        // still asks for a screenshot and not for a check of the address.
        if (isSocial(link))
            linkResults.append(QJsonObject{{QStringLiteral("url"), link}, {QStringLiteral("ok"), false}, {QStringLiteral("action"), QStringLiteral("add_screenshot")}});
        else if (link.contains(QLatin1String("broken")))
            linkResults.append(QJsonObject{{QStringLiteral("url"), link}, {QStringLiteral("ok"), false}, {QStringLiteral("action"), QStringLiteral("check_address")}});
        else
            linkResults.append(QJsonObject{{QStringLiteral("url"), link}, {QStringLiteral("ok"), true}, {QStringLiteral("found"), 3}});
    }
    QJsonArray fileResults;
    for (const QJsonValue& file : body.value(QStringLiteral("files")).toArray())
        fileResults.append(QJsonObject{{QStringLiteral("name"), file.toObject().value(QStringLiteral("name")).toString()},
                                       {QStringLiteral("ok"), true}, {QStringLiteral("found"), 1}});
    // The number is taken once and shared by the three proposals of this read, for example "r1-1",
    // "r1-2" and "r1-3". The next read gets another number, so an id from an earlier read finds
    // nothing when it is confirmed.
    const QString n = QString::number(book.nextId++);
    // The check for an empty list must come first, since first() may not be called on one. A read
    // of files alone is labelled "Your files".
    const QJsonObject from = source(QStringLiteral("website"), links.isEmpty() ? QStringLiteral("Your files") : links.first(), QStringLiteral("website"));
    // The same three values are proposed whatever was sent, and they replace any that were still
    // waiting, including the seeded "p-1" and "p-2". The fields themselves are untouched until the
    // confirm route is called.
    book.proposals = QJsonArray{
        proposal(QStringLiteral("r") + n + QStringLiteral("-1"), QStringLiteral("phone"), QStringLiteral("Phone"),
                 QStringLiteral("(207) 555-0142"), QStringLiteral("(207) 555-0142"), from),
        proposal(QStringLiteral("r") + n + QStringLiteral("-2"), QStringLiteral("tagline"), QStringLiteral("Tagline"),
                 QStringLiteral("Roasted by the harbour since 2016"), QStringLiteral("Roasted by the harbour since 2016"), from),
        proposal(QStringLiteral("r") + n + QStringLiteral("-3"), QStringLiteral("parking"), QStringLiteral("Parking"),
                 QStringLiteral("Street parking on Harbor Street"), QStringLiteral("Street parking on Harbor Street"), from),
    };
    // The profile is built after the proposals are set, so the answer already contains the new
    // ones. The keys added below exist only in this answer and are not kept in the book.
    QJsonObject answer = profileOf(ws, book);
    answer.insert(QStringLiteral("words"), QStringLiteral("I read what you shared and found 3 things."));
    answer.insert(QStringLiteral("found"), 3);
    answer.insert(QStringLiteral("links"), linkResults);
    answer.insert(QStringLiteral("files"), fileResults);
    answer.insert(QStringLiteral("note"), QStringLiteral("Nothing is used until you review it."));
    return answer;
}

// True means the 404 has been sent and the caller must return at once, or a second answer would
// follow. The "not_on_server" code lets a client tell this apart from other 404 answers.
bool sendEnrichOff(Call& call, const BusinessBook& book) {
    if (!book.enrichOff) return false;
    Http::sendError(call.res, 404, QStringLiteral("This is not available on this server."),
                    {{QStringLiteral("code"), QStringLiteral("not_on_server")}});
    return true;
}

// Pairs a value with where it came from. The url is left out when there is no page to point to, as
// with the domain date and the paid phone number.
QJsonObject fact(const QString& value, const QString& from, const QString& url = {}) {
    QJsonObject made{{QStringLiteral("value"), value}, {QStringLiteral("source"), from}};
    if (!url.isEmpty()) made.insert(QStringLiteral("url"), url);
    return made;
}

// Describes one source that was, or could be, consulted. costUsd appears only when a cost is
// passed, so the free sources and the paid one still on offer do not show a zero.
QJsonObject run(const QString& id, const QString& name, const QString& state, const QString& detail, bool paid,
                std::optional<double> cost = std::nullopt) {
    QJsonObject made{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("state"), state},
                     {QStringLiteral("detail"), detail}, {QStringLiteral("paid"), paid}};
    if (cost) made.insert(QStringLiteral("costUsd"), *cost);
    return made;
}

// One enrichment: facts with their sources for what was asked, the paid lookup offered until it was
// agreed to, and then the phone it found.
QJsonObject enrichment(BusinessBook& book, const QJsonObject& body) {
    QString company = body.value(QStringLiteral("company")).toString();
    QString website = body.value(QStringLiteral("website")).toString();
    const QString email = body.value(QStringLiteral("email")).toString();
    const QString leadId = body.value(QStringLiteral("leadId")).toString();
    // A lead only fills in a company that was not sent: first its business, then its name. For
    // lead-1 that gives "Tidewater Bakery", and for lead-6, which has no business, the name is
    // used. An unknown lead id gives an empty object and so adds nothing.
    if (!leadId.isEmpty()) {
        const int at = indexOfKey(book.leads, QStringLiteral("id"), leadId);
        const QJsonObject found = at >= 0 ? book.leads.at(at).toObject() : QJsonObject{};
        if (company.isEmpty()) company = found.value(QStringLiteral("business")).toString();
        if (company.isEmpty()) company = found.value(QStringLiteral("name")).toString();
    }
    // The host is settled in order: the website, then the part of the email after the @, then a
    // name built from the company. Each step runs only if the host is still empty, so a website
    // always wins over an email.
    QString host = website.isEmpty() ? QString() : QUrl::fromUserInput(website).host();
    if (host.isEmpty() && email.contains(QLatin1Char('@'))) host = email.section(QLatin1Char('@'), 1);
    // The "&" is removed before simplified() so that the two spaces left around it shrink to one.
    // "Bell & Anchor Grocers" becomes "bell-anchor-grocers.test"; in the other order it would have
    // a double hyphen.
    if (host.isEmpty() && !company.isEmpty())
        host = company.toLower().remove(QLatin1Char('&')).simplified().replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".test");
    // With only a website or an email, the company is named after the first part of the host, so
    // "tidewater.test" gives "tidewater". This has to wait until the host is known.
    if (company.isEmpty()) company = host.section(QLatin1Char('.'), 0, 0);
    const QString site = QStringLiteral("https://") + host + QLatin1Char('/');
    // Agreement means a list that contains this source's id. Anything else, even a plain true,
    // becomes an empty list and counts as no, so the paid lookup is never run by default.
    const bool paid = body.value(QStringLiteral("paid")).toArray().contains(paidSource);
    // A lead id takes precedence over the host, giving "lead:lead-1" or "company:tidewater.test".
    // The GET route needs exactly this string to find the result again, and it is also returned as
    // "subject".
    const QString subject = leadId.isEmpty() ? QStringLiteral("company:") + host : QStringLiteral("lead:") + leadId;

    // The list is part of the answer even when empty, so a client can rely on the key. It gets its
    // one number only after the paid lookup was agreed to.
    QJsonArray phones;
    if (paid) phones.append(fact(QStringLiteral("+1 (207) 555-0199"), paidSource));
    // The first four entries are the same on every run. The fifth follows the paid flag: "used"
    // with its cost, or "available" without one while the offer below gives the estimate.
    QJsonArray sources{
        run(QStringLiteral("s1"), QStringLiteral("Their website"), QStringLiteral("used"), QStringLiteral("Read the home and contact pages."), false),
        run(QStringLiteral("s2"), QStringLiteral("Domain record"), QStringLiteral("used"), QStringLiteral("Registered in 2016."), false),
        run(QStringLiteral("s3"), QStringLiteral("Mail check"), QStringLiteral("used"), QStringLiteral("The domain takes mail."), false),
        run(QStringLiteral("s4"), QStringLiteral("Business directory"), QStringLiteral("nothing_found"), QString(), false),
        paid ? run(QStringLiteral("s5"), QStringLiteral("Google Maps"), QStringLiteral("used"), QStringLiteral("Found the listing."), true, paidCost)
             : run(QStringLiteral("s5"), QStringLiteral("Google Maps"), QStringLiteral("available"), QStringLiteral("Runs only when you say yes."), true),
    };
    // Left empty once the paid lookup has run, so the client is not invited to buy the same thing
    // twice.
    QJsonArray offers;
    if (!paid)
        offers.append(QJsonObject{{QStringLiteral("source"), paidSource},
                                  {QStringLiteral("name"), QStringLiteral("Google Maps listing")},
                                  {QStringLiteral("fills"), QJsonArray{QStringLiteral("phone"), QStringLiteral("opening hours")}},
                                  {QStringLiteral("estimateUsd"), paidCost},
                                  {QStringLiteral("words"), QStringLiteral("Looks the business up on Google Maps for its phone number and hours.")}});
    // Each fact names its own source. The website is marked "input" only if it was sent; one
    // derived from an email, a lead or a company name is marked "domain_guess". The total cost is
    // 0.12 with the paid lookup and 0 without it.
    QJsonObject made{
        {QStringLiteral("id"), QString(QStringLiteral("enr-") + QString::number(book.nextId++))},
        {QStringLiteral("subject"), subject},
        {QStringLiteral("company"), fact(company, body.contains(QStringLiteral("company")) ? QStringLiteral("input") : QStringLiteral("website"), site)},
        {QStringLiteral("website"), fact(site, website.isEmpty() ? QStringLiteral("domain_guess") : QStringLiteral("input"), site)},
        {QStringLiteral("summary"), fact(QString(company + QStringLiteral(" is a local business with a small team and a public website.")), QStringLiteral("model"), site)},
        {QStringLiteral("industry"), fact(QStringLiteral("Food and drink"), QStringLiteral("schema"), QString(site + QStringLiteral("about")))},
        {QStringLiteral("location"), fact(QStringLiteral("Portland, ME"), QStringLiteral("contact_page"), QString(site + QStringLiteral("contact")))},
        {QStringLiteral("domainSince"), fact(QStringLiteral("2016-04-02"), QStringLiteral("rdap"))},
        {QStringLiteral("phones"), phones},
        {QStringLiteral("emails"), QJsonArray{QJsonObject{{QStringLiteral("value"), QString(QStringLiteral("hello@") + host)},
                                                          {QStringLiteral("source"), QStringLiteral("contact_page")},
                                                          {QStringLiteral("url"), QString(site + QStringLiteral("contact"))},
                                                          {QStringLiteral("mailOk"), true}}}},
        {QStringLiteral("socials"), QJsonArray{QJsonObject{{QStringLiteral("value"), QString(QStringLiteral("https://www.instagram.com/") + host.section(QLatin1Char('.'), 0, 0))},
                                                           {QStringLiteral("source"), QStringLiteral("website")},
                                                           {QStringLiteral("network"), QStringLiteral("instagram")}}}},
        {QStringLiteral("sources"), sources},
        {QStringLiteral("offers"), offers},
        {QStringLiteral("costUsd"), paid ? paidCost : 0.0},
        {QStringLiteral("checkedAt"), stamp()},
        {QStringLiteral("checkedBy"), QStringLiteral("quorlith")},
        {QStringLiteral("saved"), true},
        {QStringLiteral("model"), QStringLiteral("Your model")},
    };
    if (!leadId.isEmpty()) made.insert(QStringLiteral("leadId"), leadId);
    // Only the latest result for a subject is kept. Asking first without and then with the paid
    // lookup leaves the second one, phone number included.
    book.enrichments.insert(subject, made);
    return made;
}

}  // namespace

void addBusinessRoutes(Router& router, Services& services) {
    Store& store = services.store;
    // The books live as long as the handlers do: each handler that needs them holds its own copy
    // of the shared pointer, as this function returns long before the first request. They exist
    // only in memory and start empty with each call of this function.
    auto books = std::make_shared<BusinessBooks>();

    router.add("GET", QStringLiteral("/api/world/business"), Guard::User, [books](Call& call) {
        Http::sendJson(call.res, 200, profileOf(*call.workspace, bookOf(*books, *call.workspace)));
    });

    router.add("POST", QStringLiteral("/api/world/business/read"), Guard::User, [&store, books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        // Without a usable body the handler stops here, before anything is logged or changed, and
        // adds no reply of its own.
        if (!body) return;
        Workspace& ws = *call.workspace;
        // The log keeps what was sent, with each file's bytes counted rather than kept.
        QJsonObject kept = *body;
        QJsonArray files;
        // The size is worked out from the decoded content, so "aGVsbG8=" counts as 5 bytes and not
        // 8. This must happen before the data is removed, as the next step drops it from the copy.
        for (const QJsonValue& file : body->value(QStringLiteral("files")).toArray()) {
            QJsonObject described = file.toObject();
            described.insert(QStringLiteral("bytes"),
                             QByteArray::fromBase64(described.value(QStringLiteral("data")).toString().toLatin1()).size());
            described.remove(QStringLiteral("data"));
            files.append(described);
        }
        // Without files the copy keeps whatever the body had. With them the described list takes
        // the place of the original, which keeps file contents out of the log.
        if (!files.isEmpty()) kept.insert(QStringLiteral("files"), files);
        ws.firstRunLog.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("businessRead")}, {QStringLiteral("body"), kept}});
        ws.bump();
        store.notify();
        // The answer is made from the original body, since the logged copy has lost the file data.
        // readAnswer also stores the new proposals in the book as it goes.
        Http::sendJson(call.res, 200, readAnswer(ws, bookOf(*books, ws), *body));
    });

    router.add("PATCH", QStringLiteral("/api/world/business"), Guard::User, [&store, books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QString key = body->value(QStringLiteral("field")).toString();
        // The value is tested for presence and not for content, so a null or an empty text is
        // accepted and clears the field: its words become empty and it no longer counts as filled.
        if (key.isEmpty() || !body->contains(QStringLiteral("value")))
            return Http::sendError(call.res, 400, QStringLiteral("Which field? The field or its value is missing."));
        Workspace& ws = *call.workspace;
        BusinessBook& book = bookOf(*books, ws);
        const QJsonValue value = body->value(QStringLiteral("value"));
        // No source is passed, since the owner typed this value. Any key is accepted, and one that
        // is not in the profile yet is appended as a new field.
        setField(book, key, value, wordsOf(value));
        ws.bump();
        store.notify();
        Http::sendJson(call.res, 200, profileOf(ws, book));
    });

    // Keeps the named proposals (with the owner's words where given) and drops the rest. A kept phone
    // number brings the one problem the demo reports.
    router.add("POST", QStringLiteral("/api/world/business/confirm"), Guard::User, [&store, books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        // Both must be there even when one is empty, so keeping everything as found means sending
        // an empty edits object. An empty list of ids is valid too, and drops all proposals.
        if (!body->value(QStringLiteral("ids")).isArray() || !body->value(QStringLiteral("edits")).isObject())
            return Http::sendError(call.res, 400, QStringLiteral("Send the ids and the edits."));
        Workspace& ws = *call.workspace;
        BusinessBook& book = bookOf(*books, ws);
        const QJsonObject edits = body->value(QStringLiteral("edits")).toObject();
        QJsonArray problems;
        for (const QJsonValue& id : body->value(QStringLiteral("ids")).toArray()) {
            const int at = indexOfKey(book.proposals, QStringLiteral("id"), id.toString());
            // An id that is no longer waiting, for instance from before a newer read, is passed
            // over without an error and the rest are still kept.
            if (at < 0) continue;
            const QJsonObject kept = book.proposals.at(at).toObject();
            const QString edited = edits.value(id.toString()).toString();
            // Presence decides, not the text: an edit to an empty string is taken as the owner's
            // choice, while a missing edit keeps the proposed value. An edited value serves as
            // both value and words.
            const bool changed = edits.contains(id.toString());
            setField(book, kept.value(QStringLiteral("field")).toString(), changed ? QJsonValue(edited) : kept.value(QStringLiteral("value")),
                     changed ? edited : kept.value(QStringLiteral("words")).toString(), kept.value(QStringLiteral("source")).toObject());
            if (kept.value(QStringLiteral("field")).toString() == QLatin1String("phone") && problems.isEmpty())
                problems.append(QStringLiteral("I could not check the phone number with the phone company, so the bots will say it as written."));
        }
        // Cleared only after the loop, which looks each id up in this list. Confirming just "p-1"
        // on the seeded profile adds the phone field, drops "p-2" and raises the filled count from
        // 9 to 10.
        book.proposals = QJsonArray{};
        ws.bump();
        store.notify();
        QJsonObject answer = profileOf(ws, book);
        answer.insert(QStringLiteral("problems"), problems);
        Http::sendJson(call.res, 200, answer);
    });

    router.add("GET", QStringLiteral("/api/world/enrich"), Guard::User, [books](Call& call) {
        const BusinessBook& book = bookOf(*books, *call.workspace);
        if (sendEnrichOff(call, book)) return;
        const QString subject = call.query("subject");
        QJsonObject answer;
        // A subject that was never enriched is not an error: the answer is 200 with an empty
        // object, and the missing key tells the client to offer a first run.
        if (book.enrichments.contains(subject)) answer.insert(QStringLiteral("enrichment"), book.enrichments.value(subject));
        Http::sendJson(call.res, 200, answer);
    });

    router.add("POST", QStringLiteral("/api/world/enrich"), Guard::User, [&store, books](Call& call) {
        BusinessBook& book = bookOf(*books, *call.workspace);
        // The switch is tested before the body, so when enrichment is off even a faulty request
        // gets the same "not on this server" answer.
        if (sendEnrichOff(call, book)) return;
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        // One of the four is enough. Values that are missing, not text or only spaces count as not
        // given.
        bool named = false;
        for (const char* key : {"company", "website", "email", "leadId"})
            named = named || !body->value(QLatin1String(key)).toString().trimmed().isEmpty();
        if (!named) return Http::sendError(call.res, 400, QStringLiteral("Add a website, a company name or a work email."));
        // enrichment() stores the result in the book as well as returning it, so a later GET with
        // the returned subject finds the same object.
        const QJsonObject made = enrichment(book, *body);
        call.workspace->bump();
        store.notify();
        Http::sendJson(call.res, 200, made);
    });

    router.add("GET", QStringLiteral("/api/world/leads"), Guard::User, [books](Call& call) {
        // A workspace without demo data answers with an empty list, not an error.
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("leads"), bookOf(*books, *call.workspace).leads}});
    });

    // The demo's control (admin key): the switch that takes enrichment off the server.
    router.add("POST", QStringLiteral("/standin/enrich/off"), Guard::Admin, [books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        BusinessBook& book = bookOf(*books, *call.workspace);
        // A missing or non-boolean "off" reads as false and so turns enrichment back on. The
        // switch is kept in the book of the call's own business, and results stored earlier remain
        // and can be fetched again once it is on.
        book.enrichOff = body->value(QStringLiteral("off")).toBool();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("off"), book.enrichOff}});
    });
}
