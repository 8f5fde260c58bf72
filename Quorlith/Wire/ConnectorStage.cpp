#include "Quorlith/Wire/ConnectorStage.h"

namespace {
const QString askYourBot = QStringLiteral("Ask your bot and it will set this up with you.");
}  // namespace

QString connectorStageTitle(ConnectorStage stage) {
    switch (stage) {
    case ConnectorStage::connected: return QStringLiteral("Connected");
    case ConnectorStage::needsSignIn: return QStringLiteral("Needs sign-in");
    case ConnectorStage::needsKey: return QStringLiteral("Needs a key");
    case ConnectorStage::signInAgain: return QStringLiteral("Sign in again");
    case ConnectorStage::needsSetup: return QStringLiteral("Needs setup");
    }
    return {};
}

ConnectorStageWords connectorStageWords(const ConnectorStatus& c) {
    const auto make = [](ConnectorStage stage, std::optional<QString> words = std::nullopt) {
        return ConnectorStageWords{stage, connectorStageTitle(stage), std::move(words)};
    };
    const std::optional<QString>& ws = c.workspaceState;
    const auto wsIs = [&](const char* value) { return ws && *ws == QLatin1String(value); };
    const auto stateIs = [&](const char* value) { return c.state == QLatin1String(value); };

    // 1. Switched off for this workspace, and not connected either way.
    if (c.available == false && !stateIs("connected") && !wsIs("connected"))
        return make(ConnectorStage::needsSetup, c.workspaceWords.value_or(askYourBot));
    // 2. A model host that is neither built in nor connected.
    if (c.kind == QLatin1String("host") && c.category == QLatin1String("models") && !stateIs("built_in") && !stateIs("connected"))
        return make(ConnectorStage::needsSetup);
    // 3, 4. Connected for the workspace, or (without a workspace word) by its own state.
    if (wsIs("connected")) return make(ConnectorStage::connected);
    if (!ws && (stateIs("connected") || stateIs("built_in"))) return make(ConnectorStage::connected);
    // 5. One setup step by the owner first.
    if (wsIs("needs_setup") || (!ws && stateIs("needs_app_credentials")))
        return make(ConnectorStage::needsSetup,
                    c.workspaceWords.value_or(QStringLiteral("Needs one setup step by the workspace owner before anyone can connect it.")));
    // 6. Not offered right now.
    if (stateIs("unavailable") || stateIs("not_available") || stateIs("coming_soon") || stateIs("disabled"))
        return make(ConnectorStage::needsSetup, c.workspaceWords ? c.workspaceWords : c.note ? c.note : std::optional<QString>(askYourBot));
    // 7. A sign-in that stopped working; the error's own text is never passed on.
    if (!ws && stateIs("failed"))
        return make(ConnectorStage::signInAgain,
                    c.lastError ? std::optional<QString>(QStringLiteral("The last sign-in stopped working.")) : std::nullopt);
    // 8, 9.
    return make(c.kind == QLatin1String("oauth") ? ConnectorStage::needsSignIn : ConnectorStage::needsKey);
}
