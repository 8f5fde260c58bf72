#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ReadOrder.h"
#include "Quorlith/Wire/BotRecords.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>
#include <optional>

class BotPages;
class Preferences;
class FaceStore;
struct AskThreadMessage;

// Who speaks in a chat row: the message's bot and the main bot.
struct RowCast {
    BotLook look;
    QString name;
    QString key;
    BotLook mainLook;
    QString mainName;
    std::optional<QString> mainID;
    friend bool operator==(const RowCast&, const RowCast&) = default;
};

// The shared model of the workspace that every window reads: the bots, whether the workspace is on,
// the identity overrides that rename or recolour bots, the main bot, the count of things waiting on
// the user and the text of the last failed load. It fills itself from the launch snapshots when made,
// refreshes from the service on request, and answers names and looks.
//
// Every setter compares first: an equal value is stored silently. `mainBotID` is persisted on every
// write ("quorlith.mainBot.v1"), and notifies only when it changed.
//
// Concurrency: `refresh` runs its two reads in parallel; calls may overlap, and each read's answer
// stands unless the same read of a later refresh was answered first (latest asked wins, each read in
// its own order). `saveIdentity` is optimistic and rolls back on failure.
class AppModel final : public QObject {
    Q_OBJECT
public:
    // Reads the launch snapshots of the world state and the identity overrides (when present). The main
    // bot's choice is kept in `preferences`.
    // `faces`: the faces drawn on this computer (none: every bot wears its service look).
    // `pages`: the account's bot page stores, through which a look is saved (none: a store of its own
    // for each save).
    AppModel(API api, Preferences& preferences, const FaceStore* faces = nullptr, BotPages* pages = nullptr,
             QObject* parent = nullptr);
    // The request routine the model (and the screens that read the same workspace) use.
    [[nodiscard]] const API& api() const { return api_; }

    [[nodiscard]] const QList<Agent>& agents() const { return agents_; }
    void setAgents(QList<Agent> agents);
    [[nodiscard]] bool worldEnabled() const { return worldEnabled_; }
    void setWorldEnabled(bool enabled);
    // The bots and the world's switch come from two reads, the world state's and Home's, whose answers
    // can land in either order: each read takes a number as it leaves, and what an older one brings
    // never replaces what a newer one brought. What a snapshot holds (no number) stands only until a
    // read has landed.
    [[nodiscard]] quint64 worldReadLeaves() { return worldReads_.leave(); }
    void setWorld(std::optional<quint64> read, QList<Agent> agents, bool enabled);
    [[nodiscard]] const QMap<QString, AgentIdentityOverride>& overrides() const { return overrides_; }
    void setOverrides(QMap<QString, AgentIdentityOverride> overrides);
    [[nodiscard]] int needsYouCount() const { return needsYouCount_; }
    void setNeedsYouCount(int count);
    // The id of the bot the user made the main bot ("quorlith.mainBot.v1"); every write persists it.
    [[nodiscard]] const std::optional<QString>& mainBotID() const { return mainBotID_; }
    void setMainBotID(std::optional<QString> id);
    [[nodiscard]] const std::optional<QString>& loadError() const { return loadError_; }
    void setLoadError(std::optional<QString> text);

    // The first bot with the id, or nothing.
    [[nodiscard]] std::optional<Agent> agent(const QString& id) const;
    // The bot the user made the main bot, when it is in the list.
    [[nodiscard]] std::optional<Agent> mainAgent() const;
    // The name to show for a bot; the service's default main-bot names stand for the main bot.
    [[nodiscard]] QString displayName(const Agent& agent) const;
    // The main bot's name when the main bot itself is not at hand ("quorlith" by default).
    [[nodiscard]] QString mainBotName() const;
    // The name the main bot goes by: its display name when it is in the list, else `mainBotName`.
    [[nodiscard]] QString mainDisplayName() const;
    // The name of a message's or row's bot; the main bot's for none or an unknown id.
    [[nodiscard]] QString botName(const std::optional<QString>& id) const;
    // The main bot's look.
    [[nodiscard]] BotLook mainBotLook() const;
    // The look of a bot by key, with its id as the fallback key.
    [[nodiscard]] BotLook lookForKey(const QString& key, const std::optional<QString>& fallbackKey = std::nullopt) const;
    // The main bot's key: the main agent's role key, else "ops".
    [[nodiscard]] QString mainBotKey() const;

    // Reloads the world state and the identity overrides. Never throws.
    QCoro::Task<> refresh();
    // An override shown ahead of its save: what it replaced, and the mark of this showing.
    struct ShownOverride {
        QString key;
        std::optional<AgentIdentityOverride> previous;
        quint64 mark = 0;
    };
    // Shows `next` under the key at once, so every screen draws it, and remembers what it replaced.
    ShownOverride showOverride(const QString& key, AgentIdentityOverride next);
    // Puts back what `shown` replaced (removing the key when nothing was there), but only while the key
    // still holds that very showing: a later rename or look save, or identities loaded since, win.
    // True when it rolled back.
    bool rollBackOverride(const ShownOverride& shown);
    // Shows the new look at once (the override keeps its name and drops its head) and saves it as a look
    // change of the bot's page; on failure rolls back as above and returns the store's words.
    QCoro::Task<std::optional<QString>> saveIdentity(Agent agent, QString shape, QString color);
    // The bot's page id: "main" for the bot "ops", else its id.
    [[nodiscard]] static QString identityPageID(const Agent& agent);
    // The look part of a bot's page.
    struct PageLook {
        std::optional<QString> shape;
        std::optional<QString> color;
        std::optional<QString> head;
    };
    // Takes over the look a bot's page loaded; nothing for none or an unknown bot.
    void applyIdentityOverride(const std::optional<PageLook>& look, const QString& botId);
    [[nodiscard]] RowCast rowCast(const AskThreadMessage& message) const;
    // The main bot's default names ("Zev", "Ask Zev"), which stand for whatever the main bot is called.
    [[nodiscard]] static bool isDefaultMainBotName(const QString& name);

    // The first https link of a text, normalised to the service's own web pages; none when there is
    // none. A link longer than the limit is refused rather than cut, and trailing punctuation other
    // than "/" is never part of it.
    [[nodiscard]] static std::optional<QUrl> extractLink(const std::optional<QString>& text);
    static constexpr int linkLimit = 500;

    // Kept per business: this key for an account without one, the business's key made from it otherwise.
    static inline const QString mainBotPreference = QStringLiteral("quorlith.mainBot.v1");

Q_SIGNALS:
    void changed();

private:
    void readSnapshots();

    API api_;
    Preferences& preferences_;
    const FaceStore* faces_;
    BotPages* pages_;
    QString mainBotKey_;  // the main bot's preference for this business
    QList<Agent> agents_;
    bool worldEnabled_ = true;
    QMap<QString, AgentIdentityOverride> overrides_;
    int needsYouCount_ = 0;
    std::optional<QString> mainBotID_;
    std::optional<QString> loadError_;
    ReadOrder stateReads_;
    ReadOrder worldReads_;  // the bots and the switch, across the world state's reads and Home's
    ReadOrder identityReads_;
    // Every write of a key's override takes a new mark, so a rollback can tell whether its showing is
    // still the one in force.
    QHash<QString, quint64> overrideMarks_;
    quint64 lastMark_ = 0;
};
