/*
 * Builds the JSON answers the Home tests serve and a small world that runs one HomeModel against
 * them over a local server. A test sets what the service answers, starts a read on the model, and
 * then looks at the title shown or the number of home reads. Time moves only when the test
 * advances the manual clock, and the settling flag and the list of switches are shared with the
 * model through its callbacks.
 */
#pragma once

#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Work/HomeModel.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestNet.h"
#include "tests/support/TestPreferences.h"

#include <QDateTime>
#include <QTest>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace HomeJson {

inline QByteArray bytes(const QJsonObject& json) { return QJsonDocument(json).toJson(QJsonDocument::Compact); }

// UTC makes the text end in "Z", and Qt::ISODate drops the milliseconds, so two calls within one
// second can give the same text.
inline QString isoAgo(qint64 seconds) {
    return QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(Qt::ISODate);
}

inline QJsonObject approval(const QString& id, const QString& title, const QString& createdAt, const QString& status = QStringLiteral("pending"),
                            const QString& agent = QStringLiteral("finance")) {
    return {{"id", id}, {"agentId", agent}, {"actionClass", "x"}, {"title", title}, {"detail", ""}, {"dangerous", false},
            {"createdAt", createdAt}, {"status", status}};
}

inline QJsonObject event(const QString& id, const QString& agent, const QString& outcome, const QString& at,
                         const QString& summary = QStringLiteral("Did a thing")) {
    return {{"id", id}, {"at", at}, {"agentId", agent}, {"actionClass", "x"}, {"summary", summary}, {"outcome", outcome}};
}

// A home answer with the given pending approvals (titles) and events.
inline QJsonObject home(const QStringList& pendingTitles, const QJsonArray& events = {}, const QJsonObject& brief = {}) {
    QJsonArray approvals;
    // Ids and times follow the position: the first title becomes apr-0 at 09:10, the second apr-1
    // at 09:11. The minute is 10 + i, so index 49 gives 09:59 and a longer list would run past the
    // hour.
    for (qsizetype i = 0; i < pendingTitles.size(); ++i)
        approvals.append(approval(QStringLiteral("apr-%1").arg(i), pendingTitles.at(i), QStringLiteral("2026-03-01T09:%1:00Z").arg(10 + i)));
    QJsonObject json{{"state", QJsonObject{{"enabled", true}, {"agents", QJsonArray{}}}}, {"approvals", approvals}, {"events", events}};
    // An empty brief leaves the key out altogether instead of sending an empty object.
    if (!brief.isEmpty()) json.insert("brief", brief);
    return json;
}

inline QByteArray ops(const QStringList& working) {
    QJsonArray items;
    for (qsizetype i = 0; i < working.size(); ++i)
        items.append(QJsonObject{{"id", QStringLiteral("job-%1").arg(i)}, {"group", "working"}, {"source", "job"}, {"title", working.at(i)},
                                 {"kindWords", "Job"}, {"state", "claimed"}});
    return bytes(QJsonObject{{"working", items}, {"needsYou", QJsonArray{}}, {"done", QJsonArray{}}, {"needsYouCount", 0}});
}

inline QByteArray businesses(const QString& current) {
    return bytes(QJsonObject{{"current", current},
                             {"businesses", QJsonArray{QJsonObject{{"id", "b1"}, {"name", "Harbor"}}, QJsonObject{{"id", "b2"}, {"name", "Annex"}}}}});
}

}  // namespace HomeJson

// Home's model over a real local server, with a manual clock for the delayed reloads and the settling
// passes, and a record of the switches it asked for.
struct HomeWorld {
    // Members are built in this order: api takes its address from service and its links from net,
    // so both must stand above it.
    FakeService service;
    TestNet net;
    FixedTokens tokens;
    TestPreferences preferences;
    API api;
    AppModel model;
    ManualClock clock;
    // The model's callback reads this flag at each call, so a test can change it while the model
    // runs.
    bool settling = false;
    QStringList switched;
    std::unique_ptr<HomeModel> home;

    // Without a base the requests go to the fake service; a test passes a closed port's address to
    // make them fail.
    explicit HomeWorld(std::optional<QUrl> base = std::nullopt, std::optional<QString> business = std::nullopt)
        : api(base.value_or(service.base()), &tokens, linksFor(business)), model(api, preferences.app()) {
        home = std::make_unique<HomeModel>(HomeModel::Needs{api, clock, model, preferences.app(), nullptr, [this] { return settling; },
                                                            [this](const QString& id) { switched.append(id); }});
        service.on("GET", "/api/world/ops-tasks", FakeService::Response::json(HomeJson::ops({})));
    }
    ~HomeWorld() {
        // The model goes before the open requests are ended, while everything it was handed still
        // exists.
        home.reset();
        net.endOpenRequests();
    }
    API::Links linksFor(std::optional<QString> business) {
        API::Links links = net.links();
        links.business = std::move(business);
        return links;
    }
    // A hold keeps the answer back until the test releases it, which lets the test look at the
    // model mid-read.
    void serveHome(const QJsonObject& answer, std::shared_ptr<FakeService::Hold> until = {}) {
        service.on("GET", "/api/world/home", FakeService::Response::json(HomeJson::bytes(answer)).held(std::move(until)));
    }
    [[nodiscard]] int homeReads() const { return service.count("GET", QStringLiteral("/api/world/home")); }
    // The first pending approval's title on screen, or "" when nothing is held.
    [[nodiscard]] QString shownTitle() const {
        const std::optional<WorldHome>& held = home->home();
        if (!held || !held->approvals || held->approvals->isEmpty()) return {};
        return held->approvals->first().title;
    }
    // Call it before load(). A failed QVERIFY here returns from this helper only, so the calling
    // test runs on.
    static void writeSnapshot(const QJsonObject& answer) {
        QFile file(SnapshotCache::filePath(HomeModel::homePath));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(HomeJson::bytes(answer));
    }
};
