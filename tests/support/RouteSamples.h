#pragma once

#include "Quorlith/Navigation/Route.h"
#include "Quorlith/Wire/ApprovalRecords.h"
#include "Quorlith/Wire/BotRecords.h"
#include "Quorlith/Wire/JobRecords.h"

#include <QList>
#include <QTest>

// Every route the application knows, each with the arguments its kind takes as the test world's
// demo workspace would give them (places first).
inline Route sampleRoute(Route::Kind kind) {
    switch (kind) {
    case Route::Kind::botPage:
    case Route::Kind::botDetail:
    case Route::Kind::botChatSettings: return Route::of(kind, QStringLiteral("agent-ledger"));
    case Route::Kind::deskSession: return Route::of(kind, QStringLiteral("ledger"), QStringLiteral("Ledger"));
    case Route::Kind::knew: return Route::of(kind, QStringLiteral("message-1"));
    case Route::Kind::notePage: return Route::of(kind, QStringLiteral("suppliers"));
    case Route::Kind::makerModels: return Route::of(kind, QStringLiteral("anthropic"));
    case Route::Kind::modelCatalog: return Route::of(kind, {}, QStringLiteral("chat"));
    case Route::Kind::approvalPage: {
        Route route = Route::of(kind, QStringLiteral("approval-1"));
        Approval approval;
        approval.id = QStringLiteral("approval-1");
        approval.agentId = QStringLiteral("agent-ledger");
        approval.actionClass = QStringLiteral("payment.send");
        approval.title = QStringLiteral("Pay the roaster");
        approval.createdAt = QStringLiteral("2026-03-01T09:00:00Z");
        approval.status = QStringLiteral("pending");
        route.record = QVariant::fromValue(approval);
        return route;
    }
    case Route::Kind::event: {
        Route route = Route::of(kind);
        AgentEvent event;
        event.id = QStringLiteral("event-1");
        event.agentId = QStringLiteral("agent-ledger");
        event.summary = QStringLiteral("Paid the roaster");
        route.record = QVariant::fromValue(event);
        return route;
    }
    case Route::Kind::jobSteps:
    case Route::Kind::jobTasks: return Route::of(kind, QStringLiteral("job-1"));
    case Route::Kind::fixProposal: return Route::of(kind, QStringLiteral("job-failed-1"));
    case Route::Kind::run: return Route::of(kind, QStringLiteral("job-1"), QStringLiteral("Tidy the shared drive"));
    case Route::Kind::answerSteps: {
        Route route = Route::of(kind, QStringLiteral("Used 1 tool, read 1 file"), QStringLiteral("Claude Sonnet, Studio"));
        HomeJobLive::Step read;
        read.text = QStringLiteral("Read the menu");
        read.status = QStringLiteral("done");
        HomeJobLive::Step drive = read;
        drive.n = 1;
        drive.text = QStringLiteral("Looked in the shared drive");
        drive.kind = QStringLiteral("mcp");
        drive.tool = QStringLiteral("mcp__shared_drive__used");
        route.record = QVariant::fromValue(QList<HomeJobLive::Step>{read, drive});
        return route;
    }
    case Route::Kind::screenSettings: return Route::of(kind, {}, QStringLiteral("approvals"));
    default: return Route::of(kind);
    }
}

inline QList<Route> everySampleRoute() {
    QList<Route> routes;
    for (MacPlace place : MacPlaces::all()) routes << Route::to(place);
    for (int kind = 1; kind < Route::kindCount; ++kind) routes << sampleRoute(Route::Kind(kind));
    return routes;
}

// A data row for each route that has its screen, named "place <name>" or by the route's kind.
inline void addBuiltRouteRows() {
    QTest::addColumn<Route>("route");
    for (const Route& route : everySampleRoute()) {
        const QString name = route.kind == Route::Kind::place ? QStringLiteral("place ") + MacPlaces::rawValue(route.place)
                                                               : Route::kindName(route.kind);
        QTest::newRow(qPrintable(name)) << route;
    }
}

// The same routes on records the stand-in's demo workspace has (its bot Ledger, the failed run of a
// task, an approval that waits, an event of Ledger's, Scout's answer on green coffee prices in the main
// chat), for tests that open them over the stand-in.
inline Route demoRoute(Route::Kind kind) {
    const QString bot = QStringLiteral("finance");
    const QString job = QStringLiteral("job-t10");
    switch (kind) {
    case Route::Kind::botPage:
    case Route::Kind::botDetail:
    case Route::Kind::botChatSettings: return Route::of(kind, bot);
    case Route::Kind::deskSession: return Route::of(kind, bot, QStringLiteral("Ledger"));
    case Route::Kind::knew: return Route::of(kind, QStringLiteral("msg-14"), QStringLiteral("research"));
    case Route::Kind::approvalPage: {
        Route route = sampleRoute(kind);
        route.id = QStringLiteral("apr-1001");
        Approval approval = route.record.value<Approval>();
        approval.id = route.id;
        approval.agentId = bot;
        route.record = QVariant::fromValue(approval);
        return route;
    }
    case Route::Kind::event: {
        Route route = sampleRoute(kind);
        AgentEvent event = route.record.value<AgentEvent>();
        event.id = QStringLiteral("ev-3");
        event.agentId = bot;
        event.summary = QStringLiteral("Prepared the Northwind payment for your OK");
        route.record = QVariant::fromValue(event);
        return route;
    }
    case Route::Kind::jobSteps:
    case Route::Kind::jobTasks:
    case Route::Kind::fixProposal: return Route::of(kind, job);
    case Route::Kind::run: return Route::of(kind, job, QStringLiteral("Update the opening hours online"));
    default: return sampleRoute(kind);
    }
}
