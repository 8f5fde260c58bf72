#pragma once

#include "Quorlith/Platform/OwnerCheck.h"

#include <QStringList>

// The owner's answer, scripted: every confirm answers `answer` without a dialog and keeps the reason
// it was asked with. Available unless the answer is `unavailable`, which is also where it starts, so
// a test that scripts nothing gets no confirmation, like a computer without a way to ask.
class ScriptedOwnerCheck final : public OwnerCheck {
public:
    explicit ScriptedOwnerCheck(Result answer = Result::unavailable) : answer(answer) {}

    [[nodiscard]] bool available() const override { return answer != Result::unavailable; }
    QCoro::Task<Result> confirm(QString reason) override {
        reasons << reason;
        const Result result = answer;
        co_return result;
    }

    // Sets a new answer and forgets the reasons asked so far.
    void script(Result result) {
        answer = result;
        reasons.clear();
    }

    Result answer;
    QStringList reasons;  // asked since the last script
};
