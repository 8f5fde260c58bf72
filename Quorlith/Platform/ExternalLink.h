#pragma once

#include <QUrl>

// Hands a link to the desktop to open, only when it is an http, https or mailto address with something
// to open; any other scheme (file, a custom handler, javascript) is refused. Returns whether it was
// handed over.
[[nodiscard]] bool isExternalLink(const QUrl& url);
bool openExternalLink(const QUrl& url);
