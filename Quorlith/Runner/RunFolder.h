#pragma once

#include <QString>

#include <memory>
#include <optional>

class QTemporaryDir;

// The private folder of one tool run: the configuration files handed to the tool (the read guard, the
// MCP servers) live here, never under a fixed name in a shared folder. It is a fresh folder only the
// owner can enter (0700) inside the user's private folder ("runs/run-XXXXXX", hidden from every other run), and it is removed with
// everything in it when the run is over.
class RunFolder final {
public:
    // Makes the folder; path() is nothing when it could not be made safely.
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    [[nodiscard]] std::optional<QString> path() const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
};
