#pragma once

#include <QString>

// What the stand-in is started with (see main.cpp for the command line).
struct Options {
    int port = 0;
    QString clientId = QStringLiteral("client_quorlith_standin");
    int tokenTtlSeconds = 120;
    double pace = 1.0;  // factor on every scripted delay: 0.1 plays answers ten times faster
    QString siteUrl;  // empty: the stand-in's own origin, which a client pointed here names the catalog by
    QString adminKey;    // empty: the admin routes are off
    int demoJobAfterSeconds = -1;  // >= 0: queue a demo job this long after a computer first checks in
    bool quiet = false;
    // Nodes of each workspace's demo memory graph: below 0, the demo as it stands (its bots, things and
    // notes, so the graph counts the notes the notes routes list); else cut or filled with made-up notes
    // to this many, for a graph at a measured size.
    int graphNodes = -1;
    bool freshWorkspace = false;  // the demo person's workspace starts empty: no bots, not set up
    // Made-up records added to the demo person's workspace, for figures at a measured size: to-dos,
    // waiting approvals and main-chat history (older than the demo's own). All 0: the demo as it stands.
    struct DemoSize {
        int tasks = 0;
        int approvals = 0;
        int messages = 0;
    } demoSize;

    // Set once the server is bound.
    QString origin;
    [[nodiscard]] QString catalogId() const {
        return (siteUrl.isEmpty() ? origin : siteUrl) + QStringLiteral("/a2ui/catalogs/chat/v1/catalog.json");
    }
};
