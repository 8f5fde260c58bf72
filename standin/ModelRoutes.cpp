// The workspace's AI models: the model catalog with its picks and route orders, the providers, the
// routes and default model for chats, and the engines with the engine pick the service remembers.
// The state lives per workspace, made from demo data on first use, and is guarded by the store's lock
// like everything else a signed-in route touches.

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

namespace {

// Builds one way of running a maker's models. "order" is its place in the maker's preference,
// counted from 1. "status" is text for people while "ready" is the fact for code, and the caller
// has to keep the two in agreement.
QJsonObject route(const char* id, const char* kind, const char* title, const char* status, bool ready, int order,
                  const char* computer = nullptr) {
    QJsonObject json{{QStringLiteral("id"), QLatin1String(id)},       {QStringLiteral("kind"), QLatin1String(kind)},
                     {QStringLiteral("title"), QLatin1String(title)}, {QStringLiteral("status"), QLatin1String(status)},
                     {QStringLiteral("ready"), ready},                {QStringLiteral("order"), order}};
    // The computer's id is made from its name: "Studio" gives "m-studio". A route that runs on no
    // particular computer, such as an API key, has no "computer" field.
    if (computer)
        json.insert(QStringLiteral("computer"), QJsonObject{{QStringLiteral("id"), QString(QStringLiteral("m-") + QString::fromLatin1(computer).toLower())},
                                                            {QStringLiteral("name"), QLatin1String(computer)}});
    return json;
}

// "isNew" and "note" are sent only when set, so a client must read a missing "isNew" as false.
QJsonObject model(const char* id, const char* name, const char* released, bool isNew = false, const char* note = nullptr) {
    QJsonObject json{{QStringLiteral("id"), QLatin1String(id)}, {QStringLiteral("name"), QLatin1String(name)},
                     {QStringLiteral("releasedAt"), QLatin1String(released)}};
    if (isNew) json.insert(QStringLiteral("isNew"), true);
    if (note) json.insert(QStringLiteral("note"), QLatin1String(note));
    return json;
}

// One offered way to connect a maker, shown in its "connect" list.
QJsonObject connect(const char* kind, const char* title, const char* reason) {
    return {{QStringLiteral("kind"), QLatin1String(kind)}, {QStringLiteral("title"), QLatin1String(title)},
            {QStringLiteral("reason"), QLatin1String(reason)}};
}

// "connected" is worked out from the routes, not passed in, so a maker built with no routes always
// starts as not connected. The value is fixed at this moment: code that later adds the first route
// or removes the last one has to update it too.
QJsonObject maker(const char* id, const char* name, const char* sub, QJsonArray routes, QJsonArray models, QJsonArray ways = {}) {
    return {{QStringLiteral("id"), QLatin1String(id)},      {QStringLiteral("name"), QLatin1String(name)},
            {QStringLiteral("logo"), QLatin1String(id)},    {QStringLiteral("connected"), !routes.isEmpty()},
            {QStringLiteral("sub"), QLatin1String(sub)},    {QStringLiteral("routes"), routes},
            {QStringLiteral("connect"), ways},              {QStringLiteral("models"), models}};
}

// A model as the engine list shows it. These ids may differ from the catalog's: the Studio engine
// says "sonnet" where the catalog has "claude-sonnet-4-5".
QJsonObject engineModel(const char* id, const char* name, const char* family = nullptr) {
    QJsonObject json{{QStringLiteral("id"), QLatin1String(id)}, {QStringLiteral("name"), QLatin1String(name)}};
    if (family) json.insert(QStringLiteral("family"), QLatin1String(family));
    return json;
}

// The fields that every engine has. What depends on the kind, such as machine, product, route or
// reason, is inserted afterwards by the Models constructor.
QJsonObject engine(const char* id, const char* kind, const char* provider, const char* label, QJsonArray models,
                   const char* defaultModel, bool ready) {
    return {{QStringLiteral("id"), QLatin1String(id)},         {QStringLiteral("kind"), QLatin1String(kind)},
            {QStringLiteral("provider"), QLatin1String(provider)}, {QStringLiteral("label"), QLatin1String(label)},
            {QStringLiteral("models"), models},               {QStringLiteral("defaultModel"), QLatin1String(defaultModel)},
            {QStringLiteral("ready"), ready}};
}

// "route" and "keyLast4" appear only for a provider that has a key in place; the demo passes both
// or neither.
QJsonObject provider(const char* id, const char* name, const char* kindWords, const char* state, const char* words,
                     const char* route = nullptr, const char* keyLast4 = nullptr) {
    QJsonObject json{{QStringLiteral("id"), QLatin1String(id)},     {QStringLiteral("name"), QLatin1String(name)},
                     {QStringLiteral("kindWords"), QLatin1String(kindWords)}, {QStringLiteral("state"), QLatin1String(state)},
                     {QStringLiteral("words"), QLatin1String(words)}};
    if (route) json.insert(QStringLiteral("route"), QLatin1String(route));
    if (keyLast4) json.insert(QStringLiteral("keyLast4"), QLatin1String(keyLast4));
    // Wrapped in QLatin1String because == on two char pointers would compare addresses, not text.
    // Only a provider that can still be connected tells the client which fields to ask for; here,
    // one secret "apiKey".
    if (QLatin1String(state) == QLatin1String("available"))
        json.insert(QStringLiteral("fields"), QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("apiKey")},
                                                                     {QStringLiteral("label"), QStringLiteral("API key")},
                                                                     {QStringLiteral("secret"), true}}});
    return json;
}

