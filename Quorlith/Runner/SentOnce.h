#pragma once

#include <QString>
#include <optional>

// What a sign-in run has printed so far, so that its link (with the one-time code when the code came
// first or on the same line) is handed out once per sign-in job. Used on the GUI thread.
class SentOnce final {
public:
    // The text to post for this output line, or nothing.
    [[nodiscard]] std::optional<QString> offer(const QString& line);

private:
    std::optional<QString> link_;
    std::optional<QString> code_;
    bool done_ = false;
};
