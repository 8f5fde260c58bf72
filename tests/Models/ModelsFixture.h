#pragma once

#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestNet.h"
#include "tests/support/TestPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

// A catalog store and a model store over a FakeService, on the test's own preferences and a clock the
// test sets. Members in the order they must outlive each other.
struct ModelsFixture {
    FakeService service;
    TestNet net;
    FixedTokens tokens;
    TestPreferences preferences;
    QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.000Z"), Qt::ISODateWithMs);
    std::unique_ptr<ModelCatalogStore> catalog;
    std::unique_ptr<ModelStore> models;

    ModelsFixture() { make(); }

    [[nodiscard]] API api() { return net.api(service.base(), &tokens); }
    [[nodiscard]] std::function<QDateTime()> clock() {
        return [this] { return now; };
    }
    // (Re)makes both stores, as a new launch would: they read the preferences again.
    void make() {
        models.reset();
        catalog = std::make_unique<ModelCatalogStore>(api(), preferences.app(), &net.notices, clock());
        models = std::make_unique<ModelStore>(ModelStore::Needs{api(), preferences.app(), catalog.get(), &net.notices, clock()});
    }
    [[nodiscard]] QJsonObject lastBody(const QString& method, const QString& path) const {
        const QList<FakeService::Request> sent = service.requests(method, path);
        return sent.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(sent.constLast().body).object();
    }
};

inline QByteArray bytes(const QJsonObject& json) { return QJsonDocument(json).toJson(QJsonDocument::Compact); }
inline QByteArray bytes(const QJsonArray& json) { return QJsonDocument(json).toJson(QJsonDocument::Compact); }
