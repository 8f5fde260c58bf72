// The workspace's connectors and what connects them, the outside AI apps connected to it and the
// shares of one part of a connected account. A dozen connectors across the stages: Gmail signs in
// through the stand-in's own sign-in page, which sends the browser back to "kov://connectors/callback";
// Stripe takes a key and refuses the key "bad"; QuickBooks' last sign-in failed; "push" is hidden and
// "mcp" is the catch-all. Two apps are connected with modes and scopes; shares: one on, one waiting,
// one stopped, and one shared with the user.

#include "Http.h"
#include "Options.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QJsonArray>
#include <QUrl>

#include <memory>

namespace {

// Answers the connector, connected-app and share routes from one in-memory book per business.
// addConnectorRoutes makes one map of books and one map of tickets, and the handlers hold them
// through shared_ptr, so both live as long as the handlers do. Handlers reach a book through
// bookOf, which fills it on first use; later requests see the changes made to it. OAuth takes two
// requests: one files the business and connector under a random ticket, the next takes the ticket
// out and marks the connector connected. QJsonArray hands out copies, so changing an entry means
// copying it, editing the copy and replacing it at the same index.
struct ConnectorBook {
    // Tells a filled book from one the hash has just made. Empty lists can't serve for that: once
    // both sample apps are revoked, apps is empty and has to stay so.
    bool seeded = false;
    QJsonArray connectors;
    QJsonArray apps;
    // Shares this business has given out. New ones go in at the front, and revoked ones stay in
    // the list with their state changed.
    QJsonArray mine;
    // Shares others have given this user. No route changes this list after seeding.
    QJsonArray withMe;
    // Number for the next share id. The 1 here gives way to 4 when seed runs, since the sample
    // shares already use 1 to 3.
    int nextShare = 1;
};
using ConnectorBooks = QHash<QString, ConnectorBook>;

// A sign-in under way: the ticket's business and connector.
struct Ticket {
    // Kept in the ticket because the sign-in page is an open route and takes the business from
    // here, not from a workspace on the call.
    QString business;
    // The connector's id, not its index; the sign-in page looks it up again in the book.
    QString connector;
};
using Tickets = QHash<QString, Ticket>;

// Builds one connector entry. The entries of extra go in last and replace any of the same key,
// which is how Stripe's two fields take the place of the empty default list while the other
// connectors keep an empty array instead of a missing key.
QJsonObject connector(const QString& id, const QString& name, const QString& category, const QString& kind, const QString& state,
                      const QString& summary, const QJsonObject& extra = {}) {
    QJsonObject made{{QStringLiteral("id"), id},       {QStringLiteral("name"), name},   {QStringLiteral("category"), category},
                     {QStringLiteral("kind"), kind},   {QStringLiteral("state"), state}, {QStringLiteral("summary"), summary},
                     {QStringLiteral("fields"), QJsonArray()}};
    for (auto it = extra.begin(); it != extra.end(); ++it) made.insert(it.key(), it.value());
    return made;
}

// Describes one input of a key form. The help key is left out altogether when there is no text, so
// a reader has to allow for its absence.
QJsonObject field(const QString& key, const QString& label, bool secret, const QString& help = {}) {
    QJsonObject made{{QStringLiteral("key"), key}, {QStringLiteral("label"), label}, {QStringLiteral("secret"), secret}};
    if (!help.isEmpty()) made.insert(QStringLiteral("help"), help);
    return made;
}

// Builds a share entry with its ready-made summary sentence. Access "read" ends it with "read
// only"; any other value ends it with "and change it". The first sample share thus reads: the
// address, then: can see the Gmail label "Invoices", read only. The summary is fixed here, so a
// later change to name or access would need it rebuilt.
QJsonObject share(const QString& id, const QString& connectorName, const QString& kind, const QString& name, const QString& email,
                  const QString& access, const QString& state) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("connector"), connectorName.toLower()},
            {QStringLiteral("connectorName"), connectorName},
            {QStringLiteral("sliceKind"), kind},
            {QStringLiteral("sliceName"), name},
            {QStringLiteral("granteeEmail"), email},
            {QStringLiteral("access"), access},
            {QStringLiteral("state"), state},
            {QStringLiteral("summary"), QString(email + QStringLiteral(" can see the ") + connectorName + QLatin1Char(' ') + kind +
                                                QStringLiteral(" \"") + name + QStringLiteral("\"") +
                                                (access == QLatin1String("read") ? QStringLiteral(", read only.") : QStringLiteral(" and change it.")))},
            {QStringLiteral("createdBy"), QStringLiteral("you")}};
}