// One workspace's model state.
struct Models {
    // The catalog's makers, each with its routes and models nested inside. The array hands out
    // copies, so a change has to be written back with replace().
    QJsonArray makers;
    // The pick for the whole account, and two maps, "kinds" and "bots", from an id to its pick. A
    // pick is a string or an object with maker and model.
    QJsonObject picks;
    // The latest picks, newest first. remember() keeps it to three at most.
    QJsonArray recent;
    QJsonArray providers;
    // The key routes that can serve chats, under the same ids as the makers' key routes.
    QJsonArray routes;
    // The route, and perhaps the model, that chats use by default. POST /api/world/models replaces
    // it whole.
    QJsonObject askChoice;
    QJsonArray engines;
    QJsonObject picked;  // the remembered engine pick, with its time

    // Fills in the demo state. The lists refer to one another by plain ids and nothing checks
    // them: "anthropic-key" appears in makers, providers, routes, askChoice and an engine, so
    // renaming it in one place means renaming it in all five.
    Models() {
        // Gemini and DeepSeek are given empty route lists, so they come out as not connected,
        // offer ways to connect instead, and are turned down by pickProblem.
        makers = {
            maker("claude", "Claude", "Anthropic's models",
                  {route("claude-sub-studio", "subscription", "Claude Max", "Signed in on Studio", true, 1, "Studio"),
                   route("anthropic-key", "key", "Anthropic API key", "Key ending 4f2a", true, 2)},
                  {model("claude-opus-4-1", "Claude Opus 4.1", "2025-08-05T00:00:00Z", false, "Deepest thinking"),
                   model("claude-sonnet-4-5", "Claude Sonnet 4.5", "2025-09-29T00:00:00Z", true),
                   model("claude-haiku-4-5", "Claude Haiku 4.5", "2025-10-15T00:00:00Z", true, "Fast")}),
            maker("chatgpt", "ChatGPT", "OpenAI's models",
                  {route("openai-key", "key", "OpenAI API key", "Key ending 91be", true, 1),
                   route("codex-here", "subscription", "Codex", "Signed out on this computer", false, 2, "This computer")},
                  {model("gpt-5", "GPT-5", "2025-08-07T00:00:00Z", true), model("gpt-4o", "GPT-4o", "2024-05-13T00:00:00Z"),
                   model("gpt-4o-mini", "GPT-4o mini", "2024-07-18T00:00:00Z")}),
            maker("grok", "Grok", "Included with quorlith",
                  {route("qai", "qai", "qAI", "Included with your plan", true, 1)},
                  {model("grok-4", "Grok 4", "2025-07-09T00:00:00Z"), model("grok-3-mini", "Grok 3 mini", "2025-02-17T00:00:00Z")}),
            maker("mistral", "Mistral", "Mistral AI's models",
                  {route("mistral-key", "key", "Mistral API key", "Key ending 0c7d", true, 1)},
                  {model("mistral-large", "Mistral Large", "2024-11-18T00:00:00Z")}),
            maker("gemini", "Gemini", "Google's models", {},
                  {model("gemini-2-5-pro", "Gemini 2.5 Pro", "2025-06-17T00:00:00Z"),
                   model("gemini-2-5-flash", "Gemini 2.5 Flash", "2025-06-17T00:00:00Z")},
                  {connect("key", "Add a Google AI key", "Paste a key from Google AI Studio."),
                   connect("subscription", "Sign in with Gemini CLI", "On a computer of yours that runs it.")}),
            maker("deepseek", "DeepSeek", "Open models", {}, {model("deepseek-chat", "DeepSeek Chat", "2025-01-20T00:00:00Z")},
                  {connect("key", "Add a DeepSeek key", "Paste a key from the DeepSeek platform.")}),
        };
        // The account starts on "auto" and only "voice" has a pick of its own.
        picks = {{QStringLiteral("account"), QStringLiteral("auto")},
                 {QStringLiteral("kinds"), QJsonObject{{QStringLiteral("voice"), QJsonObject{{QStringLiteral("maker"), QStringLiteral("grok")},
                                                                                              {QStringLiteral("model"), QStringLiteral("grok-4")}}}}},
                 {QStringLiteral("bots"), QJsonObject{}}};
        recent = {QJsonObject{{QStringLiteral("maker"), QStringLiteral("claude")}, {QStringLiteral("model"), QStringLiteral("claude-sonnet-4-5")},
                              {QStringLiteral("name"), QStringLiteral("Claude Sonnet 4.5")}, {QStringLiteral("route"), QStringLiteral("on Studio")}}};
        // Shows the four states side by side: connected, available, built_in and coming_soon.
        // Google is the one "available" provider, so it alone gets input fields.
        providers = {provider("anthropic", "Anthropic", "API key", "connected", "Claude models on your key.", "anthropic-key", "4f2a"),
                     provider("openai", "OpenAI", "API key", "connected", "GPT models on your key.", "openai-key", "91be"),
                     provider("mistral", "Mistral", "API key", "connected", "Mistral models on your key.", "mistral-key", "0c7d"),
                     provider("google", "Google AI", "API key", "available", "Gemini models on a key from Google AI Studio."),
                     provider("xai", "xAI", "API key", "built_in", "Grok runs on quorlith's own key."),
                     provider("deepseek", "DeepSeek", "API key", "coming_soon", "Coming soon.")};
        routes = {QJsonObject{{QStringLiteral("id"), QStringLiteral("anthropic-key")}, {QStringLiteral("usable"), true}, {QStringLiteral("connector"), QStringLiteral("anthropic")}},
                  QJsonObject{{QStringLiteral("id"), QStringLiteral("openai-key")}, {QStringLiteral("usable"), true}, {QStringLiteral("connector"), QStringLiteral("openai")}},
                  QJsonObject{{QStringLiteral("id"), QStringLiteral("mistral-key")}, {QStringLiteral("usable"), true}, {QStringLiteral("connector"), QStringLiteral("mistral")}}};
        askChoice = {{QStringLiteral("route"), QStringLiteral("anthropic-key")}, {QStringLiteral("model"), QStringLiteral("claude-sonnet-4-5")}};

        QJsonObject studio = engine("sub:claude-code@Studio", "subscription", "claude-code", "Claude Code on Studio",
                                    {engineModel("opus", "Claude Opus", "Claude"), engineModel("sonnet", "Claude Sonnet", "Claude"),
                                     engineModel("haiku", "Claude Haiku", "Claude")},
                                    "sonnet", true);
        studio.insert(QStringLiteral("machine"), QStringLiteral("Studio"));
        studio.insert(QStringLiteral("product"), QStringLiteral("Claude Code"));
        // 2 * 60 * 1000 is 120000 ms, so two minutes before this state was made. It is not moved
        // forward later.
        studio.insert(QStringLiteral("activeAt"), Http::isoAt(Http::nowMs() - 2 * 60 * 1000));
        QJsonObject anthropic = engine("key:anthropic", "key", "anthropic", "Claude (Anthropic key)",
                                       {engineModel("claude-opus-4-1", "Claude Opus 4.1", "Claude"),
                                        engineModel("claude-sonnet-4-5", "Claude Sonnet 4.5 (thinking)", "Claude")},
                                       "claude-sonnet-4-5", true);
        anthropic.insert(QStringLiteral("route"), QStringLiteral("anthropic-key"));
        QJsonObject openai = engine("key:openai", "key", "openai", "ChatGPT (OpenAI key)",
                                    {engineModel("gpt-5", "GPT-5", "GPT"), engineModel("gpt-4o", "GPT-4o", "GPT"),
                                     engineModel("gpt-4o-mini", "GPT-4o mini", "GPT")},
                                    "gpt-5", true);
        openai.insert(QStringLiteral("route"), QStringLiteral("openai-key"));
        QJsonObject house = engine("house:quorlith", "house", "quorlith", "qAI (house key)", {engineModel("grok-4", "Grok 4", "Grok")},
                                   "grok-4", true);
        house.insert(QStringLiteral("keySource"), QStringLiteral("house"));
        // The one engine that is not ready; its "reason" tells the user what to do about it.
        QJsonObject codex = engine("sub:codex-cli@This computer", "subscription", "codex-cli", "Codex on This computer",
                                   {engineModel("gpt-5-codex", "GPT-5 Codex", "GPT")}, "gpt-5-codex", false);
        codex.insert(QStringLiteral("machine"), QStringLiteral("This computer"));
        codex.insert(QStringLiteral("reason"), QStringLiteral("Codex is signed out on this computer. Sign it in again there."));
        // The array stores the objects as they are now, so every insert into them has to come
        // before this line. A later studio.insert() would not reach the list.
        engines = {studio, anthropic, openai, house, codex};
    }

