// The first run: the signed-in read of a business (POST /api/world/quick-start), the public preview read
// before sign-up (POST /api/public/research, rate-limited), demo homepages for the homepage read-ahead,
// and the admin's view and switches. A website holding "blocked", "unreachable" or "empty" gets that
// outcome, and one holding "slow" answers after 14 seconds.

#include "Http.h"
#include "Options.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QJsonArray>
#include <QUrl>

#include <chrono>

namespace {

// Counted over a sliding window of 60 seconds in the public route below.
constexpr int researchPerMinute = 5;
constexpr auto slowRead = std::chrono::seconds(14);

// Runs of other characters become one dash, and letters outside ASCII count as such: "Harbor &
// Pine" gives "harbor-pine", "Café Olé" gives "caf-ol". Text with no usable character gives
// "business", so the result is never empty.
QString slugOf(const QString& text) {
    QString slug;
    for (const QChar c : text.toLower()) {
        if (c.isLetterOrNumber() && c.unicode() < 128) slug.append(c);
        else if (!slug.isEmpty() && !slug.endsWith(QLatin1Char('-'))) slug.append(QLatin1Char('-'));
        // Stops at 32 characters; a dash left at the end is trimmed afterwards, so the slug may be
        // shorter.
        if (slug.size() >= 32) break;
    }
    while (slug.endsWith(QLatin1Char('-'))) slug.chop(1);
    return slug.isEmpty() ? QStringLiteral("business") : slug;
}

// What the ask points at, lower case: its website and links together.
QString sourcesOf(const QJsonObject& ask) {
    // A missing website adds an empty string, which matches none of the marker words.
    QStringList parts{ask.value(QStringLiteral("website")).toString()};
    for (const QJsonValue& link : ask.value(QStringLiteral("links")).toArray()) parts.append(link.toString());
    // The space between the parts keeps a marker word from forming across two addresses.
    return parts.join(QLatin1Char(' ')).toLower();
}

// The slowness travels as a flag because readBusiness() has no lock to give back; each route does
// the waiting itself.
struct Read {
    QJsonObject answer;
    bool slow = false;
};

// The answer of a read: what a small coffee roaster's site says, named after the ask.
Read readBusiness(const QJsonObject& ask, const Options& options, const QString& approvalId) {
    // The marker words are looked for in the website and links, not in the business name or the
    // description.
    const QString sources = sourcesOf(ask);
    QString business = ask.value(QStringLiteral("business")).toString().trimmed();
    if (business.isEmpty()) business = QStringLiteral("My business");
    QJsonObject answer{{QStringLiteral("business"), business}};
    // The website is echoed as it was sent, and the key stays out if the ask had none.
    if (ask.contains(QStringLiteral("website"))) answer.insert(QStringLiteral("website"), ask.value(QStringLiteral("website")));
    Read read;
    // Set before the early return below, so an address holding both "slow" and "blocked" is slow
    // and then blocked.
    read.slow = sources.contains(QLatin1String("slow"));
    // The first match in this order wins: an ask holding "empty" and "blocked" is answered as
    // "blocked". Such an answer ends here, with the business, website and state but no pages,
    // facts, brand or approval.
    for (const char* state : {"blocked", "unreachable", "empty"}) {
        if (!sources.contains(QLatin1String(state))) continue;
        answer.insert(QStringLiteral("readState"), QLatin1String(state));
        read.answer = answer;
        return read;
    }
    answer.insert(QStringLiteral("readState"), QStringLiteral("read"));
    answer.insert(QStringLiteral("wrote"), QJsonArray{QStringLiteral("playbook"), QStringLiteral("Welcome email")});
    answer.insert(QStringLiteral("pages"),
                  QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("page-menu")},
                                         {QStringLiteral("title"), QStringLiteral("What we sell")},
                                         {QStringLiteral("summary"), QStringLiteral("Your coffees, classes and gift boxes with their prices.")}},
                             QJsonObject{{QStringLiteral("id"), QStringLiteral("page-wholesale")},
                                         {QStringLiteral("title"), QStringLiteral("Wholesale price list")},
                                         {QStringLiteral("summary"), QStringLiteral("Prices by the pound for cafés and offices.")}}});
    // The asker's own description takes the place of the stock sentence; the other facts stay the
    // same for each read.
    QString about = ask.value(QStringLiteral("about")).toString().trimmed();
    if (about.isEmpty()) about = QStringLiteral("A small-batch coffee roaster with a café by the harbor.");
    answer.insert(QStringLiteral("facts"),
                  QJsonObject{{QStringLiteral("about"), about},
                              {QStringLiteral("offers"), QJsonArray{QStringLiteral("Espresso bar"), QStringLiteral("Single-origin beans"),
                                                                    QStringLiteral("Wholesale"), QStringLiteral("Roasting classes"),
                                                                    QStringLiteral("Gift boxes")}},
                              {QStringLiteral("prices"), QJsonArray{QStringLiteral("Espresso $3.50"), QStringLiteral("12 oz bag $18")}},
                              {QStringLiteral("phone"), QStringLiteral("(503) 555-0142")},
                              {QStringLiteral("trade"), QStringLiteral("coffee roaster")}});
    // The logo's file name is the slug of the business: "My business" leads to
    // "/static/logos/my-business.svg" under the configured origin.
    answer.insert(QStringLiteral("brand"),
                  QJsonObject{{QStringLiteral("logoUrl"), QString(options.origin + QStringLiteral("/static/logos/") + slugOf(business) + QStringLiteral(".svg"))},
                              {QStringLiteral("color"), QStringLiteral("#3A9A5B")}});
    // A fixed number that goes with the "Save 3 things" title of the approval in the quick-start
    // route; change both together.
    answer.insert(QStringLiteral("found"), 3);
    // The public preview passes an empty id, so its answer carries no approval key at all.
    if (!approvalId.isEmpty()) answer.insert(QStringLiteral("approvalId"), approvalId);
    // The total is the sum of the two parts, 820 + 1460 = 2280, and quickStartOf() gives the same
    // time rounded as 2.3 seconds.
    answer.insert(QStringLiteral("ms"), QJsonObject{{QStringLiteral("read"), 820}, {QStringLiteral("write"), 1460}, {QStringLiteral("total"), 2280}});
    read.answer = answer;
    return read;
}

