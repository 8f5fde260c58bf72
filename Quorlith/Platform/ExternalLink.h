#pragma once

#include <QUrl>

// Hands an address to the desktop to open, only when it is an http, https or mailto address (a link
// from the service or a bot can never start a local program or open a file). True when it was handed
// over.
bool openExternalLink(const QUrl& url);

// Whether openExternalLink would hand the address over.
[[nodiscard]] bool isExternalLink(const QUrl& url);