    // Put together anew on each call from the current members, so the answer to a PUT already
    // shows the new picks or route order. The "kinds" list and the "auto" entry are constants.
    QJsonObject catalog() const {
        return {{QStringLiteral("makers"), makers}, {QStringLiteral("picks"), picks},
                {QStringLiteral("kinds"), QJsonArray{QStringLiteral("chat"), QStringLiteral("schedule"), QStringLiteral("computer"), QStringLiteral("voice")}},
                {QStringLiteral("auto"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Auto")},
                                                     {QStringLiteral("sub"), QStringLiteral("quorlith picks the best model for each job.")}}},
                {QStringLiteral("recent"), recent}};
    }

    // The maker with that id (a copy), and its place.
    std::optional<QJsonObject> makerNamed(const QString& id, qsizetype* index = nullptr) const {
        // A linear search for the first maker with that id. On a miss the result is empty and
        // *index keeps the value the caller gave it.
        for (qsizetype i = 0; i < makers.size(); ++i) {
            const QJsonObject maker = makers.at(i).toObject();
            if (maker.value(QStringLiteral("id")).toString() != id) continue;
            if (index) *index = i;
            return maker;
        }
        return std::nullopt;
    }

    // The default engine is a constant here and does not follow a remembered pick. A client sees
    // that pick separately, under "picked".
    QJsonObject enginesAnswer() const {
        QJsonObject answer{{QStringLiteral("engines"), engines},
                           {QStringLiteral("defaultEngine"), QStringLiteral("key:anthropic")},
                           {QStringLiteral("defaultWhy"), QStringLiteral("workspace_default")},
                           {QStringLiteral("needsAi"), false},
                           {QStringLiteral("providers"),
                            QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("gemini-cli")},
                                                   {QStringLiteral("name"), QStringLiteral("Gemini CLI")},
                                                   {QStringLiteral("kind"), QStringLiteral("subscription")},
                                                   {QStringLiteral("signIn"), QStringLiteral("gemini")}}}}};
        // Left out until a first pick has been saved, so its absence means that nothing is
        // remembered.
        if (!picked.isEmpty()) answer.insert(QStringLiteral("picked"), picked);
        return answer;
    }
};

