#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Stores/Chat/PermissionMode.h"
#include "Quorlith/Wire/ServerModes.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class Preferences;
class OwnerCheck;

// The three small choices that travel with every turn: the chat's permission mode (per chat key:
// "bot:<id>", or "main:" and the chat id or "main"), the effort per model and the quick pick per
// engine; and the workspace's own mode definitions. Turning a chat to full ops needs the owner's
// confirmation. The three maps are kept per business.
//
// Full ops and this desktop: the stored modes live in plain preferences that any program of this user
// (a bot's job on this same computer included) can write. So a "bypass" read back from them is not
// proof that the owner chose it: a chat needs the owner's confirmation once in each run before its
// first turn goes out in full ops (`needsConfirmationToSend`, `confirmForSend`).
//
// Concurrency: `load` joins nothing and runs in parallel (the latest asked wins: an earlier load's
// answer landing after it is dropped, and so are answers of another account or business); `setMode` decides whether to ask from the mode before the prompt
// and writes after it.
class ChatModes final : public QObject {
    Q_OBJECT
public:
    ChatModes(API api, Preferences& preferences, OwnerCheck& owner, QObject* parent = nullptr);


    [[nodiscard]] const QMap<QString, QString>& modes() const { return modes_; }
    [[nodiscard]] const QMap<QString, QString>& efforts() const { return efforts_; }
    [[nodiscard]] const QMap<QString, QString>& picks() const { return picks_; }
    [[nodiscard]] const std::optional<QString>& unlockProblem() const { return unlockProblem_; }
    void setUnlockProblem(std::optional<QString> text);
    [[nodiscard]] const std::optional<ServerModes>& serverModes() const { return serverModes_; }

    // Fetches the workspace's modes; silent on failure.
    QCoro::Task<> load();
    [[nodiscard]] PermissionMode currentMode(const QString& chatKey) const;
    [[nodiscard]] std::optional<ServerModes::Mode> serverMode(PermissionMode mode) const;
    // Sets the chat's mode; full ops asks the owner first. A mode the workspace locked is refused.
    QCoro::Task<> setMode(PermissionMode mode, QString chatKey);
    void setEffort(std::optional<QString> effort, std::optional<QString> modelId);
    void setPick(std::optional<QString> pick, std::optional<QString> engineId);

    // The mode's texts: the workspace's where it has them, else built in.
    [[nodiscard]] QString chip(PermissionMode mode) const;
    [[nodiscard]] QString sentence(PermissionMode mode) const;
    [[nodiscard]] std::optional<QString> lockedWhy(PermissionMode mode) const;
    // The title of a mode menu row: the workspace's label, else the built-in word.
    [[nodiscard]] QString label(PermissionMode mode) const;

    // The mode a turn of the chat carries: the stored mode when it is valid, else the current mode,
    // except that `auto` is then left out.
    [[nodiscard]] std::optional<QString> modeToSend(const QString& chatKey) const;
    // Whether a turn of the chat in full ops must first be confirmed by the owner in this run.
    [[nodiscard]] bool needsConfirmationToSend(const QString& chatKey) const;
    // Asks the owner before such a turn; a refusal leaves the unlock problem text. True when confirmed.
    QCoro::Task<bool> confirmForSend(QString chatKey);

    // The chat key of a conversation: "bot:<id>" for a bot's own, else "main:<chat id or main>".
    [[nodiscard]] static QString chatKey(const std::optional<QString>& agentId, const std::optional<QString>& chatId);
    // The effort's display text.
    [[nodiscard]] static QString effortLabel(const QString& effort);

    static inline const QString reason = QStringLiteral("Turn on full ops for this chat");
    static inline const QString refused = QStringLiteral("full ops stays off. Your password did not confirm it was you.");
    static inline const QString notAvailable = QStringLiteral("Not available in this workspace.");

Q_SIGNALS:
    void changed();

private:
    QMap<QString, QString> readMap(const QString& key) const;
    void writeMap(const QString& key, const QMap<QString, QString>& map);

    API api_;
    Preferences& preferences_;
    OwnerCheck& owner_;
    // The three maps' preferences for this business (the account's end removes them all).
    QString modesKey_;
    QString effortsKey_;
    QString picksKey_;
    QMap<QString, QString> modes_;
    QMap<QString, QString> efforts_;
    std::optional<QString> unlockProblem_;
    std::optional<ServerModes> serverModes_;
    QMap<QString, QString> picks_;
    // Chat keys whose full ops the owner confirmed in this run.
    QSet<QString> confirmedFullOps_;
    quint64 epoch_ = 0;
    ReadOrder reads_;
};
