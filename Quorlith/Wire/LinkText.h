#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The link text the first run asks for: one or more web addresses as typed, separated by white space
// or commas. Pure functions.

// The links in a link text: the pieces between white space (line breaks included) and commas, each
// exactly as typed; empty pieces dropped.
[[nodiscard]] QStringList splitLinks(const QString& text);
// Whether one link looks like a web address: a dotted host of letters, digits and "-" whose last label
// is two or more letters; no port, no user name, no white space. Paths and queries are not examined.
[[nodiscard]] bool looksLikeWebAddress(const QString& link);
// The link as URL text: trimmed, with "https://" in front when it holds no "://".
[[nodiscard]] QString webAddressText(const QString& link);
// The host to show for a link (percent-encoded, so an international name shows as its ASCII form),
// without a leading "www."; none when the link makes no URL with a host.
[[nodiscard]] std::optional<QString> displayHost(const QString& link);
