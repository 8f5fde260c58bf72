#pragma once

#include "Quorlith/Service/APIError.h"
#include "Quorlith/Service/AccessTokens.h"

// Access tokens for tests of the request routines: a fixed token, none, or a scripted failure.
class FixedTokens final : public AccessTokens {
public:
    explicit FixedTokens(std::optional<QString> token = QStringLiteral("token-1")) : token(std::move(token)) {}
    QCoro::Task<std::optional<QString>> validAccessToken() override {
        ++asked;
        if (failWith) throw *failWith;
        co_return std::optional<QString>(token);  // a copy: QCoro moves from a member given to co_return
    }
    std::optional<QString> token;
    std::optional<APIError> failWith;
    int asked = 0;
};
