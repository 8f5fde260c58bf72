#pragma once

#include <QString>
#include <optional>

// The user's own private folder for job folders, scripts and configuration handed to tools, and any
// temporary file: "quorlith" in the runtime folder ($XDG_RUNTIME_DIR), else in the cache folder. Never
// a fixed name in the shared temporary folder, where another user could have made it first.
namespace PrivateFolder {

// The folder, made when missing; nothing when it cannot be made safely: it must be a real folder (not
// a link), owned by this user, with no access for anyone else (mode 0700 is set on every call).
[[nodiscard]] std::optional<QString> root();

// A folder inside it (its path relative to the root, "chat" or "jobs/abc"), made and checked the same
// way, each level included.
[[nodiscard]] std::optional<QString> folder(const QString& relativePath);

// A folder that lasts, for what the user keeps (a copy of their data): "quorlith" in the data folder
// ($XDG_DATA_HOME, ~/.local/share), which the desktop does not empty at logout as it does the runtime
// folder; made and checked as above, each level included.
[[nodiscard]] std::optional<QString> lastingFolder(const QString& relativePath);

// Whether the path is a real folder of this user with no access for others (after trying to make it so).
[[nodiscard]] bool isPrivateFolder(const QString& path);

}
