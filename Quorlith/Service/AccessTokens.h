#pragma once

#include <QString>
#include <qcoro/qcorotask.h>
#include <optional>

// What the request routines need of the token store: a valid access token, or nothing when no one is
// signed in. Errors (a renewal that could not reach the sign-in service) are thrown as Failures.
class AccessTokens {
public:
    virtual ~AccessTokens() = default;
    virtual QCoro::Task<std::optional<QString>> validAccessToken() = 0;
};
