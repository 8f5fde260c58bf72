#pragma once

#include <QUrl>

// Hands a link to the desktop to open, only when it is an http, https or mailto address with something
// to open; any other scheme (file, a custom handler, javascript) is refused. Returns whether it was
// handed over.
[[nodiscard]] bool isExternalLink(const QUrl& url);
bool openExternalLink(const QUrl& url);

// A "tel:" address made here from a phone number's digits and "+" alone (every other character of the
// text is dropped, so nothing a page wrote reaches the desktop's handler); invalid when no digit is left.
[[nodiscard]] QUrl phoneLink(const QString& number);
// Hands the phone number's "tel:" address to the desktop; false when it has no digit.
bool openPhoneLink(const QString& number);
