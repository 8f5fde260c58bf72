#pragma once

// A first-run store as the application makes it, over a local HTTP server, a manual clock, the test's
// preferences and a private data folder.

#include "Quorlith/Stores/Business/BusinessStore.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestNet.h"
#include "tests/support/TestPreferences.h"

#include <QTemporaryDir>

struct FirstRunRig {
    FakeService server;
    TestNet net;
    FixedTokens tokens;
    ManualClock clock;
    TestPreferences prefs;
    QTemporaryDir data;
    std::unique_ptr<BusinessStore> business;
    std::unique_ptr<FirstRunStore> store;
    quint64 nextDraw = 0;  // what every random draw answers (modulo its bound)

    FirstRunRig() {
        // The preferences belong to the whole test class: each rig starts from none of the first run's.
        for (const QString& key : {FirstRunStore::onboardedKey, FirstRunStore::laterKey, FirstRunStore::arrivalKey, PendingSetup::key}) {
            prefs.standard().remove(key);
            prefs.app().remove(key);
        }
        server.on(QStringLiteral("GET"), QStringLiteral("/api/world/quick-start"), FakeService::Response::json("{}"));
        business = std::make_unique<BusinessStore>(api());
        remake();
    }
    ~FirstRunRig() {
        store.reset();
        net.endOpenRequests();
    }

    [[nodiscard]] API api() { return net.api(server.base(), &tokens); }
    [[nodiscard]] QString folder() const { return data.path() + QStringLiteral("/quorlith"); }

    // A new store over the same preferences and folder: the next launch.
    void remake() {
        store.reset();
        LiveFirstRunService::Links links;
        links.network = &net.network;
        links.base = server.base();
        const API made = api();
        links.api = [made]() { return std::optional<API>(made); };
        links.business = [this]() { return business.get(); };
        FirstRunStore::Parts parts;
        parts.standard = &prefs.standard();
        parts.preferences = &prefs.app();
        parts.dataFolder = folder();
        parts.clock = &clock;
        parts.service = std::make_unique<LiveFirstRunService>(std::move(links));
        parts.reduceMotion = [] { return false; };
        parts.randomBelow = [this](quint64 below) { return nextDraw % below; };
        store = std::make_unique<FirstRunStore>(std::move(parts));
    }
};