// Fills a book with the sample data. It assigns whole lists, so running it on a book already in
// use would throw away that book's changes; bookOf prevents this by testing seeded first.
void seed(ConnectorBook& book) {
    book.seeded = true;
    const QString docs = QStringLiteral("https://docs.quorlith.test/connectors");
    // The state shown to the client and workspaceState are separate keys. Google Calendar carries
    // both as connected and can be offered for sharing from the start; Push has the state alone
    // and is not offered.
    book.connectors = QJsonArray{
        connector(QStringLiteral("gmail"), QStringLiteral("Gmail"), QStringLiteral("chat_email"), QStringLiteral("oauth"),
                  QStringLiteral("not_connected"), QStringLiteral("Read and send your mail.")),
        connector(QStringLiteral("google-calendar"), QStringLiteral("Google Calendar"), QStringLiteral("calendar"), QStringLiteral("oauth"),
                  QStringLiteral("connected"), QStringLiteral("See and book your time."),
                  {{QStringLiteral("workspaceState"), QStringLiteral("connected")}}),
        connector(QStringLiteral("slack"), QStringLiteral("Slack"), QStringLiteral("chat_email"), QStringLiteral("oauth"),
                  QStringLiteral("not_connected"), QStringLiteral("Post and read in your channels."), {{QStringLiteral("rank"), 2}}),
        connector(QStringLiteral("stripe"), QStringLiteral("Stripe"), QStringLiteral("payments"), QStringLiteral("api_key"),
                  QStringLiteral("not_connected"), QStringLiteral("Payments, refunds and invoices."),
                  {{QStringLiteral("fields"), QJsonArray{field(QStringLiteral("secretKey"), QStringLiteral("Secret key"), true,
                                                               QStringLiteral("Starts with sk_live_ or sk_test_.")),
                                                         field(QStringLiteral("account"), QStringLiteral("Account id"), false)}},
                   {QStringLiteral("keyUrl"), QStringLiteral("https://dashboard.stripe.test/apikeys")},
                   {QStringLiteral("access"), QStringLiteral("Reads payments; refunds ask first.")}}),
        connector(QStringLiteral("quickbooks"), QStringLiteral("QuickBooks"), QStringLiteral("accounting"), QStringLiteral("oauth"),
                  QStringLiteral("failed"), QStringLiteral("Your books and invoices."),
                  {{QStringLiteral("lastError"), QStringLiteral("token expired")}}),
        connector(QStringLiteral("twilio"), QStringLiteral("Twilio"), QStringLiteral("voice"), QStringLiteral("api_key"),
                  QStringLiteral("needs_app_credentials"), QStringLiteral("Calls and texts."), {{QStringLiteral("docsUrl"), docs}}),
        connector(QStringLiteral("instagram"), QStringLiteral("Instagram"), QStringLiteral("social"), QStringLiteral("oauth"),
                  QStringLiteral("coming_soon"), QStringLiteral("Posts and messages."),
                  {{QStringLiteral("note"), QStringLiteral("Instagram comes next month.")}}),
        connector(QStringLiteral("hubspot"), QStringLiteral("HubSpot"), QStringLiteral("crm"), QStringLiteral("oauth"),
                  QStringLiteral("not_connected"), QStringLiteral("Contacts and deals.")),
        connector(QStringLiteral("anthropic"), QStringLiteral("Claude"), QStringLiteral("models"), QStringLiteral("host"),
                  QStringLiteral("built_in"), QStringLiteral("The models your bots think with.")),
        connector(QStringLiteral("openai"), QStringLiteral("ChatGPT"), QStringLiteral("models"), QStringLiteral("host"),
                  QStringLiteral("failed"), QStringLiteral("OpenAI's models.")),
        connector(QStringLiteral("push"), QStringLiteral("Push"), QStringLiteral("platform"), QStringLiteral("internal"),
                  QStringLiteral("connected"), QStringLiteral("The app's own notifications.")),
        connector(QStringLiteral("mcp"), QStringLiteral("Any MCP server"), QStringLiteral("platform"), QStringLiteral("mcp"),
                  QStringLiteral("not_connected"), QStringLiteral("Connect a server of your own."), {{QStringLiteral("public"), true}}),
    };
    const QString hour = Http::isoMinutesAgo(60);
    // The two apps differ on purpose in shape as well as in rights: the first has scopes and both
    // times, one scope even lacking its words, while the second has none of these keys and may be
    // neither changed nor revoked according to its flags.
    book.apps = QJsonArray{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("app-claude")},
                    {QStringLiteral("app"), QStringLiteral("Claude")},
                    {QStringLiteral("person"), QStringLiteral("Mara Quinn")},
                    {QStringLiteral("scopes"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("chats.read")},
                                                                      {QStringLiteral("words"), QStringLiteral("your chats")}},
                                                          QJsonObject{{QStringLiteral("id"), QStringLiteral("notes.read")}}}},
                    {QStringLiteral("mode"), QStringLiteral("read")},
                    {QStringLiteral("connectedAt"), Http::isoMinutesAgo(60 * 24 * 5)},
                    {QStringLiteral("lastUsedAt"), hour},
                    {QStringLiteral("canChangeMode"), true},
                    {QStringLiteral("canRevoke"), true}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("app-chatgpt")},
                    {QStringLiteral("app"), QStringLiteral("ChatGPT")},
                    {QStringLiteral("person"), QStringLiteral("Theo Grant")},
                    {QStringLiteral("mode"), QStringLiteral("act")},
                    {QStringLiteral("canChangeMode"), false},
                    {QStringLiteral("canRevoke"), false}},
    };
    book.mine = QJsonArray{
        share(QStringLiteral("share-1"), QStringLiteral("Gmail"), QStringLiteral("label"), QStringLiteral("Invoices"),
              QStringLiteral("books@harbor.test"), QStringLiteral("read"), QStringLiteral("active")),
        share(QStringLiteral("share-2"), QStringLiteral("Google Calendar"), QStringLiteral("calendar"), QStringLiteral("Deliveries"),
              QStringLiteral("driver@harbor.test"), QStringLiteral("write"), QStringLiteral("pending")),
        share(QStringLiteral("share-3"), QStringLiteral("Google Drive"), QStringLiteral("folder"), QStringLiteral("Menus"),
              QStringLiteral("old@harbor.test"), QStringLiteral("read"), QStringLiteral("revoked")),
    };
    book.withMe = QJsonArray{share(QStringLiteral("share-w1"), QStringLiteral("Slack"), QStringLiteral("list"), QStringLiteral("Suppliers"),
                                   QStringLiteral("you@harbor.test"), QStringLiteral("read"), QStringLiteral("active"))};
    // One past the highest numbered sample share. The id "share-w1" lies outside this numbering
    // and cannot collide with it.
    book.nextShare = 4;
}

