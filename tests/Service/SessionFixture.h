#pragma once

// A session over a token store, as the account's start-up makes them, for tests that reach a fake
// service: the store waits only 5 ms between read retries.

#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Service/YourNameStore.h"
#include "tests/support/FakeService.h"

#include <memory>

struct SessionParts {
    Notices& notices;
    Preferences& preferences;
    YourNameStore& names;
    SnapshotCache& snapshots;
};

inline std::unique_ptr<TokenStore> makeTokenStore(const SignInConfig& config, SecretStore& secrets, const SessionParts& parts) {
    auto tokens = std::make_unique<TokenStore>(config, secrets, parts.preferences, parts.names);
    tokens->setReadRetryWait(5);
    return tokens;
}

inline std::unique_ptr<Session> sessionOver(const SignInConfig& config, TokenStore& tokens, const FakeService& service,
                                            const SessionParts& parts, int keyringRetryMs = 10000) {
    API::Links links;
    links.network = config.network;
    links.notices = &parts.notices;
    return std::make_unique<Session>(Session::Parts{
        .tokens = tokens,
        .api = API(service.base(), &tokens, links),
        .config = config,
        .notices = parts.notices,
        .preferences = parts.preferences,
        .names = parts.names,
        .snapshots = parts.snapshots,
        .keyringRetryMs = keyringRetryMs,
    });
}
