#pragma once

#include <QString>
#include <optional>

// The application's configuration keys: build-time values that an environment variable of the same
// name overrides at run time (the environment wins so a test or the stand-in can point the client
// elsewhere without a rebuild).
namespace InfoPlist {

// The value for the key, or nothing when neither the environment nor the build sets it.
[[nodiscard]] std::optional<QString> value(const char* key);

}
