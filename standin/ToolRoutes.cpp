// The tool belt, the process audits and the proposed fixes of failed runs, per business:
// - "/api/world/heal": an instructions fix for the failed task run "job-t10", a reconnect for the
//   failed sync "job-sync-1" (its approval asks the client to open the connectors), and one fix the
//   owner's own model is still reading ("working"); POST ".../{id}" approves or dismisses;
// - "/api/world/process-audits": five questions per audit, then a checklist made of the answers;
// - "/api/world/tools": website_audit with findings, keyword_ideas, page_speed, and one slow tool
//   (lead_lookup, about 4 s).

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QDateTime>
#include <QThread>
#include <QUrl>

#include <memory>

namespace {

// Serves canned demo data from memory: a request picks the book of its workspace's business, a
// first visit fills that book with samples, and the handlers then read or change it in place.
// Proposals and audits are kept as the very JSON objects sent to the client, so editing a stored
// object also edits the next reply. An audit moves forward through answerAudit, which records one
// entry and then either offers the next question or builds the checklist. The tool routes keep no
// state and work from a fixed catalogue and fixed results.
struct ToolBook {
    // Guards the one-time seeding in bookOf; a default-made book starts out unseeded.
    bool seeded = false;
    QList<QJsonObject> proposals;
    // Newest first: the create route prepends, and the seed data is laid down in the same order.
    QList<QJsonObject> audits;
    // Number for the next audit id. It only goes up, so ids stay unique within one book, though
    // two businesses both have an "audit-1".
    int nextAudit = 1;
};
using ToolBooks = QHash<QString, ToolBook>;

// Builds a fix that is still open: state starts as "proposed", which the POST route requires
// before it accepts a decision. The diagnose argument goes into a separate field and does not
// affect state. The one cause text fills both failedError and cause.
QJsonObject proposal(const QString& id, const QString& jobId, const QString& title, const QString& cause, const QJsonObject& fix,
                     const QString& diagnose, std::optional<QString> model) {
    QJsonObject p{{QStringLiteral("id"), id},
                  {QStringLiteral("jobId"), jobId},
                  {QStringLiteral("jobKind"), QStringLiteral("task")},
                  {QStringLiteral("jobTitle"), title},
                  {QStringLiteral("failedError"), cause},
                  {QStringLiteral("cause"), cause},
                  {QStringLiteral("fix"), fix},
                  {QStringLiteral("by"), QStringLiteral("agent")},
                  {QStringLiteral("diagnoseState"), diagnose},
                  {QStringLiteral("state"), QStringLiteral("proposed")}};
    // Without a model the key is absent, not null or empty.
    if (model) p.insert(QStringLiteral("model"), *model);
    return p;
}

// The order matters: index 0 is asked as "q1", and finishAudit treats "q5" specially, so moving or
// adding questions means revisiting that key.
const QStringList auditQuestions = {
    QStringLiteral("How does this process start?"),
    QStringLiteral("Who does each step today?"),
    QStringLiteral("Which tools or files do you use?"),
    QStringLiteral("Where does it usually go wrong?"),
    QStringLiteral("How do you know it is finished?"),
};
// Runs parallel to auditQuestions and is read with the same index, so both lists must keep the
// same length; a shorter one would be read out of range.
const QStringList auditHints = {
    QStringLiteral("The first thing that happens, in your words."),
    QStringLiteral("Names or roles are both fine."),
    QStringLiteral("Apps, spreadsheets, paper forms."),
    QStringLiteral("The step that takes longest or gets forgotten."),
    QStringLiteral("What you check before you call it done."),
};

// Rebuilds the "next" field from the asked count. With asked at 2, the client gets key "q3" and
// the question at index 2, about tools or files. Once all five are asked, or the audit is done,
// the field is removed, so its absence means there is nothing left to answer.
void setNext(QJsonObject& audit) {
    const int asked = audit.value(QStringLiteral("asked")).toInt();
    if (asked < auditQuestions.size() && audit.value(QStringLiteral("state")).toString() != QLatin1String("done")) {
        audit.insert(QStringLiteral("next"), QJsonObject{{QStringLiteral("key"), QStringLiteral("q%1").arg(asked + 1)},
                                                         {QStringLiteral("question"), auditQuestions.at(asked)},
                                                         {QStringLiteral("hint"), auditHints.at(asked)}});
    } else {
        audit.remove(QStringLiteral("next"));
    }
}

// The checklist is made of the answers given: one line per answered question.
void finishAudit(QJsonObject& audit) {
    // Works at any point, with questions still open too; the checklist then covers only what was
    // answered so far.
    audit.insert(QStringLiteral("state"), QStringLiteral("done"));
    QJsonArray steps;
    QJsonArray checks;
    for (const QJsonValue& value : audit.value(QStringLiteral("answers")).toArray()) {
        const QJsonObject answer = value.toObject();
        // A skipped question has an entry without the "answer" key, and it adds no line. The test
        // is for the key, so an empty answer text still counts as given.
        if (!answer.contains(QStringLiteral("answer"))) continue;
        // The answer to "q5", how one knows it is finished, becomes a check; the other answers
        // become steps.
        const QString text = answer.value(QStringLiteral("answer")).toString();
        (answer.value(QStringLiteral("key")).toString() == QLatin1String("q5") ? checks : steps).append(text);
    }
    // Keeps the "Today" section from being empty when nothing was answered, or only the last
    // question was.
    if (steps.isEmpty()) steps.append(QStringLiteral("Write down the first step"));
    QJsonArray checklist{QJsonObject{{QStringLiteral("title"), QStringLiteral("Today")}, {QStringLiteral("items"), steps}}};
    // The second section exists only if "q5" was answered. The seeded stock order has answers to
    // q1, q2, q3 and q5, so it gets three items under "Today" and one under "Done when".
    if (!checks.isEmpty()) checklist.append(QJsonObject{{QStringLiteral("title"), QStringLiteral("Done when")}, {QStringLiteral("items"), checks}});
    audit.insert(QStringLiteral("checklist"), checklist);
    audit.remove(QStringLiteral("next"));
}

// Makes an audit with nothing asked yet and takes the next id from the book. It does not store the
// audit; the caller must put it into book.audits.
QJsonObject newAudit(ToolBook& book, const QString& process, int minutesAgo) {
    QJsonObject audit{{QStringLiteral("id"), QStringLiteral("audit-%1").arg(book.nextAudit++)},
                      {QStringLiteral("process"), process},
                      {QStringLiteral("state"), QStringLiteral("asking")},
                      {QStringLiteral("answers"), QJsonArray{}},
                      {QStringLiteral("asked"), 0},
                      {QStringLiteral("total"), int(auditQuestions.size())},
                      {QStringLiteral("createdAt"), Http::isoMinutesAgo(minutesAgo)}};
    // Must come after asked and state are set, since the first question is worked out from them.
    setNext(audit);
    return audit;
}

// Records one answer, or a skip when answer is nullopt, and moves on by one question. Both count
// towards asked, so five calls in any mix bring a fresh audit to its end.
void answerAudit(QJsonObject& audit, std::optional<QString> answer) {
    const int asked = audit.value(QStringLiteral("asked")).toInt();
    // With all questions used up the audit is left as it is, which also keeps the list lookups
    // below in range.
    if (asked >= auditQuestions.size()) return;
    QJsonObject entry{{QStringLiteral("key"), QStringLiteral("q%1").arg(asked + 1)},
                      {QStringLiteral("question"), auditQuestions.at(asked)},
                      {QStringLiteral("at"), Http::isoNow()}};
    if (answer) entry.insert(QStringLiteral("answer"), *answer);
    // Reading the array yields a copy, so the longer one has to be inserted back or the new entry
    // would be lost.
    QJsonArray answers = audit.value(QStringLiteral("answers")).toArray();
    answers.append(entry);
    audit.insert(QStringLiteral("answers"), answers);
    audit.insert(QStringLiteral("asked"), asked + 1);
    // The last question closes the audit by itself, with no separate finish request. For example,
    // asked at 4 becomes 5 and the checklist is made at once.
    if (asked + 1 >= auditQuestions.size()) finishAudit(audit);
    else setNext(audit);
}

// Fills a new book. The audits go through newAudit and answerAudit like real ones, so their
// counts, next question and checklist follow the same rules.
void seed(ToolBook& book) {
    book.seeded = true;
    book.proposals.append(proposal(
        QStringLiteral("fix-1"), QStringLiteral("job-t10"), QStringLiteral("Update the opening hours online"),
        QStringLiteral("The listing page asked for a sign-in the run did not have."),
        {{QStringLiteral("kind"), QStringLiteral("change_instructions")},
         {QStringLiteral("words"), QStringLiteral("Run it again and use the saved business login for the listing.")},
         {QStringLiteral("prompt"), QStringLiteral("Update the opening hours on the business listing to Mon-Sat 7:00-17:00. Sign in with the "
                                                   "saved business login first, and stop if it asks for a code.")}},
        QStringLiteral("done"), QStringLiteral("Claude Sonnet")));
    book.proposals.append(proposal(QStringLiteral("fix-2"), QStringLiteral("job-sync-1"), QStringLiteral("Copy new orders to the books"),
                                   QStringLiteral("The books connector's sign-in ran out."),
                                   {{QStringLiteral("kind"), QStringLiteral("reconnect")},
                                    {QStringLiteral("words"), QStringLiteral("Reconnect the books, then the copy runs again.")}},
                                   QStringLiteral("done"), std::nullopt));
    // Differs from the other two in its diagnoseState, "working"; its state is "proposed" like
    // theirs.
    book.proposals.append(proposal(QStringLiteral("fix-3"), QStringLiteral("job-menu-2"), QStringLiteral("Post the weekly specials"),
                                   QStringLiteral("The picture was larger than the page allows."),
                                   {{QStringLiteral("kind"), QStringLiteral("change_instructions")},
                                    {QStringLiteral("words"), QStringLiteral("Shrink the picture first.")},
                                    {QStringLiteral("prompt"), QStringLiteral("Post the weekly specials with the picture made smaller.")}},
                                   QStringLiteral("working"), std::nullopt));
    // Dated three days back (4320 minutes). It takes "audit-1", and its five calls, the fourth a
    // skip, finish it.
    QJsonObject done = newAudit(book, QStringLiteral("Weekly stock order"), 3 * 24 * 60);
    answerAudit(done, QStringLiteral("Every Monday I count the shelves."));
    answerAudit(done, QStringLiteral("Me, and Sam on holidays."));
    answerAudit(done, QStringLiteral("A paper list and the supplier's site."));
    answerAudit(done, std::nullopt);
    answerAudit(done, QStringLiteral("The supplier sends a confirmation."));
    book.audits.append(done);
    // Takes "audit-2" and stops after one answer and one skip, so asked is 2 and "q3" is waiting.
    QJsonObject asking = newAudit(book, QStringLiteral("New client onboarding"), 60);
    answerAudit(asking, QStringLiteral("A form on the website."));
    answerAudit(asking, std::nullopt);
    // Put in front because it is the more recent one; the list then reads audit-2, audit-1.
    book.audits.prepend(asking);
}

// Finds the book of the workspace's business, creating and seeding it on first use, so even a
// plain GET can add data. The returned reference points into the hash: adding another business may
// move the entries, so don't keep it beyond the current call.
ToolBook& bookOf(ToolBooks& books, const Workspace& ws) {
    ToolBook& book = books[ws.businessId];
    if (!book.seeded) seed(book);
    return book;
}

// One catalogue entry. The cost kind and its wording are passed separately, so they have to be
// kept in agreement by hand; the source is the same for all entries.
QJsonObject tool(const QString& name, const QString& title, const QString& description, const QString& cost, const QString& words) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("title"), title},
            {QStringLiteral("description"), description},
            {QStringLiteral("cost"), QJsonObject{{QStringLiteral("kind"), cost}, {QStringLiteral("source"), QStringLiteral("service")}}},
            {QStringLiteral("costWords"), words}};
}

