// The chat: reading and posting turns, the list of chats, follow-ups, stopping a reply and answering a
// card. Replies are played by the director; their text reaches the client through the answer stream.

#include "CardRoutes.h"
#include "Director.h"
#include "Http.h"
#include "Options.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QDateTime>

#include <algorithm>

namespace {

// Compared with Http::graphemeCount of the trimmed words, not with the length of the QString.
constexpr int maxMessageGraphemes = 2000;
// 20 MiB, or 20,971,520 bytes, for the attachments of one request together, measured after Base64
// decoding.
constexpr qsizetype maxAttachmentBytes = 20 * 1024 * 1024;

// A member that must be text when present; sets `bad` when it is something else.
QString text(const QJsonObject& body, const char* key, bool& bad) {
    const QJsonValue value = body.value(QLatin1String(key));
    // A missing member and a null one both give an empty string without setting `bad`, so callers
    // that need a value must test for empty themselves.
    if (value.isUndefined() || value.isNull()) return {};
    // `bad` is set but not cleared here, so a caller can pass one flag through several calls and
    // check it once at the end.
    if (!value.isString()) bad = true;
    return value.toString();
}

// Checks attachments without keeping them. None at all, null and an empty array pass. An item that
// is no object turns into an empty one and fails at its first missing key.
bool attachmentsValid(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isArray()) return false;
    qsizetype total = 0;
    for (const auto& item : value.toArray()) {
        const QJsonObject file = item.toObject();
        for (const char* key : {"name", "type", "data"})
            if (!file.value(QLatin1String(key)).isString()) return false;
        // The default decoder skips illegal characters; this option makes them an error, so
        // damaged data is refused instead of shortened. Characters outside Latin-1 become question
        // marks first, which Base64 does not allow either.
        const auto decoded = QByteArray::fromBase64Encoding(file.value(QStringLiteral("data")).toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return false;
        total += (*decoded).size();
    }
    // A total of exactly the limit still passes.
    return total <= maxAttachmentBytes;
}

// Takes the first machine in the workspace's order that is not revoked, or gives an empty string
// when there is none.
QString machineName(const Workspace& ws) {
    for (const Machine& machine : ws.machines)
        if (!machine.revoked) return machine.name;
    return {};
}

// The bot that answers in a chat: the one named, else the chat's own bot, else the main bot.
QString answeringBot(const Workspace& ws, const QString& agentId, const QString& threadId) {
    if (!agentId.isEmpty()) return agentId;
    // The chat's botKey may hold either a bot's role or its id, so both are compared. A chat
    // without a key, a key that fits no bot and a thread that is no chat all end at the fallback
    // below the loop.
    for (const Chat& chat : ws.chats) {
        if (chat.id != threadId || chat.botKey.isEmpty()) continue;
        for (const auto& value : ws.agents) {
            const QJsonObject bot = value.toObject();
            if (bot.value(QStringLiteral("role")).toString() == chat.botKey || bot.value(QStringLiteral("id")).toString() == chat.botKey)
                return bot.value(QStringLiteral("id")).toString();
        }
    }
    return QStringLiteral("ops");
}

// An account name that is set wins even when it is empty; firstName serves just when name holds no
// value.
QString firstName(const Store& store) { return store.account.name.value_or(store.account.firstName); }

// The answer of a stored turn, rebuilt from its messages (a repeated post gets the same messages).
QJsonObject turnAnswer(Workspace& ws, const QJsonObject& stored) {
    // Stored turns hold message ids, and these are exchanged here for the messages as they are
    // now. A post repeated after the reply has grown therefore returns the longer text, and a
    // message that no longer exists loses its member.
    QJsonObject answer = stored;
    answer.remove(QStringLiteral("record"));  // the demo's own note of the answer (the admin route's)
    for (const char* key : {"userMessage", "assistantMessage"}) {
        const Message* message = ws.message(stored.value(QLatin1String(key)).toString());
        if (message) answer.insert(QLatin1String(key), message->toJson());
        else answer.remove(QLatin1String(key));
    }
    answer.insert(QStringLiteral("stored"), true);
    // The counter at the time of this answer, also for a repeated post. A client can hand it back
    // as "since" to the thread route.
    answer.insert(QStringLiteral("cursor"), ws.counter);
    return answer;
}

// Finds the message that holds a card and the card's place in it (no holder when it is gone).
void findSurface(Workspace& ws, const QString& surfaceId, Message** holder, qsizetype* index) {
    // Searches from the newest message back, so if two messages carry the same card id, the later
    // one is found.
    for (auto it = ws.messages.rbegin(); it != ws.messages.rend(); ++it) {
        for (qsizetype i = 0; i < it->surfaces.size(); ++i) {
            const QJsonObject surface = it->surfaces.at(i).toObject();
            if (surface.value(QStringLiteral("createSurface")).toObject().value(QStringLiteral("surfaceId")).toString() == surfaceId) {
                *holder = &*it;
                *index = i;
                // The index is written just when a card is found, so callers must test the holder
                // before they use it.
                return;
            }
        }
    }
    *holder = nullptr;
}

// Reduces a card to "open", "submitted" or "expired". A missing or unknown state counts as
// expired, and a submitted card stays submitted however old it is.
QString surfaceState(const QJsonObject& surface) {
    const QString state = surface.value(QStringLiteral("state")).toString();
    if (state != QLatin1String("open")) return state == QLatin1String("submitted") ? state : QStringLiteral("expired");
    const QDateTime expires = QDateTime::fromString(surface.value(QStringLiteral("expiresAt")).toString(), Qt::ISODateWithMs);
    // A missing or unreadable expiry leaves the card open. The moment of expiry itself already
    // counts as expired.
    if (expires.isValid() && expires <= QDateTime::currentDateTimeUtc()) return QStringLiteral("expired");
    return state;
}

}

