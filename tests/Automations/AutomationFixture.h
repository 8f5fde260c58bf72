/*
 * Sets up a local service with an API that talks to it, and writes the JSON of a repeat job for
 * that service's replies.
 */
#pragma once

#include "Quorlith/Service/API.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestNet.h"

#include <QJsonDocument>
#include <QJsonObject>

// A request routine pointed at a local service, for the automations' stores and actions.
struct AutomationFixture {
    // api is built from the other three members, so it must stay declared after them.
    FakeService service;
    TestNet net;
    FixedTokens tokens;
    API api{net.api(service.base(), &tokens)};

    // Runs before any member is destroyed, while the service and the API still exist.
    ~AutomationFixture() { net.endOpenRequests(); }

    // Gives an empty object when fewer requests were sent than index asks for.
    [[nodiscard]] QJsonObject body(const QString& method, const QString& path, qsizetype index = 0) const {
        const QList<FakeService::Request> sent = service.requests(method, path);
        if (index >= sent.size()) return {};
        return QJsonDocument::fromJson(sent[index].body).object();
    }
};

// A repeat job as the service writes it.
inline QByteArray savedJob(const char* id, const char* name, bool enabled = true, const char* extra = "") {
    // extra is put in right after "runs", so text that is not empty has to start with a comma.
    return QStringLiteral(R"({"id":"%1","name":"%2","request":"Do it","cron":"0 9 * * *","cadence":"Daily","enabled":%3,"steps":[{"n":1,"kind":"judge","title":"T"}],"runs":[]%4})")
        .arg(QLatin1String(id), QLatin1String(name), enabled ? QStringLiteral("true") : QStringLiteral("false"), QLatin1String(extra))
        .toUtf8();
}