// Also the list of names the run route accepts. A new tool needs an entry here and a branch in
// runTool, or it gets the company lookup result.
QJsonArray tools() {
    return {tool(QStringLiteral("website_audit"), QStringLiteral("Website audit"),
                 QStringLiteral("Reads one page and lists what to fix for search and sharing."), QStringLiteral("free"),
                 QStringLiteral("Free. It reads one page.")),
            tool(QStringLiteral("keyword_ideas"), QStringLiteral("Keyword ideas"),
                 QStringLiteral("Words people search for around a topic, with how often."), QStringLiteral("paid"),
                 QStringLiteral("Each run costs a few cents from your plan.")),
            tool(QStringLiteral("page_speed"), QStringLiteral("Page speed"), QStringLiteral("How fast a page loads on a phone or a computer."),
                 QStringLiteral("free"), QStringLiteral("Free.")),
            tool(QStringLiteral("lead_lookup"), QStringLiteral("Company lookup"),
                 QStringLiteral("What a company's website says about it. Takes a few seconds."), QStringLiteral("paid"),
                 QStringLiteral("Each run costs a few cents from your plan."))};
}

// Gives fixed results that echo the caller's url, topic or device; an argument that is missing
// comes back as an empty string. Nothing is fetched or measured.
QJsonObject runTool(const QString& name, const QJsonObject& args) {
    const QString url = args.value(QStringLiteral("url")).toString();
    if (name == QLatin1String("website_audit"))
        return {{QStringLiteral("findings"),
                 QJsonArray{QStringLiteral("The page title is 9 characters; 30 to 60 reads better in search."),
                            QStringLiteral("3 of 7 pictures have no description."),
                            QStringLiteral("No picture is set for when the page is shared.")}},
                {QStringLiteral("pageTitle"), QStringLiteral("Home")},
                {QStringLiteral("url"), url}};
    if (name == QLatin1String("keyword_ideas"))
        return {{QStringLiteral("topic"), args.value(QStringLiteral("topic")).toString()},
                {QStringLiteral("ideas"), QJsonArray{QStringLiteral("roof repair near me"), QStringLiteral("emergency roof repair"),
                                                     QStringLiteral("roof leak repair cost")}},
                {QStringLiteral("monthlySearches"), 12400}};
    if (name == QLatin1String("page_speed"))
        return {{QStringLiteral("url"), url},
                {QStringLiteral("device"), args.value(QStringLiteral("device")).toString()},
                {QStringLiteral("loadSeconds"), 2.4},
                {QStringLiteral("score"), 87.5},
                {QStringLiteral("passed"), true}};
    // Reached for lead_lookup only, because the run route has already turned unknown names away.
    return {{QStringLiteral("url"), url}, {QStringLiteral("companyName"), QStringLiteral("Mill Street Dairy")}, {QStringLiteral("employees"), 14}};
}

}  // namespace