// The quick start the Home screens read back, from a read's answer.
QJsonObject quickStartOf(const QJsonObject& answer) {
    // The answer's "readState" is stored under the name "read" here. Lists that are absent become
    // empty arrays, so a reader always finds them.
    QJsonObject made{{QStringLiteral("business"), answer.value(QStringLiteral("business"))},
                     {QStringLiteral("read"), answer.value(QStringLiteral("readState"))},
                     {QStringLiteral("wrote"), answer.value(QStringLiteral("wrote")).toArray()},
                     {QStringLiteral("pages"), answer.value(QStringLiteral("pages")).toArray()},
                     {QStringLiteral("tasks"), QJsonArray{}},
                     {QStringLiteral("secondsToValue"), 2.3}};
    if (answer.contains(QStringLiteral("website"))) made.insert(QStringLiteral("website"), answer.value(QStringLiteral("website")));
    // Just three of the facts are carried over; the phone and the trade stay in the answer alone.
    const QJsonObject facts = answer.value(QStringLiteral("facts")).toObject();
    if (!facts.isEmpty())
        made.insert(QStringLiteral("facts"), QJsonObject{{QStringLiteral("about"), facts.value(QStringLiteral("about"))},
                                                        {QStringLiteral("offers"), facts.value(QStringLiteral("offers"))},
                                                        {QStringLiteral("prices"), facts.value(QStringLiteral("prices"))}});
    return made;
}

