#pragma once

#include <QString>

// Small helpers for texts that come from the service.

// Rewrites the maker's former web host to the application's own, when the text mentions the former
// domain; any other text comes back unchanged.
[[nodiscard]] QString replaceLegacyDomains(const QString& text);

// The display name of the AI maker behind an engine or provider id ("codex-cli" gives "OpenAI").
[[nodiscard]] QString makerDisplayName(const QString& id);

// Foundation's "capitalized": the first letter of each word upper case, the rest lower case.
[[nodiscard]] QString capitalizeWords(const QString& text);

// The number of user-perceived characters (grapheme clusters) in a text.
[[nodiscard]] qsizetype graphemeCount(const QString& text);

// The first `count` graphemes of a text.
[[nodiscard]] QString graphemePrefix(const QString& text, qsizetype count);