Models& modelsOf(const Workspace* workspace) {
    static QHash<const Workspace*, Models> all;
    // operator[] default-constructs a missing entry, which runs the Models constructor and so
    // makes the demo state on first use. The reference points into the hash: use it within the
    // request and do not keep it, since adding another workspace may move the entries.
    return all[workspace];
}

// True for a string with at least one character; a missing value, a number or an empty string
// gives false. White space alone counts as text.
bool isText(const QJsonValue& value) { return value.isString() && !value.toString().isEmpty(); }

// A pick as the catalog takes it: "auto", or {maker, model} naming a model of a maker that can run it.
std::optional<QString> pickProblem(Models& models, const QJsonValue& pick) {
    if (pick.isString()) return std::nullopt;
    // For a value that is not an object, toObject() gives an empty one, so a missing pick or a
    // number ends at the first message below. An empty result from this function means the pick
    // may be stored; otherwise it holds the words for the user.
    const QJsonObject object = pick.toObject();
    if (!isText(object.value(QStringLiteral("maker"))) || !isText(object.value(QStringLiteral("model"))))
        return QStringLiteral("A pick is \"auto\" or a maker and a model.");
    const std::optional<QJsonObject> maker = models.makerNamed(object.value(QStringLiteral("maker")).toString());
    if (!maker) return QStringLiteral("That maker is not in this workspace.");
    // An empty route list means that nothing can run the maker's models yet. A pick of "gemini"
    // from the demo stops here, while "claude", with two routes, passes.
    if (maker->value(QStringLiteral("routes")).toArray().isEmpty()) return QStringLiteral("Connect a way to run that model first.");
    return std::nullopt;
}

