#include "Quorlith/Runner/SentOnce.h"

#include "Quorlith/Runner/CLIArgs.h"

std::optional<QString> SentOnce::offer(const QString& line) {
    if (!link_) link_ = CLIArgs::firstLink(line);
    if (!code_) code_ = CLIArgs::deviceCode(line);
    if (done_ || !link_) return std::nullopt;
    if (code_) {
        done_ = true;
        return *link_ + QStringLiteral("\nCode: ") + *code_;
    }
    if (line.contains(QStringLiteral("http"))) {
        done_ = true;
        return *link_;
    }
    return std::nullopt;
}
