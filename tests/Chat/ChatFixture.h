#pragma once

#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/AccessTokens.h"
#include "Quorlith/Service/RequestScope.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatModes.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "tests/Cards/CardFixtures.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/RequestBarrier.h"
#include "tests/support/ScriptedOwnerCheck.h"
#include "tests/support/TestPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <memory>

Q_DECLARE_METATYPE(FakeService::Response)

// One chat message as the service writes it.
inline QJsonObject wireMessage(const QString& id, qint64 seq, const QString& role = QStringLiteral("assistant"),
                               const QString& state = QStringLiteral("done"), const QString& body = QString(),
                               const QJsonObject& extra = {}) {
    QJsonObject json{{QStringLiteral("id"), id},
                     {QStringLiteral("seq"), seq},
                     {QStringLiteral("at"), QStringLiteral("2026-03-01T09:00:%1Z").arg(seq % 60, 2, 10, QLatin1Char('0'))},
                     {QStringLiteral("role"), role},
                     {QStringLiteral("kind"), role == QLatin1String("user") ? QStringLiteral("question") : QStringLiteral("answer")},
                     {QStringLiteral("title"), QString()},
                     {QStringLiteral("body"), body},
                     {QStringLiteral("state"), state}};
    for (auto it = extra.begin(); it != extra.end(); ++it) json.insert(it.key(), it.value());
    return json;
}

inline AskThreadMessage chatMessage(const QString& id, qint64 seq, const QString& role = QStringLiteral("assistant"),
                                    const QString& state = QStringLiteral("done"), const QString& body = QString(),
                                    const QJsonObject& extra = {}) {
    return AskThreadMessage::fromJson(wireMessage(id, seq, role, state, body, extra));
}

inline QByteArray threadAnswer(const QList<QJsonObject>& messages, qint64 cursor, const QJsonObject& extra = {}) {
    QJsonArray list;
    for (const QJsonObject& m : messages) list.append(m);
    QJsonObject json{{QStringLiteral("stored"), true}, {QStringLiteral("messages"), list}, {QStringLiteral("cursor"), cursor}};
    for (auto it = extra.begin(); it != extra.end(); ++it) json.insert(it.key(), it.value());
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

inline QByteArray jsonBytes(const QJsonObject& json) { return QJsonDocument(json).toJson(QJsonDocument::Compact); }

// One server-sent event.
inline QByteArray sse(const QString& name, const QJsonObject& data, const QString& id = QString()) {
    QByteArray out;
    if (!id.isEmpty()) out += "id: " + id.toUtf8() + "\n";
    out += "event: " + name.toUtf8() + "\n";
    out += "data: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
    return out;
}

inline QJsonObject bodyOf(const FakeService::Request& request) { return QJsonDocument::fromJson(request.body).object(); }

// The tests' token store: one for the process, like the application's, so a request still in flight
// when a test ends never reads a token store that is gone. It hands out a copy of its token each time
// (returning the member itself from the coroutine would move it out with this compiler).
class ChatTokens final : public AccessTokens {
public:
    QCoro::Task<std::optional<QString>> validAccessToken() override {
        std::optional<QString> copy = QStringLiteral("token-1");
        co_return copy;
    }
};
inline ChatTokens& chatTokens() {
    static ChatTokens tokens;
    return tokens;
}

// The chat stores pointed at a local test server, on a manual clock, with the parts of the context
// their request routine needs (the whole application is AppWorld's).
struct ChatWorld {
    TestPreferences preferences;
    std::unique_ptr<FakeService> service = std::make_unique<FakeService>();
    ManualClock clock;
    QNetworkAccessManager network;
    Notices notices;
    SnapshotCache snapshots;
    RequestScope scope;  // the account session's: closing it aborts the stores' requests
    std::unique_ptr<ServerFeatures> features;
    std::unique_ptr<ServerChats> chats;
    ScriptedOwnerCheck owner;  // no way to confirm unless a test scripts one
    std::unique_ptr<ChatModes> modes;
    std::unique_ptr<AskStore> store;

    // A world starts on the main chat unless the test chose a chat in the preferences itself.
    std::optional<QString> business;

    // `business`: the business the account session speaks for.
    explicit ChatWorld(bool keepOpenChat = false, std::optional<QString> chosenBusiness = std::nullopt)
        : business(std::move(chosenBusiness)) {
        if (!keepOpenChat) preferences.app().remove(QStringLiteral("quorlith.ask.chat.v1"));
        features = std::make_unique<ServerFeatures>(preferences.app(), service->base());
        chats = std::make_unique<ServerChats>(api(), clock);
        modes = std::make_unique<ChatModes>(api(), preferences.app(), owner);
        store = std::make_unique<AskStore>(api(), *chats, *modes, preferences.app(), clock, notices, CardFixtures::catalog);
        store->live().setReduceMotion([] { return false; });
    }
    ~ChatWorld() {
        store.reset();
        modes.reset();
        chats.reset();
        features.reset();
        service.reset();
    }
    [[nodiscard]] API::Links links() {
        API::Links made;
        made.network = &network;
        made.notices = &notices;
        made.features = features.get();
        made.snapshots = &snapshots;
        made.business = business;
        made.scope = &scope;
        made.scoped = true;
        return made;
    }
    [[nodiscard]] API api() { return API(service->base(), &chatTokens(), links()); }

    // Requests of one method and path (query ignored).
    [[nodiscard]] QList<FakeService::Request> sent(const QString& method, const QString& path) const {
        QList<FakeService::Request> out;
        for (const FakeService::Request& r : service->requests())
            if (r.method == method && r.path.section(QLatin1Char('?'), 0, 0) == path) out.append(r);
        return out;
    }

    // Waits until what the stores started so far has reached the service (see requestBarrier).
    [[nodiscard]] bool settle() { return requestBarrier(network, *service); }
};