// Waits out a slow read without holding the store: the lock is given back while it waits.
void waitSlowly(Store& store, std::unique_lock<std::mutex>& lock) {
    // The caller must hold the lock; it is free during the wait and held again on return.
    // Notifications for other changes do not end the wait, since the condition looks at nothing
    // but stopping, so it lasts the full time unless the store shuts down. Store data read before
    // the call may have changed after it.
    store.changed.wait_for(lock, slowRead, [&store] { return store.stopping.load(); });
}

// The demo homepages: a roaster's head with a site name, entities and a relative icon; a page in
// Latin-1; and a 500 KB page whose description lies past the part a reader searches.
void sendDemoSite(Call& call) {
    const QString page = call.param("page");
    if (page == QLatin1String("harbor")) {
        // Small traps for a reader: the title has line breaks inside, and "&amp;quot;" decoded
        // once gives the text "&quot;", not a quotation mark. The relative icon address resolves
        // to "/demo-site/icon.svg", which this same function serves.
        call.res.set_content(
            "<!doctype html><html><head>\n"
            "<title>\n  Harbor &amp; Pine Coffee | Roasters \xE2\x80\x93 Portland\n</title>\n"
            "<meta property=\"og:site_name\" content=\"Harbor &amp; Pine Coffee\">\n"
            "<meta name=\"description\" content=\"Small-batch coffee, roasted by the harbor. Caf&amp;quot;s welcome.\">\n"
            "<link rel=\"icon\" href=\"icon.svg\">\n"
            "</head><body><h1>Harbor &amp; Pine</h1></body></html>\n",
            "text/html; charset=utf-8");
    } else if (page == QLatin1String("latin1")) {
        // The accented letters are single bytes that are not valid UTF-8, so the page reads
        // correctly only by its declared charset. The description also puts content before name,
        // the reverse of the first page.
        call.res.set_content("<html><head><title>Caf\xE9 Ol\xE9</title>"
                             "<meta content=\"Pain au chocolat et caf\xE9 cr\xE8me.\" name=\"description\"></head></html>",
                             "text/html; charset=iso-8859-1");
    } else if (page == QLatin1String("big")) {
        std::string body = "<html><head><title>Big Page Bakery</title>";
        body.append(std::string(450000, ' '));
        body.append("<meta name=\"description\" content=\"Past the cut.\"></head></html>");
        // Fills the page up to exactly 500000 bytes. The min() keeps the unsigned subtraction from
        // wrapping if the text before it ever grows past that size.
        body.append(std::string(500000 - std::min<size_t>(body.size(), 500000), ' '));
        call.res.set_content(body, "text/html; charset=utf-8");
    } else if (page == QLatin1String("icon.svg")) {
        call.res.set_content("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
                             "<rect width=\"64\" height=\"64\" rx=\"14\" fill=\"#3A9A5B\"/></svg>",
                             "image/svg+xml");
    } else {
        Http::sendError(call.res, 404, QStringLiteral("Not found."));
    }
}

}  // namespace