// Moves a pick to the front of the recent list. With [A, B, C], picking B gives [B, A, C] and
// picking D gives [D, A, B], so C drops out.
void remember(Models& models, const QJsonObject& pick) {
    const QString makerId = pick.value(QStringLiteral("maker")).toString();
    const QString modelId = pick.value(QStringLiteral("model")).toString();
    QJsonObject entry{{QStringLiteral("maker"), makerId}, {QStringLiteral("model"), modelId}};
    // The pick carries ids only, so the name to display is looked up in the maker's models. If
    // none matches, the entry simply has no "name".
    if (const std::optional<QJsonObject> maker = models.makerNamed(makerId)) {
        for (const QJsonValue& value : maker->value(QStringLiteral("models")).toArray())
            if (value.toObject().value(QStringLiteral("id")).toString() == modelId)
                entry.insert(QStringLiteral("name"), value.toObject().value(QStringLiteral("name")));
    }
    // The new list starts with the new entry, which therefore counts towards the three.
    QJsonArray recent{entry};
    for (const QJsonValue& value : std::as_const(models.recent)) {
        const QJsonObject old = value.toObject();
        // Maker and model alone decide whether two entries are the same; comparing whole objects
        // would let one with a different name or route stay as a duplicate.
        if (old.value(QStringLiteral("maker")) == entry.value(QStringLiteral("maker")) &&
            old.value(QStringLiteral("model")) == entry.value(QStringLiteral("model")))
            continue;
        // Once three are in the list the loop still runs, but the older entries fall away.
        if (recent.size() < 3) recent.append(old);
    }
    models.recent = recent;
}

}

