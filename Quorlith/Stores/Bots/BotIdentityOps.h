#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/BotRecords.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AppModel;

// Renaming and removing a bot, shared by the bot's detail view and its page. Both outlive the screen
// that started them: they hold the app model through a QPointer and touch nothing else of the caller.
//
// Rename is optimistic: the new name shows everywhere at once (the override keeps its colour, shape and
// head), then PUT "/api/world/agent-identity" saves it. A refused save puts the previous override back,
// but only while the key still holds this rename's showing (AppModel::rollBackOverride): a later rename,
// look change or identity load is never undone. The caller ignores a submit while its own rename runs.
//
// Removal sends POST "/api/world/hires/<id>/let-go" with the id as one encoded path segment; on success
// the main-bot choice is cleared first when it names the bot, then the bot list is reloaded.
namespace BotIdentityOps {

inline constexpr int nameLimit = 24;
inline const QString nameRule = QStringLiteral("Use 1 to 24 letters, numbers or spaces.");
inline const QString identityPath = QStringLiteral("/api/world/agent-identity");
// What follows a failure sentence when the error has no words of its own.
inline const QString tryAgain = QStringLiteral("Try again.");

// The name to send: trimmed of white space and line breaks; nothing when that is empty or longer than
// 24 graphemes.
[[nodiscard]] std::optional<QString> acceptedName(const QString& typed);
// The identity request: key and name always; colour and shape only when the previous override had them.
[[nodiscard]] QJsonObject renameBody(const QString& key, const QString& name,
                                     const std::optional<AgentIdentityOverride>& previous);
// The removal path, the id encoded as one segment ("a/b" stays one segment, ".." cannot walk up).
[[nodiscard]] QString letGoPath(const QString& botId);
// A failure's words for the end of a sentence; "Try again." when it has none.
[[nodiscard]] QString failureWords(const QString& text);

// Shows `name` (already accepted) under the bot's role key at once and saves it. Nothing on success;
// the failure's words (see failureWords) otherwise.
QCoro::Task<std::optional<QString>> rename(API api, QPointer<AppModel> model, Agent agent, QString name);

// Removes a bot the user made. Nothing on success (main bot cleared, list reloaded); the failure's words
// otherwise, with nothing changed. `removed` is called once the service took the removal and the main
// bot is cleared, before the list reloads.
QCoro::Task<std::optional<QString>> removeBot(API api, QPointer<AppModel> model, QString botId,
                                              std::function<void()> removed = {});

}  // namespace BotIdentityOps
