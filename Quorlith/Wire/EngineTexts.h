#pragma once

#include <QString>

// Texts derived from engine picks and model ids. The per-engine texts are members of EngineChoice
// and WorldMachineEngine; their bodies live in EngineTexts.cpp too.

// The label of an engine pick "source:engine@computer": "Claude Code on Studio", "ChatGPT (OpenAI
// key)" for the source "key"; a pick that is not of that form comes back unchanged.
[[nodiscard]] QString enginePickLabel(const QString& pick);

// A readable name for a model id: "claude-3-5-sonnet" gives "Claude 3.5 Sonnet", "gpt-4o-mini"
// gives "GPT 4o Mini".
[[nodiscard]] QString prettyModelName(const QString& modelId);