// Returns the business's own book, not a copy, so edits through the reference last. The subscript
// inserts an empty book for a business not seen before, which is then seeded. Use the reference
// within the handler and don't keep it across a call for another business, as an insertion into a
// QHash may move its entries.
ConnectorBook& bookOf(ConnectorBooks& books, const QString& business) {
    ConnectorBook& book = books[business];
    if (!book.seeded) seed(book);
    return book;
}

// Finds an entry by its "id" in any of the book's lists by walking it from the front; the first
// match wins.
qsizetype indexOf(const QJsonArray& list, const QString& id) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).toObject().value(QStringLiteral("id")).toString() == id) return i;
    // Callers must test for this before using the index, as replace and removeAt need a valid
    // position.
    return -1;
}

// Shared by the OAuth and the key route, so both leave a connector in the same shape. The index
// must be valid.
void markConnected(QJsonArray& connectors, qsizetype at) {
    QJsonObject c = connectors.at(at).toObject();
    c.insert(QStringLiteral("state"), QStringLiteral("connected"));
    // The shares route looks at this key, not at state; without it a newly signed-in Gmail would
    // not be offered for sharing.
    c.insert(QStringLiteral("workspaceState"), QStringLiteral("connected"));
    // Clears the old reason for failure. QuickBooks starts with "token expired", which would
    // otherwise stay beside its connected state.
    c.remove(QStringLiteral("lastError"));
    connectors.replace(at, c);
}

}  // namespace

