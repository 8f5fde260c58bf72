#include "Quorlith/Runner/RunFolder.h"

#include "Quorlith/Platform/PrivateFolder.h"

#include <QTemporaryDir>

RunFolder::RunFolder() {
    const std::optional<QString> jobs = PrivateFolder::folder(QStringLiteral("runs"));
    if (!jobs) return;
    // mkdtemp: a new folder of a random name, 0700, that nobody else can have made first.
    auto dir = std::make_unique<QTemporaryDir>(*jobs + QStringLiteral("/run-XXXXXX"));
    if (!dir->isValid() || !PrivateFolder::isPrivateFolder(dir->path())) return;
    dir_ = std::move(dir);
}

RunFolder::~RunFolder() = default;

std::optional<QString> RunFolder::path() const {
    if (!dir_) return std::nullopt;
    return dir_->path();
}