void addToolRoutes(Router& router, Services&) {
    // Shared by the handlers that capture it, which keep it alive after this function returns. The
    // books are held only in memory.
    auto books = std::make_shared<ToolBooks>();

    router.add("GET", QStringLiteral("/api/world/heal"), Guard::User, [books](Call& call) {
        ToolBook& book = bookOf(*books, *call.workspace);
        QJsonArray list;
        for (const QJsonObject& p : book.proposals) list.append(p);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("proposals"), list}});
    });

    // Decides one fix, once, and replies with the changed proposal.
    router.add("POST", QStringLiteral("/api/world/heal/:id"), Guard::User, [books](Call& call) {
        ToolBook& book = bookOf(*books, *call.workspace);
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QString action = body->value(QStringLiteral("action")).toString();
        // Checked before the id is looked up, so a wrong action on an unknown fix gives 400, not
        // 404.
        if (action != QLatin1String("approve") && action != QLatin1String("dismiss"))
            return Http::sendError(call.res, 400, QStringLiteral("A fix is approved or dismissed."));
        // Iterates by reference, so the inserts below change the stored proposal and a later GET
        // shows the decision.
        for (QJsonObject& p : book.proposals) {
            if (p.value(QStringLiteral("id")).toString() != call.param("id")) continue;
            // The first decision stands: a repeated approve, or a dismiss after an approve, gets
            // 409 and changes nothing.
            if (p.value(QStringLiteral("state")).toString() != QLatin1String("proposed"))
                return Http::sendError(call.res, 409, QStringLiteral("This fix was already decided."));
            if (action == QLatin1String("dismiss")) {
                p.insert(QStringLiteral("state"), QStringLiteral("dismissed"));
            } else {
                p.insert(QStringLiteral("state"), QStringLiteral("approved"));
                const QString kind = p.value(QStringLiteral("fix")).toObject().value(QStringLiteral("kind")).toString();
                // A reconnect needs the user to act, so the reply says what to open and carries no
                // job id.
                if (kind == QLatin1String("reconnect")) {
                    p.insert(QStringLiteral("open"), QStringLiteral("connections"));
                    p.insert(QStringLiteral("note"), QStringLiteral("Reconnect the books; the copy runs again after."));
                } else {
                    // Names a follow-up job after the failed one, so approving fix-1 yields
                    // "job-t10-fix"; no job is started here. The QString wrapper makes the joined
                    // text a plain string even where + gives a string builder type.
                    p.insert(QStringLiteral("fixJobId"), QString(p.value(QStringLiteral("jobId")).toString() + QStringLiteral("-fix")));
                }
            }
            return Http::sendJson(call.res, 200, p);
        }
        Http::sendError(call.res, 404, QStringLiteral("This fix is not here any more."));
    });

    router.add("GET", QStringLiteral("/api/world/process-audits"), Guard::User, [books](Call& call) {
        ToolBook& book = bookOf(*books, *call.workspace);
        QJsonArray list;
        for (const QJsonObject& a : book.audits) list.append(a);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("audits"), list}});
    });

    router.add("POST", QStringLiteral("/api/world/process-audits"), Guard::User, [books](Call& call) {
        ToolBook& book = bookOf(*books, *call.workspace);
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QString process = body->value(QStringLiteral("process")).toString();
        // Blank names are refused before newAudit runs, so no id is used up. The trimming is only
        // for this test; the name is stored as sent.
        if (process.trimmed().isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("Name the process first."));
        QJsonObject audit = newAudit(book, process, 0);
        // Stored and sent in the same form, with the first question already in "next". In a
        // freshly seeded book this one is "audit-3".
        book.audits.prepend(audit);
        Http::sendJson(call.res, 200, audit);
    });

    router.add("POST", QStringLiteral("/api/world/process-audits/:id"), Guard::User, [books](Call& call) {
        ToolBook& book = bookOf(*books, *call.workspace);
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        // Exactly one key is allowed, so a body with both answer and skip is refused and the order
        // of the branches below never decides between two wishes.
        if (body->size() != 1) return Http::sendError(call.res, 400, QStringLiteral("One step at a time."));
        // By reference again, so the step is saved in the book and not only in the reply.
        for (QJsonObject& audit : book.audits) {
            if (audit.value(QStringLiteral("id")).toString() != call.param("id")) continue;
            // An answer is recognised by its key, while skip and finish must be true: a body of
            // just skip set to false falls through to the 400.
            if (body->contains(QStringLiteral("answer")))
                answerAudit(audit, body->value(QStringLiteral("answer")).toString());
            else if (body->value(QStringLiteral("skip")).toBool())
                answerAudit(audit, std::nullopt);
            else if (body->value(QStringLiteral("finish")).toBool())
                finishAudit(audit);
            else
                return Http::sendError(call.res, 400, QStringLiteral("Answer, skip or finish."));
            return Http::sendJson(call.res, 200, audit);
        }
        Http::sendError(call.res, 404, QStringLiteral("This audit is not here any more."));
    });

    // Captures no books, as the catalogue is the same for every business; asking for it seeds
    // nothing.
    router.add("GET", QStringLiteral("/api/world/tools"), Guard::User, [](Call& call) {
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("tools"), tools()}});
    });

    router.add("POST", QStringLiteral("/api/world/tools/:name"), Guard::User, [](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QString name = call.param("name");
        bool known = false;
        // Compares with the names in the catalogue, so the listing and this check cannot drift
        // apart.
        for (const QJsonValue& t : tools()) known = known || t.toObject().value(QStringLiteral("name")).toString() == name;
        if (!known) return Http::sendError(call.res, 404, QStringLiteral("There is no such tool."));
        const QJsonObject args = body->value(QStringLiteral("args")).toObject();
        // Absent args, or args that are not an object, read as an empty object and are refused
        // too. Which keys a tool needs is not checked.
        if (args.isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("A tool needs something to work on."));
        const qint64 started = Http::nowMs();
        if (name == QLatin1String("lead_lookup")) {
            // The slow one: the store stays free for other calls while it works.
            if (call.lock) call.lock->unlock();
            // No book reference is held in this handler, so nothing it uses can change or move
            // while the lock is released.
            QThread::msleep(4000);
            // Takes the lock again so that the handler ends with it held, as it was on entry.
            if (call.lock) call.lock->lock();
        }
        // The reported time is the real one plus a fixed 2340 ms: about 2340 for the quick tools
        // and about 6340 for the lookup with its 4000 ms pause.
        Http::sendJson(call.res, 200,
                       QJsonObject{{QStringLiteral("ok"), true},
                                   {QStringLiteral("tool"), name},
                                   {QStringLiteral("data"), runTool(name, args)},
                                   {QStringLiteral("ms"), double(Http::nowMs() - started + 2340)}});
    });
}
