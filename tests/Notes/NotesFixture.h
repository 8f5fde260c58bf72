#pragma once

#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Notes/NotesStore.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

// A signed-in account over the fake service, and a notes store of its own on a clock the test moves.
struct NotesFixture {
    AppWorld world;
    AccountSession* account = world.signIn();
    ManualClock clock;
    std::unique_ptr<NotesStore> store =
        account ? std::make_unique<NotesStore>(account->api(), account->graph(), clock, account->mindFocus()) : nullptr;

    FakeService& service() { return world.service(); }

    static QJsonObject card(const QString& slug, QJsonObject extra = {}) {
        extra.insert(QStringLiteral("slug"), slug);
        if (!extra.contains(QStringLiteral("name"))) extra.insert(QStringLiteral("name"), slug.toUpper());
        return extra;
    }
    static QByteArray page(const QJsonArray& cards, QJsonObject info = {}) {
        return QJsonDocument(QJsonObject{{QStringLiteral("facts"), cards}, {QStringLiteral("page"), info}}).toJson();
    }
    static QByteArray memory(const QJsonArray& facts) {
        return QJsonDocument(QJsonObject{{QStringLiteral("on"), true}, {QStringLiteral("facts"), facts}}).toJson();
    }
    // A full-form graph: nodes {slug, name, kind?, ...} and edges {from, to}.
    static QByteArray graph(const QJsonArray& nodes, const QJsonArray& edges) {
        return QJsonDocument(QJsonObject{{QStringLiteral("nodes"), nodes}, {QStringLiteral("edges"), edges}}).toJson();
    }
    void serveGraph(const QJsonArray& nodes, const QJsonArray& edges) {
        service().on(QStringLiteral("GET"), QStringLiteral("/api/world/brain/graph"), FakeService::Response::json(graph(nodes, edges)));
    }
    bool loaded(NotesStore::Query query = {}) {
        store->load(std::move(query));
        return waitUntil([&] { return !store->loading(); });
    }
};