// Registers the chat's handlers. They hold references into services, so the store, the director
// and the options must outlive the router.
void addChatRoutes(Router& router, Services& services) {
    Store& store = services.store;
    Director& director = services.director;
    const Options& options = services.options;

    router.add("GET", QStringLiteral("/api/world/ask/thread"), Guard::User, [](Call& call) {
        Workspace& ws = *call.workspace;
        bool ok = true;
        // Without "since" the parse is skipped and ok stays true, which means a full load from 0.
        // Text such as "abc" makes ok false and is refused below, as is a negative number.
        const qint64 since = call.query("since").isEmpty() ? 0 : call.query("since").toLongLong(&ok);
        if (!ok || since < 0) return Http::sendError(call.res, 400, QStringLiteral("\"since\" must be a whole number."));
        // A switched-off chat is a normal answer with stored false, not an error, and still
        // carries an empty list and a cursor.
        if (!ws.enabled)
            return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("stored"), false},
                                                             {QStringLiteral("note"), QStringLiteral("Chat is off for this workspace.")},
                                                             {QStringLiteral("messages"), QJsonArray{}},
                                                             {QStringLiteral("cursor"), ws.counter}});
        QString thread = ws.mainChatId;
        const QString agentId = call.query("agentId");
        const QString chatId = call.query("thread");
        // A bot takes precedence: with both agentId and thread given, thread is not looked at.
        if (!agentId.isEmpty()) {
            if (!ws.agent(agentId)) return Http::sendError(call.res, 404, QStringLiteral("That bot is not in this workspace."));
            // Direct messages have no chat entry to look up; their thread id is built from the
            // bot's id. The posting route builds it the same way, and the two must stay alike or
            // posted messages would not be found here.
            thread = QStringLiteral("bot-") + agentId;
        } else if (!chatId.isEmpty()) {
            if (!ws.chat(chatId)) return Http::sendError(call.res, 404, QStringLiteral("That chat is gone."));
            thread = chatId;
        }
        QJsonArray messages;
        // Picks messages by change, so an old message altered later is sent again: with since 40,
        // one whose change is 41 comes along. A full load keeps the last 200. A later poll is not
        // cut, because the cursor in the answer would already be past whatever was dropped.
        for (const Message& message : ws.messages)
            if (message.threadId == thread && message.change > since) messages.append(message.toJson());
        while (since == 0 && messages.size() > 200) messages.removeFirst();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("stored"), true}, {QStringLiteral("threadId"), thread},
                                                  {QStringLiteral("messages"), messages}, {QStringLiteral("cursor"), ws.counter}});
    });

    // All checks of the request come before the first message is made, so a refused post leaves no
    // trace and may be repeated with the same client id.
    router.add("POST", QStringLiteral("/api/world/ask/thread"), Guard::User, [&store, &director, &options](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        bool bad = false;
        const QString words = text(*body, "message", bad).trimmed();
        const QString clientId = text(*body, "clientId", bad);
        const QString agentId = text(*body, "agentId", bad);
        const QString threadId = text(*body, "threadId", bad);
        const QString engine = text(*body, "engine", bad);
        const QString model = text(*body, "model", bad);
        // These members are checked for being text and then dropped.
        for (const char* key : {"machine", "permissionMode", "effort", "pick", "sentAt", "maker"}) text(*body, key, bad);
        // A value that is no array reads as empty here; attachmentsValid is what refuses it
        // further down.
        const bool hasFiles = !body->value(QStringLiteral("attachments")).toArray().isEmpty();
        // text() lets a missing or null message through, so its presence is tested separately. A
        // turn with files alone must still send an empty string.
        if (bad || !body->value(QStringLiteral("message")).isString())
            return Http::sendError(call.res, 400, QStringLiteral("A turn needs its words as text."));
        if (clientId.isEmpty() || clientId.size() > 200)
            return Http::sendError(call.res, 400, QStringLiteral("A turn needs a client id."));
        if (words.isEmpty() && !hasFiles) return Http::sendError(call.res, 400, QStringLiteral("There is nothing to send."));
        if (Http::graphemeCount(words) > maxMessageGraphemes)
            return Http::sendError(call.res, 400, QStringLiteral("A message can be at most 2000 characters."));
        if (!attachmentsValid(body->value(QStringLiteral("attachments"))))
            return Http::sendError(call.res, 400, QStringLiteral("An attachment could not be read or is too large."));
        if (!ws.enabled)
            return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("stored"), false},
                                                             {QStringLiteral("note"), QStringLiteral("Chat is off for this workspace.")}});
        // The client id makes a post repeatable: a second one gets the first one's messages,
        // marked as duplicate. This must stay ahead of everything that adds messages, or a retry
        // after a lost connection would ask the question twice.
        if (ws.turns.contains(clientId)) {
            QJsonObject answer = turnAnswer(ws, ws.turns.value(clientId));
            answer.insert(QStringLiteral("duplicate"), true);
            return Http::sendJson(call.res, 200, answer);
        }
        QString thread = ws.mainChatId;
        if (!agentId.isEmpty()) {
            if (!ws.agent(agentId))
                return Http::sendError(call.res, 400, QStringLiteral("That bot does not take direct messages."));
            // Same form of thread id as in the reading route.
            thread = QStringLiteral("bot-") + agentId;
        } else if (!threadId.isEmpty()) {
            if (!ws.chat(threadId)) return Http::sendError(call.res, 404, QStringLiteral("That chat is gone."));
            thread = threadId;
        }

        Message question;
        question.id = ws.newId(QStringLiteral("msg-"));
        question.threadId = thread;
        question.role = QStringLiteral("user");
        question.kind = QStringLiteral("question");
        question.title = QStringLiteral("Question");
        question.body = words;
        question.clientId = clientId;
        // question has been moved from, so the code below reads the id and time from asked.
        const Message& asked = ws.add(std::move(question));
        // thread is already resolved, so a post without a chat looks up the main chat's bot.
        const QString bot = answeringBot(ws, agentId, thread);
        // The job text stays empty for "ops", for an unknown bot and for a bot without one.
        const QString job = bot == QLatin1String("ops") ? QString() : ws.agent(bot).value_or(QJsonObject{}).value(QStringLiteral("job")).toString();
        const ScriptContext context{words, ws.agentName(bot), job, firstName(store), machineName(ws), options.origin,
                                    options.catalogId(), asked.id};
        const Message& reply = director.answer(ws, asked, bot, scriptFor(context));
        ws.noteChatActivity(thread, asked.at, words);

        // Just the ids are kept, so turnAnswer can fetch the current messages for this answer and
        // for repeats.
        QJsonObject stored{{QStringLiteral("userMessage"), asked.id}, {QStringLiteral("assistantMessage"), reply.id},
                           {QStringLiteral("streams"), true}};
        if (!engine.isEmpty() && engine != QLatin1String("quorlith")) {
            // Only the house model answers in the demo; say so as the service does.
            stored.insert(QStringLiteral("engineUsed"), QStringLiteral("quorlith:house"));
            // Names what was asked for: engine "a" with model "b" gives "a:b", and without a model
            // just "a".
            stored.insert(QStringLiteral("fallbackFrom"), model.isEmpty() ? engine : QString(engine + QLatin1Char(':') + model));
            stored.insert(QStringLiteral("fallbackWhy"),
                          QStringLiteral("That AI is not connected in this workspace yet, so quorlith's own model answered."));
        } else {
            // Reached when no engine or the house engine was asked for; the model's name is passed
            // back as it came, or "house" without one.
            stored.insert(QStringLiteral("engineUsed"), QString(QStringLiteral("quorlith:") + (model.isEmpty() ? QStringLiteral("house") : model)));
        }
        // Stored under the client id once both messages exist, so the duplicate check above finds
        // a complete turn.
        ws.turns.insert(clientId, stored);
        Http::sendJson(call.res, 200, turnAnswer(ws, stored));
    });

    router.add("GET", QStringLiteral("/api/world/ask/chats"), Guard::User, [](Call& call) {
        QJsonArray chats;
        for (const Chat& chat : std::as_const(call.workspace->chats)) chats.append(chat.toJson());
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("stored"), true}, {QStringLiteral("chats"), chats}});
    });

    router.add("POST", QStringLiteral("/api/world/ask/chats"), Guard::User, [](Call& call) {
        // The content is not used, but a body that cannot be had ends the request before a chat is
        // made.
        if (!call.body()) return;
        Workspace& ws = *call.workspace;
        Chat chat;
        chat.id = ws.newId(QStringLiteral("chat-"));
        // autoTitle is kept apart from title so that clearing a chosen name later has something to
        // return to.
        chat.title = chat.autoTitle = QStringLiteral("New chat");
        chat.updatedAt = Http::isoNow();
        // The first chat keeps its place and the new one goes right behind it, ahead of the older
        // ones. In an empty list it becomes the first.
        ws.chats.insert(ws.chats.isEmpty() ? 0 : 1, chat);
        Http::sendJson(call.res, 201, chat.toJson());
    });

    router.add("PATCH", QStringLiteral("/api/world/ask/chats/:id"), Guard::User, [](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Chat* chat = call.workspace->chat(call.param("id"));
        if (!chat) return Http::sendError(call.res, 404, QStringLiteral("That chat is gone."));
        if (chat->kind == QLatin1String("main"))
            return Http::sendError(call.res, 400, QStringLiteral("The main chat keeps its name."));
        const QJsonValue title = body->value(QStringLiteral("title"));
        // A missing title is undefined, which is neither null nor text, so it is refused: clearing
        // the name takes an explicit null.
        if (!title.isNull() && !title.isString())
            return Http::sendError(call.res, 400, QStringLiteral("Send a name, or null for the automatic one."));
        const QString name = title.toString().trimmed();
        if (Http::graphemeCount(name) > 80)
            return Http::sendError(call.res, 400, QStringLiteral("A chat name can be at most 80 characters."));
        // Null and blank text both end up empty here and bring the automatic title back, while "
        // Beans " is kept as "Beans".
        chat->userTitle = name;
        chat->title = name.isEmpty() ? chat->autoTitle : name;
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("chat"), chat->toJson()}});
    });

    // Adds words to a reply that is still being written. The note goes into the same thread as the
    // reply, and the director is told the words.
    router.add("POST", QStringLiteral("/api/world/ask/thread/follow-up"), Guard::User, [&director](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        bool bad = false;
        const QString replyId = text(*body, "replyId", bad);
        const QString words = text(*body, "message", bad).trimmed();
        const QString clientId = text(*body, "clientId", bad);
        if (bad || replyId.isEmpty() || clientId.isEmpty() || !attachmentsValid(body->value(QStringLiteral("attachments"))))
            return Http::sendError(call.res, 400, QStringLiteral("A follow-up needs the reply, its words and a client id."));
        // Follow-ups share ws.turns with posted turns. The prefix keeps equal client ids of the
        // two kinds apart, and the /standin/turns list uses it to leave follow-ups out.
        const QString key = QStringLiteral("follow-up:") + clientId;
        // Checked before the reply's state, so a repeat still returns its accepted note after the
        // reply has ended. The two members turnAnswer adds are taken off, which gives the same
        // form as the first answer.
        if (ws.turns.contains(key)) {
            QJsonObject answer = turnAnswer(ws, ws.turns.value(key));
            answer.remove(QStringLiteral("stored"));
            answer.remove(QStringLiteral("cursor"));
            return Http::sendJson(call.res, 200, answer);
        }
        Message* reply = ws.message(replyId);
        if (!reply) return Http::sendError(call.res, 404, QStringLiteral("That reply is gone."));
        // Too late to follow up. This is not an error, and nothing is stored, so the client still
        // has its words to send another way.
        if (reply->state != QLatin1String("working"))
            return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("accepted"), false}});
        Message note;
        note.id = ws.newId(QStringLiteral("msg-"));
        note.threadId = reply->threadId;
        note.role = QStringLiteral("user");
        note.kind = QStringLiteral("question");
        note.title = QStringLiteral("Follow-up");
        note.body = words;
        note.clientId = clientId;
        const Message& added = ws.add(std::move(note));
        // The director gets the reply's id, not the pointer found above.
        director.followUp(replyId, words);
        const QJsonObject stored{{QStringLiteral("accepted"), true}, {QStringLiteral("userMessage"), added.id}};
        ws.turns.insert(key, stored);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("accepted"), true}, {QStringLiteral("userMessage"), added.toJson()}});
    });

    router.add("POST", QStringLiteral("/api/world/ask/thread/stop"), Guard::User, [&store](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        Message* reply = ws.message(body->value(QStringLiteral("answerId")).toString());
        if (!reply) return Http::sendError(call.res, 404, QStringLiteral("That reply is gone."));
        // Read before finishReply works on the message, so the answer tells whether this request
        // found a running reply. For one already ended it says false and changes nothing.
        const bool running = reply->state == QLatin1String("working");
        if (running) {
            Director::finishReply(ws, *reply, QStringLiteral("stopped"));
            // A reply may have no job. A queued job is canceled at once; in other states the job
            // keeps its state and just carries the stop request.
            if (Job* job = ws.job(reply->jobId)) {
                job->stopRequested = true;
                if (job->state == QLatin1String("queued")) job->state = QStringLiteral("canceled");
            }
            store.notify();
        }
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("stopped"), running}});
    });

    // Answers a card in four steps: check the request, find the card and test its state, mark it
    // submitted, then post the answer as a user message and start a reply to it.
    router.add("POST", QStringLiteral("/api/world/ask/surfaces/:surfaceId/action"), Guard::User,
               [&director](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        bool bad = false;
        QStringList fields;
        // The order of these keys matters: the action is read from position 1 and the client id
        // from position 4.
        for (const char* key : {"messageId", "name", "sourceComponentId", "timestamp", "clientId"}) fields << text(*body, key, bad);
        // QString() compares equal to any empty string, so one test catches missing, null and
        // empty members. An empty context object is accepted.
        if (bad || fields.contains(QString()) || !body->value(QStringLiteral("context")).isObject())
            return Http::sendError(call.res, 400, QStringLiteral("That card answer is missing a part."));
        const QString action = fields.at(1);
        const QString clientId = fields.at(4);
        // Comes before the card's state is looked at. Otherwise a repeat of a successful answer
        // would be told that the card was already answered.
        if (ws.cardAnswers.contains(clientId)) return Http::sendJson(call.res, 200, turnAnswer(ws, ws.cardAnswers.value(clientId)));

        Message* holder = nullptr;
        qsizetype index = -1;
        findSurface(ws, call.param("surfaceId"), &holder, &index);
        if (!holder) return Http::sendError(call.res, 404, QStringLiteral("That card is gone."));
        // This is a copy. The changes below reach the message when it is put back at the same
        // index.
        QJsonObject surface = holder->surfaces.at(index).toObject();
        const QString state = surfaceState(surface);
        // An answered card gives 409 and an expired one 410, so a client can tell them apart.
        if (state == QLatin1String("submitted"))
            return Http::sendError(call.res, 409, QStringLiteral("That card was already answered."));
        if (state != QLatin1String("open")) return Http::sendError(call.res, 410, QStringLiteral("That card is too old to answer."));

        const QJsonObject context = body->value(QStringLiteral("context")).toObject();
        // One line serves three places: the card's receipt, the body of the user's message and the
        // record. It is made before the card is marked, from the card as the user saw it.
        const QString line = cardAnswerLine(action, context, surface);
        surface.insert(QStringLiteral("state"), QStringLiteral("submitted"));
        surface.insert(QStringLiteral("receipt"), line);
        holder->surfaces[index] = surface;
        ws.touch(*holder);
        // The bot that sent the card also answers it; a message without an employeeId falls back
        // to "ops".
        const QString bot = holder->employeeId.isEmpty() ? QStringLiteral("ops") : holder->employeeId;

        Message answer;
        answer.id = ws.newId(QStringLiteral("msg-"));
        answer.threadId = holder->threadId;
        answer.role = QStringLiteral("user");
        answer.kind = QStringLiteral("question");
        answer.title = QStringLiteral("Answer");
        answer.body = line;
        answer.clientId = clientId;
        answer.replyTo = holder->id;
        const Message& asked = ws.add(std::move(answer));
        const Message& reply = director.answer(ws, asked, bot, cardAnswerScript(action, cardValueWords(action, context, surface)));
        ws.noteChatActivity(asked.threadId, asked.at);
        // Unlike the messages, the card is stored whole, so a repeat returns it as it was when
        // submitted. The record carries the message's seq, by which the card answer list sorts;
        // turnAnswer removes it before the client sees it.
        const QJsonObject stored{{QStringLiteral("userMessage"), asked.id}, {QStringLiteral("assistantMessage"), reply.id},
                                 {QStringLiteral("surface"), surface},
                                 {QStringLiteral("record"), cardAnswerRecord(call.param("surfaceId"), *body, line, asked.seq)}};
        // Kept apart from ws.turns, so card answers do not show up among the posted turns.
        ws.cardAnswers.insert(clientId, stored);
        Http::sendJson(call.res, 200, turnAnswer(ws, stored));
    });

    // The demo's view of the posted turns (only with the admin key): what was asked, how far each
    // reply got, and how many answer streams were opened for it and carried it to its end.
    router.add("GET", QStringLiteral("/standin/turns"), Guard::Admin, [](Call& call) {
        Workspace& ws = *call.workspace;
        // Turns are keyed by client id, which says nothing about their order, so each row is
        // paired with its question's seq for sorting.
        QList<std::pair<qint64, QJsonObject>> rows;
        for (auto it = ws.turns.cbegin(); it != ws.turns.cend(); ++it) {
            if (it.key().startsWith(QLatin1String("follow-up:"))) continue;
            const Message* question = ws.message(it->value(QStringLiteral("userMessage")).toString());
            const Message* reply = ws.message(it->value(QStringLiteral("assistantMessage")).toString());
            // A turn whose question is gone is left out, while one whose reply is gone stays in
            // the list without a reply member.
            if (!question) continue;
            QJsonObject row{{QStringLiteral("clientId"), it.key()},
                            {QStringLiteral("threadId"), question->threadId},
                            {QStringLiteral("message"), question->body}};
            if (reply)
                row.insert(QStringLiteral("reply"), QJsonObject{{QStringLiteral("id"), reply->id},
                                                                {QStringLiteral("state"), reply->state},
                                                                {QStringLiteral("length"), reply->body.size()},
                                                                {QStringLiteral("streamsOpened"), reply->streamsOpened},
                                                                {QStringLiteral("streamsFinished"), reply->streamsFinished}});
            rows.append({question->seq, row});
        }
        // Compares the seq alone, since QJsonObject has no order of its own for comparing whole
        // pairs.
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QJsonArray turns;
        for (const auto& row : std::as_const(rows)) turns.append(row.second);
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("turns"), turns}});
    });
}