// Registers the routes. Some handlers keep references to services or its options, so services must
// outlive the router's use of them.
void addConnectorRoutes(Router& router, Services& services) {
    const Options& options = services.options;
    auto books = std::make_shared<ConnectorBooks>();
    auto tickets = std::make_shared<Tickets>();
    auto ticketsLock = std::make_shared<std::mutex>();

    router.add("GET", QStringLiteral("/api/world/connectors"), Guard::User, [books](Call& call) {
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("connectors"), bookOf(*books, call.workspace->businessId).connectors}});
    });

    router.add("POST", QStringLiteral("/api/world/connectors/:id/oauth/ticket"), Guard::User, [books, tickets, ticketsLock, &options](Call& call) {
        ConnectorBook& book = bookOf(*books, call.workspace->businessId);
        const QString id = call.param("id");
        const qsizetype at = indexOf(book.connectors, id);
        // The index test comes first, so the lookup in the array runs with a valid index. Stripe
        // exists but has kind "api_key" and gets the same 404 as an unknown id. The state is not
        // looked at, so QuickBooks can sign in again after its failure.
        if (at < 0 || book.connectors.at(at).toObject().value(QStringLiteral("kind")).toString() != QLatin1String("oauth"))
            return Http::sendError(call.res, 404, QStringLiteral("No such connector signs in."));
        const QString ticket = Http::randomToken(16);
        {
            // Held just for the insertion; the reply is built after the lock is released.
            std::lock_guard<std::mutex> locked(*ticketsLock);
            tickets->insert(ticket, Ticket{call.workspace->businessId, id});
        }
        Http::sendJson(call.res, 200,
                       QJsonObject{{QStringLiteral("url"), QString(options.origin + QStringLiteral("/standin/connectors/signin?ticket=") + ticket)},
                                   {QStringLiteral("expiresAt"), Http::isoAt(Http::nowMs() + 600000)}});
    });

    // The provider's page: it signs the ticket's connector in and sends the browser back to the app. A
    // ticket works once.
    router.add("GET", QStringLiteral("/standin/connectors/signin"), Guard::Open, [&services, books, tickets, ticketsLock](Call& call) {
        // Declared outside the block so that the ticket can be used once the lock is gone. It
        // stays empty when the key is unknown.
        std::optional<Ticket> ticket;
        {
            std::lock_guard<std::mutex> locked(*ticketsLock);
            const QString key = call.query("ticket");
            // The test and the removal happen under one lock. If two requests bring the same link
            // at once, one takes the ticket and the other finds nothing.
            if (tickets->contains(key)) ticket = tickets->take(key);
        }
        if (!ticket) {
            // The reason travels in the query of the app's own link, so its spaces have to be
            // percent-encoded.
            call.res.set_redirect("kov://connectors/callback?why=That%20sign-in%20link%20was%20used%20or%20has%20expired.", 302);
            return;
        }
        {
            // Unlike the handlers for signed-in users, this one locks the store itself before it
            // touches a book. The ticket lock has been released by now, so the handler never holds
            // both and sets no order between the two.
            std::lock_guard<std::mutex> locked(services.store.mutex);
            ConnectorBook& book = bookOf(*books, ticket->business);
            const qsizetype at = indexOf(book.connectors, ticket->connector);
            // The id was checked when the ticket was made, but the index is looked up afresh and
            // tested before markConnected relies on it.
            if (at >= 0) markConnected(book.connectors, at);
        }
        call.res.set_redirect("kov://connectors/callback?connected=1", 302);
    });

    // Connects with typed-in values. A refusal is an ordinary 200 reply whose state is "failed",
    // so a client has to read the state and not the HTTP status.
    router.add("POST", QStringLiteral("/api/world/connectors/:id"), Guard::User, [books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        ConnectorBook& book = bookOf(*books, call.workspace->businessId);
        const qsizetype at = indexOf(book.connectors, call.param("id"));
        if (at < 0) return Http::sendError(call.res, 404, QStringLiteral("No such connector."));
        // A missing "values", or one that is not an object, becomes an empty object and is refused
        // below like a form with nothing in it.
        const QJsonObject values = body->value(QStringLiteral("values")).toObject();
        bool refused = false;
        // Looks at the values and not at their keys: "bad" in either of Stripe's fields, secret
        // key or account id, is enough. The match is exact, so "Bad" passes.
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.value().toString() == QLatin1String("bad")) refused = true;
        QJsonObject c = book.connectors.at(at).toObject();
        if (refused || values.isEmpty()) {
            c.insert(QStringLiteral("state"), QStringLiteral("failed"));
            c.insert(QStringLiteral("lastError"), QStringLiteral("The provider refused that key."));
            // Sends the changed copy without putting it back in the book. After a refused key the
            // connector list still shows Stripe as "not_connected".
            Http::sendJson(call.res, 200, c);
            return;
        }
        markConnected(book.connectors, at);
        // Read again after markConnected, because the copy taken above still holds the old state.
        // The detail line is added to this reply and is not stored.
        QJsonObject passed = book.connectors.at(at).toObject();
        passed.insert(QStringLiteral("detail"), QStringLiteral("Connected. The live check passed."));
        Http::sendJson(call.res, 200, passed);
    });

    router.add("GET", QStringLiteral("/api/world/connected-ai"), Guard::User, [&options](Call& call) {
        // A local address is not one outside apps could reach: the client shows its built-in one.
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("serverUrl"), QString(options.origin + QStringLiteral("/api/mcp"))}});
    });

    router.add("GET", QStringLiteral("/api/world/connected-ai/apps"), Guard::User, [books](Call& call) {
        // The ids here are the values an app's "mode" holds: "read" for the first sample app and
        // "act" for the second. A renamed id has to change in seed too.
        const QJsonArray modes{QJsonObject{{QStringLiteral("id"), QStringLiteral("read")}, {QStringLiteral("words"), QStringLiteral("Reads only")}},
                               QJsonObject{{QStringLiteral("id"), QStringLiteral("act")},
                                           {QStringLiteral("words"), QStringLiteral("Acts, asking before sending, spending or deleting")}}};
        Http::sendJson(call.res, 200,
                       QJsonObject{{QStringLiteral("apps"), bookOf(*books, call.workspace->businessId).apps},
                                   {QStringLiteral("modes"), modes},
                                   {QStringLiteral("note"), QStringLiteral("Apps reach only this workspace.")}});
    });

    router.add("PATCH", QStringLiteral("/api/world/connected-ai/apps/:id"), Guard::User, [books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        ConnectorBook& book = bookOf(*books, call.workspace->businessId);
        const qsizetype at = indexOf(book.apps, call.param("id"));
        if (at < 0) return Http::sendError(call.res, 404, QStringLiteral("No such app."));
        QJsonObject app = book.apps.at(at).toObject();
        app.insert(QStringLiteral("mode"), body->value(QStringLiteral("mode")).toString());
        // Without this the new mode would appear in the reply but be lost to the next request,
        // since app is a copy.
        book.apps.replace(at, app);
        Http::sendJson(call.res, 200, app);
    });

    router.add("POST", QStringLiteral("/api/world/connected-ai/apps/:id/revoke"), Guard::User, [books](Call& call) {
        ConnectorBook& book = bookOf(*books, call.workspace->businessId);
        const qsizetype at = indexOf(book.apps, call.param("id"));
        if (at < 0) return Http::sendError(call.res, 404, QStringLiteral("No such app."));
        // Takes the app out of the list instead of marking it, so revoking the same id again gives
        // a 404. Shares differ: a revoked one stays listed.
        book.apps.removeAt(at);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
    });

    router.add("GET", QStringLiteral("/api/world/shares"), Guard::User, [books](Call& call) {
        ConnectorBook& book = bookOf(*books, call.workspace->businessId);
        QJsonArray connected;
        for (const QJsonValue& value : book.connectors) {
            const QJsonObject c = value.toObject();
            // Both tests are needed. Stripe gets this workspaceState once its key is accepted, but
            // its kind keeps it out. In a fresh book Google Calendar alone passes; Gmail joins it
            // after its sign-in.
            if (c.value(QStringLiteral("workspaceState")).toString() == QLatin1String("connected") &&
                c.value(QStringLiteral("kind")).toString() == QLatin1String("oauth"))
                connected.append(QJsonObject{{QStringLiteral("id"), c.value(QStringLiteral("id"))}, {QStringLiteral("name"), c.value(QStringLiteral("name"))}});
        }
        Http::sendJson(call.res, 200,
                       QJsonObject{{QStringLiteral("stored"), true}, {QStringLiteral("mine"), book.mine}, {QStringLiteral("withMe"), book.withMe},
                                   {QStringLiteral("connected"), connected}});
    });

    router.add("POST", QStringLiteral("/api/world/shares"), Guard::User, [books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        ConnectorBook& book = bookOf(*books, call.workspace->businessId);
        const QString connectorId = body->value(QStringLiteral("connector")).toString();
        const qsizetype at = indexOf(book.connectors, connectorId);
        const QString email = body->value(QStringLiteral("granteeEmail")).toString();
        // The address needs no more than an "@" in it. Trimming serves this test alone: a name of
        // spaces is refused, while " Menus " is accepted and stored with its spaces.
        if (at < 0 || !email.contains(QLatin1Char('@')) || body->value(QStringLiteral("sliceName")).toString().trimmed().isEmpty())
            return Http::sendError(call.res, 400, QStringLiteral("Pick an account, a part and an email address."));
        // The number is used up after the checks have passed, so a refused request leaves no gap.
        // The first share made in a fresh book is "share-4". It starts as "pending" and turns
        // "active" when the route below gets "approve".
        QJsonObject made = share(QStringLiteral("share-") + QString::number(book.nextShare++),
                                 book.connectors.at(at).toObject().value(QStringLiteral("name")).toString(),
                                 body->value(QStringLiteral("sliceKind")).toString(), body->value(QStringLiteral("sliceName")).toString(), email,
                                 body->value(QStringLiteral("access")).toString(), QStringLiteral("pending"));
        // Replaces the lowercased name that share() put there. For Google Calendar that would be
        // "google calendar", while the connector's id is "google-calendar".
        made.insert(QStringLiteral("connector"), connectorId);
        // Puts the newest share first in the list that the GET route sends.
        book.mine.prepend(made);
        Http::sendJson(call.res, 200, made);
    });

    router.add("POST", QStringLiteral("/api/world/shares/:id"), Guard::User, [books](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        ConnectorBook& book = bookOf(*books, call.workspace->businessId);
        // Looks among the shares given out by this business, not in withMe.
        const qsizetype at = indexOf(book.mine, call.param("id"));
        if (at < 0) return Http::sendError(call.res, 404, QStringLiteral("That share is not there any more."));
        const QString action = body->value(QStringLiteral("action")).toString();
        QJsonObject s = book.mine.at(at).toObject();
        if (action == QLatin1String("approve")) {
            s.insert(QStringLiteral("state"), QStringLiteral("active"));
            // Set on approval and not removed by a later revoke, so a stopped share can still
            // carry the time it was approved.
            s.insert(QStringLiteral("approvedAt"), Http::isoNow());
        } else if (action == QLatin1String("decline") || action == QLatin1String("revoke")) {
            // Declining and revoking end in the same state, so the entry does not tell which of
            // the two it was.
            s.insert(QStringLiteral("state"), QStringLiteral("revoked"));
        } else {
            // Leaves before the replace below, so an unknown action changes nothing in the book.
            return Http::sendError(call.res, 400, QStringLiteral("Approve, decline or revoke."));
        }
        book.mine.replace(at, s);
        Http::sendJson(call.res, 200, s);
    });
}
