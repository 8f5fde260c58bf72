#pragma once

#include "Quorlith/Wire/ConnectorRecords.h"

#include <QString>
#include <optional>

// The one reading of a connector's raw fields that every connector screen shows: its stage, the
// stage's title and, for some stages, a sentence saying what is missing.
enum class ConnectorStage { connected, needsSignIn, needsKey, signInAgain, needsSetup };

struct ConnectorStageWords {
    ConnectorStage stage = ConnectorStage::needsSetup;
    QString title;
    std::optional<QString> words;
    friend bool operator==(const ConnectorStageWords&, const ConnectorStageWords&) = default;
};

[[nodiscard]] QString connectorStageTitle(ConnectorStage stage);
// The first of nine ordered rules that matches the record decides (see the .cpp).
[[nodiscard]] ConnectorStageWords connectorStageWords(const ConnectorStatus& connector);
