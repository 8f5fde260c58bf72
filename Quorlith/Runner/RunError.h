#pragma once

#include "Quorlith/Platform/Failure.h"

#include <QString>
#include <optional>

// The failure of a job's run as the owner sees it: `words` go out as the job's error, the rest into
// the result's fields of the same names.
class RunError final : public Failure {
public:
    explicit RunError(QString words, std::optional<QString> log = std::nullopt,
                      std::optional<QString> reason = std::nullopt, std::optional<QString> detail = std::nullopt)
        : words(std::move(words)), log(std::move(log)), reason(std::move(reason)), detail(std::move(detail)) {}
    [[nodiscard]] QString text() const override { return words; }

    QString words;
    std::optional<QString> log;     // text for the result's log
    std::optional<QString> reason;  // a short code: "stopped", "timeout", "needs_permission", "refused"
    std::optional<QString> detail;  // extra detail: a limit in seconds, a folder
};