void addModelRoutes(Router& router, Services& /*services*/) {
    router.add("GET", QStringLiteral("/api/world/models/catalog"), Guard::User,
               [](Call& call) { Http::sendJson(call.res, 200, modelsOf(call.workspace).catalog()); });

    // A pick for a scope, or a maker's route order.
    router.add("PUT", QStringLiteral("/api/world/models/catalog"), Guard::User, [](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Models& models = modelsOf(call.workspace);
        // A "maker" at the top level of the body selects the route-order form. In the other form
        // the maker sits inside "pick", so the two cannot be confused.
        if (body->contains(QStringLiteral("maker"))) {
            qsizetype index = -1;
            // A copy of the maker, with its place kept in index for the write-back. The index is
            // valid below because a miss returns on the next line.
            std::optional<QJsonObject> maker = models.makerNamed(body->value(QStringLiteral("maker")).toString(), &index);
            if (!maker) return Http::sendError(call.res, 404, QStringLiteral("That maker is not in this workspace."));
            const QJsonArray routes = maker->value(QStringLiteral("routes")).toArray();
            const QJsonArray order = body->value(QStringLiteral("routes")).toArray();
            // The client must send the full order, not just the routes that moved, because the
            // list built below replaces the old one.
            if (order.size() != routes.size())
                return Http::sendError(call.res, 400, QStringLiteral("Name every route of this maker once."));
            QJsonArray reordered;
            // Goes through the ids in the order asked for and numbers the matching routes from 1.
            // For "chatgpt", ["codex-here", "openai-key"] gives codex-here order 1 and openai-key
            // order 2, both in their new places in the array.
            for (qsizetype i = 0; i < order.size(); ++i) {
                bool found = false;
                for (const QJsonValue& value : routes) {
                    QJsonObject entry = value.toObject();
                    // Compares JSON values directly, so an item that is not text matches no route
                    // and ends in the 400 below.
                    if (entry.value(QStringLiteral("id")) != order.at(i)) continue;
                    entry.insert(QStringLiteral("order"), int(i + 1));
                    reordered.append(entry);
                    found = true;
                }
                // Returns before anything is written back, so one unknown id leaves the old order
                // whole.
                if (!found) return Http::sendError(call.res, 400, QStringLiteral("That route is not one of this maker's."));
            }
            maker->insert(QStringLiteral("routes"), reordered);
            // This is what makes the change last, since the line above altered only the copy.
            models.makers.replace(index, *maker);
            return Http::sendJson(call.res, 200, models.catalog());
        }
        const QString scope = body->value(QStringLiteral("scope")).toString();
        const QJsonValue pick = body->value(QStringLiteral("pick"));
        // The pick is checked before the scope, so a body wrong in both gets the 409 for the pick.
        // Nothing has been stored at this point.
        if (const std::optional<QString> problem = pickProblem(models, pick)) return Http::sendError(call.res, 409, *problem);
        if (scope == QLatin1String("account")) {
            models.picks.insert(QStringLiteral("account"), pick);
        } else if (scope == QLatin1String("kind") || scope == QLatin1String("bot")) {
            const QString id = body->value(QStringLiteral("id")).toString();
            if (id.isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("Say which one the pick is for."));
            // The scope is singular in the request, but the stored map has the plural name.
            const QString key = scope == QLatin1String("kind") ? QStringLiteral("kinds") : QStringLiteral("bots");
            // A copy of the map: insert the pick, then put the map back, or the change is lost.
            // The picks of other ids in the same map stay as they were.
            QJsonObject map = models.picks.value(key).toObject();
            map.insert(id, pick);
            models.picks.insert(key, map);
        } else {
            return Http::sendError(call.res, 400, QStringLiteral("The scope is account, kind or bot."));
        }
        // Only an object names a model, so "auto" never enters the recent list. Every refusal
        // above has already returned, so a failed pick is not remembered either.
        if (pick.isObject()) remember(models, pick.toObject());
        Http::sendJson(call.res, 200, models.catalog());
    });

    router.add("GET", QStringLiteral("/api/world/models/providers"), Guard::User, [](Call& call) {
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("isHouse"), false},
                                                  {QStringLiteral("providers"), modelsOf(call.workspace).providers}});
    });

    router.add("GET", QStringLiteral("/api/world/models"), Guard::User, [](Call& call) {
        // Combines the workspace's own routes and chat choice with a fixed outer shape. "jobs" has
        // a single entry, "ask", the one class the POST below accepts.
        const Models& models = modelsOf(call.workspace);
        Http::sendJson(call.res, 200,
                       QJsonObject{{QStringLiteral("isHouse"), false},
                                   {QStringLiteral("routes"), models.routes},
                                   {QStringLiteral("jobs"), QJsonArray{QJsonObject{{QStringLiteral("jobClass"), QStringLiteral("ask")},
                                                                                   {QStringLiteral("title"), QStringLiteral("Chat")},
                                                                                   {QStringLiteral("choice"), models.askChoice},
                                                                                   {QStringLiteral("isDefault"), true}}}},
                                   {QStringLiteral("defaultModel"), QJsonObject{{QStringLiteral("route"), QStringLiteral("qai")},
                                                                                {QStringLiteral("model"), QStringLiteral("grok-4")}}}});
    });

    // The workspace default for one class of jobs.
    router.add("POST", QStringLiteral("/api/world/models"), Guard::User, [](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        // The route must be non-empty text, while the model may be left out.
        if (body->value(QStringLiteral("jobClass")).toString() != QLatin1String("ask") || !isText(body->value(QStringLiteral("route"))))
            return Http::sendError(call.res, 400, QStringLiteral("Say the job class and the route."));
        // A fresh object, not an edit of the old choice: a request without a model clears the
        // earlier one, so a model is never left paired with a route it was not chosen for.
        QJsonObject choice{{QStringLiteral("route"), body->value(QStringLiteral("route"))}};
        if (isText(body->value(QStringLiteral("model")))) choice.insert(QStringLiteral("model"), body->value(QStringLiteral("model")));
        modelsOf(call.workspace).askChoice = choice;
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("choice"), choice}});
    });

    router.add("GET", QStringLiteral("/api/world/engines"), Guard::User,
               [](Call& call) { Http::sendJson(call.res, 200, modelsOf(call.workspace).enginesAnswer()); });

    // The engine pick to remember. The client's time decides between picks: an older one that
    // arrives late does not replace a newer one.
    router.add("POST", QStringLiteral("/api/world/engines"), Guard::User, [](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Models& models = modelsOf(call.workspace);
        const QString id = body->value(QStringLiteral("engine")).toString();
        // The id must equal one of the listed engines in full, such as "sub:claude-code@Studio". A
        // missing "engine" reads as empty text, matches none of them and gets the 404.
        const bool known = std::any_of(models.engines.cbegin(), models.engines.cend(), [&](const QJsonValue& value) {
            return value.toObject().value(QStringLiteral("id")).toString() == id;
        });
        if (!known) return Http::sendError(call.res, 404, QStringLiteral("That engine is not in this workspace."));
        QJsonObject picked{{QStringLiteral("engine"), id}};
        // Model and machine are optional and are copied only when they hold text, so the stored
        // pick never has an empty field for them.
        for (const char* key : {"model", "machine"})
            if (isText(body->value(QLatin1String(key)))) picked.insert(QLatin1String(key), body->value(QLatin1String(key)));
        // A client that sends no time is taken to have picked at this moment.
        const QString at = isText(body->value(QStringLiteral("at"))) ? body->value(QStringLiteral("at")).toString() : Http::isoNow();
        // Empty before the first pick, in which case the comparison below is skipped and the pick
        // is stored.
        const QString heldAt = models.picked.value(QStringLiteral("at")).toString();
        // Times are parsed and not compared as text, because the same moment can be written in
        // different ways, for example with another offset from UTC.
        const auto moment = [](const QString& text) { return QDateTime::fromString(text, Qt::ISODateWithMs); };
        // With a pick held from 10:00:05, one stamped 10:00:03 is dropped; one stamped 10:00:05
        // replaces it, since only a strictly earlier time loses. The answer is still ok and
        // carries the pick that stands, so the late client can take it over. The rule applies only
        // when both times can be parsed.
        if (!heldAt.isEmpty() && moment(at).isValid() && moment(heldAt).isValid() && moment(at) < moment(heldAt))
            return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("picked"), models.picked}});
        // Kept as the text received, which GET returns under "picked" and the next POST compares
        // with.
        picked.insert(QStringLiteral("at"), at);
        models.picked = picked;
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("picked"), picked}});
    });
}
