#pragma once

#include <QString>
#include <optional>

// Texts derived from engine picks and model ids. The per-engine texts are members of EngineChoice
// and WorldMachineEngine; their bodies live in EngineTexts.cpp too.

// The label of an engine pick "source:engine@computer": "Claude Code on Studio", "ChatGPT (OpenAI
// key)" for the source "key"; a pick that is not of that form comes back unchanged.
[[nodiscard]] QString enginePickLabel(const QString& pick);

// A readable name for a model id: "claude-3-5-sonnet" gives "Claude 3.5 Sonnet", "gpt-4o-mini"
// gives "GPT 4o Mini".
[[nodiscard]] QString prettyModelName(const QString& modelId);

// The one table of AI names (EngineTexts.cpp) also gives these two, by id:
// the key of the maker's logo ("anthropic", "claude-code" and "claude" give "claude"; "google" and
// "vertex-express" "gemini"), compared in lower case; nothing for an id the table does not know.
[[nodiscard]] std::optional<QString> engineLogoKey(const QString& id);
// The name of an engine or command-line tool as picks show it ("claude-code" gives "Claude Code",
// "openai" "ChatGPT"), for the id exactly as written; nothing for an id the table does not know.
[[nodiscard]] std::optional<QString> engineToolName(const QString& id);
