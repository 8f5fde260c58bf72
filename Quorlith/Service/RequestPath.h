#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The one guard every request path passes before anything (and never a token) is sent: the path is
// relative, starts with exactly one "/", holds no "\" and no segment that reads "." or ".." once
// decoded ("%2E%2E" is ".."), and the address it makes keeps the service base's scheme, host and port.
// Paths from the service or from bots are held to it like our own.
namespace RequestPath {

// Whether the path keeps to the rule above (its query and fragment aside).
[[nodiscard]] bool isHome(const QString& path);

// The path (with its query) on the base's origin, in place of the base's own path; nothing when the
// path breaks the rule.
[[nodiscard]] std::optional<QUrl> resolve(const QUrl& base, const QString& path);

// The path after the base's own path (a service reached under a path prefix keeps it in front), with
// no query or fragment; nothing when the path breaks the rule or holds a query.
[[nodiscard]] std::optional<QUrl> resolveUnder(const QUrl& base, const QString& path);

}
