#pragma once

#include <QElapsedTimer>
#include <QLoggingCategory>

// The chat's performance log ("com.kovsolutions.quorlith.chat"). Stands in for the platform's
// signposts: a "token" interval is a timed debug line, and costs one flag test when debug lines of
// the category are off.
Q_DECLARE_LOGGING_CATEGORY(lcChat)

// One "token" interval: begun when made, ended by end() or when it goes out of scope.
class TokenSignpost final {
public:
    TokenSignpost();
    ~TokenSignpost() { end(); }
    TokenSignpost(const TokenSignpost&) = delete;
    TokenSignpost& operator=(const TokenSignpost&) = delete;
    void end();

private:
    QElapsedTimer timer_;
    quint64 id_ = 0;
    bool open_ = false;
};