// The handlers keep references to the store and the options, so both must outlive the router's use
// of them.
void addFirstRunRoutes(Router& router, Services& services) {
    Store& store = services.store;
    const Options& options = services.options;

    router.add("POST", QStringLiteral("/api/world/quick-start"), Guard::User, [&store, &options](Call& call) {
        const std::optional<QJsonObject> ask = call.body();
        if (!ask) return;
        Workspace& ws = *call.workspace;
        // Logged before the refusals below, so a refused read still shows in the log.
        ws.firstRunLog.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("read")}, {QStringLiteral("body"), *ask}});
        if (store.firstRunRefuse == 422) return Http::sendError(call.res, 422, QStringLiteral("That page could not be opened."));
        if (store.firstRunRefuse == 429) return Http::sendError(call.res, 429, QStringLiteral("Too many reads."));
        // The read asks the owner to keep what it learned: an approval waits on Home.
        const QString approvalId = ws.newId(QStringLiteral("apr-firstrun-"));
        Read read = readBusiness(*ask, options, approvalId);
        // The wait comes before the approval and quick start are stored, so others who use the
        // store meanwhile do not see results of a read that has not answered yet.
        if (read.slow && call.lock) waitSlowly(store, *call.lock);
        if (read.answer.value(QStringLiteral("readState")).toString() == QLatin1String("read")) {
            const QString title = QStringLiteral("Save 3 things I learned about ") + read.answer.value(QStringLiteral("business")).toString();
            // Uses the id already placed in the answer, which lets the caller find this approval
            // again.
            ws.approvals.append(QJsonObject{{QStringLiteral("id"), approvalId},
                                            {QStringLiteral("agentId"), QStringLiteral("ops")},
                                            {QStringLiteral("actionClass"), QStringLiteral("review")},
                                            {QStringLiteral("title"), title},
                                            {QStringLiteral("detail"), title},
                                            {QStringLiteral("tier"), QStringLiteral("low")},
                                            {QStringLiteral("dangerous"), false},
                                            {QStringLiteral("createdAt"), Http::isoNow()},
                                            {QStringLiteral("status"), QStringLiteral("pending")}});
            // A later successful read replaces the quick start, while a failed one leaves the
            // earlier one in place.
            ws.quickStart = quickStartOf(read.answer);
        } else {
            // An answer may name an approval only if one was really added.
            read.answer.remove(QStringLiteral("approvalId"));
        }
        // Comes after the changes, so whoever is woken by the notification finds them complete.
        ws.bump();
        store.notify();
        Http::sendJson(call.res, 200, read.answer);
    });

    // Anyone may ask for a preview, a few times a minute from this network.
    router.add("POST", QStringLiteral("/api/public/research"), Guard::Open, [&store, &options](Call& call) {
        const std::optional<QJsonObject> ask = call.body();
        if (!ask) return;
        // This route takes the lock itself, after the body has been read, and needs a unique_lock
        // so that waitSlowly() can release it.
        std::unique_lock lock(store.mutex);
        const qint64 now = Http::nowMs();
        // Reads a minute old or more drop out first. With reads at 0, 10, 20, 30 and 40 seconds,
        // one at 50 is refused and one at 60 passes, because the first has expired.
        store.researchTimes.removeIf([now](qint64 at) { return now - at >= 60000; });
        store.researchLog.append(*ask);
        // A refused ask is logged but not counted, so repeated tries do not prolong the refusal.
        // The list of times is one for the store, shared by its callers.
        if (store.researchTimes.size() >= researchPerMinute || store.firstRunRefuse == 429)
            return Http::sendError(call.res, 429, QStringLiteral("Too many reads from this network."));
        // Counted before the wait, so a slow read takes its place in the window from its start.
        store.researchTimes.append(now);
        Read read = readBusiness(*ask, options, QString());
        if (read.slow) waitSlowly(store, lock);
        Http::sendJson(call.res, 200, read.answer);
    });

    router.add("GET", QStringLiteral("/demo-site/:page"), Guard::Open, sendDemoSite);

    // What the first run sent: reads, identity saves and business reads of the workspace (?business=),
    // and the public reads.
    router.add("GET", QStringLiteral("/standin/firstrun"), Guard::Admin, [&store](Call& call) {
        // The log belongs to the chosen workspace, the research list to the whole store.
        Http::sendJson(call.res, 200,
                       QJsonObject{{QStringLiteral("log"), call.workspace->firstRunLog},
                                   {QStringLiteral("research"), store.researchLog}});
    });
    // {"status": 422 or 429} makes the reads fail that way until {"status": 0}.
    router.add("POST", QStringLiteral("/standin/firstrun/refuse"), Guard::Admin, [&store](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        // A missing or non-numeric status reads as 0 and so ends the refusals. 422 affects just
        // the signed-in read, 429 both reads.
        store.firstRunRefuse = body->value(QStringLiteral("status")).toInt();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("status"), store.firstRunRefuse}});
    });
}
