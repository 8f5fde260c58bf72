#pragma once

#include "Quorlith/BotFace/BotMotion.h"
#include "Quorlith/ChatScreen/MessageRow.h"
#include "Quorlith/Design/ShownWork.h"
#include "Quorlith/Navigation/Route.h"
#include "Quorlith/Stores/Chat/AgentThreadCache.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/QueuedTurn.h"
#include "Quorlith/Wire/ChatRecords.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AccountSession;
class AgentConversationView;
class AppModel;
class AskStore;
class ChatBotHeader;
class ChatDrafts;
class ChatHeaderIcon;
class ChatModes;
class ChatSync;
class ChatTimelineView;
class LiveSignals;
class ModelCatalogStore;
class ModelStore;
class Navigator;
class Composer;
class Dictation;
class ComposerAttachments;
class Notices;
class QDialog;
class QStackedWidget;
class QVBoxLayout;
class ReopenLastChat;
class Router;
class ServerFeatures;
class UiKit;

// The chat screen of the main window's place "chat": one conversation at a time, the main bot's
// current chat or, while a bot is picked, that bot's own conversation in place of the timeline.
//
//   +------------------------------------------------------------+
//   |                  ( face )              [search|computer|new] |   the header bar ("chat.top")
//   |                 Name [crown]                                |
//   |------------------------------------------------------------|
//   |  the timeline, or the picked bot's own conversation         |
//   |------------------------------------------------------------|
//   |  [no-AI card] [engine card]                                 |   the composer area ("chat.composer")
//   |  ( + mode  Message <bot> .................. logo  send )    |
//   +------------------------------------------------------------+
//
// Pages (a bot's page, the computer page) are pushed over it with a way back. Every turn leaves
// through `ask`, which checks, then queues behind a running reply or sends through the chat store.
// The screen keeps the unsent text of each conversation ("quorlith.drafts.v1") and answers the
// shell's chat notices ("quorlith.newChat", "quorlith.searchChats", "quorlith.openBot",
// "quorlith.makeBot").
class AskView final : public QWidget {
    Q_OBJECT
public:
    // A page of the navigation stack.
    struct Place {
        enum class Kind { agent, computer, routines };
        Kind kind = Kind::computer;
        QString agentId;
        friend bool operator==(const Place&, const Place&) = default;
    };

    // The other areas' pages and sheets come by route through the window's navigator; the screen
    // follows the account's model store and catalog.
    // `makeDictation` gives the composer's and the voice sheet's dictation; none: a plain one that
    // cannot start.
    using DictationMaker = std::function<std::unique_ptr<Dictation>()>;
    AskView(Navigator& window, AccountSession& account, QWidget* parent = nullptr, DictationMaker makeDictation = {});
    ~AskView() override;

    // F5 and Ctrl+R: the open chat is read again from the service (merged into what shows, so the
    // rows, the keyboard and the place in the list stay).
    void reload();

    // --- State
    [[nodiscard]] const std::optional<QString>& selectedAgentID() const { return selectedAgentID_; }
    void setSelectedAgentID(std::optional<QString> agentID);
    // "bot:<id>" for a picked bot, else "main:" and the chat id or "main".
    [[nodiscard]] QString draftKey() const;
    [[nodiscard]] QString botName() const;
    [[nodiscard]] QString draft() const;
    void setDraft(const QString& text);
    [[nodiscard]] bool editing() const;
    [[nodiscard]] int sent() const { return sent_; }
    [[nodiscard]] bool askedWithoutAI() const { return askedWithoutAI_; }
    [[nodiscard]] bool askedUnavailable() const { return askedUnavailable_; }
    [[nodiscard]] const QList<Place>& path() const { return path_; }
    [[nodiscard]] std::optional<QPointF> attention() const { return attention_; }
    [[nodiscard]] const std::optional<BotEventTrigger>& headerEvent() const { return headerEvent_; }
    [[nodiscard]] bool showsEmptyHero() const;
    [[nodiscard]] ComposerAttachments& files() const { return *files_; }

    // --- Parts
    [[nodiscard]] Composer* composer() const { return composer_; }
    [[nodiscard]] ChatTimelineView* timeline() const { return timeline_; }
    [[nodiscard]] AgentConversationView* conversation() const { return conversation_; }
    [[nodiscard]] ChatBotHeader* header() const { return header_; }
    [[nodiscard]] QWidget* headerButtons() const { return buttons_; }
    [[nodiscard]] QWidget* currentPage() const;
    [[nodiscard]] QWidget* connectAICard() const { return connectCard_; }
    [[nodiscard]] QWidget* engineCard() const { return engineCard_; }

    // --- Turns
    // The one way words leave the screen: checks, then queues behind a running reply or sends.
    QCoro::Task<> ask(QString words);
    // Starts `ask` without waiting for it.
    void askLater(const QString& words);
    // Sends words and files now through the store (queued turns come here directly).
    QCoro::Task<> sendTurn(QString words, QList<AskTurnBody::File> files);
    // "Send now" on a waiting turn: sent at once, or kept waiting while another post runs.
    void sendQueuedNow(const QueuedTurn& turn);
    // A reply's "Try again": the question before it goes out again, without the composer's files and
    // leaving the draft alone.
    void tryAgain(const AskThreadMessage& reply);
    // A failed send's retry.
    void retrySend(const AskThreadMessage& message);
    // Fills an empty composer with a finished reply's suggested question.
    void suggestFollowUp(const std::optional<QString>& oldId, const std::optional<QString>& newId);

    // --- Header and row actions
    void startNewChat();
    void openBot(const QString& agentId);
    void editMessage(const AskThreadMessage& message);
    void selectCreatedBot(const QString& agentId);
    void push(const Place& place);
    void pop();
    void showSearch();
    void showComputer();
    // The search's two ways out: a message (every entry is built, and 350 ms later the view goes to
    // its row, or the row that shows it), or a chat ("main" for the main chat).
    void openSearchedMessage(const QString& id);
    void openSearchedChat(const QString& id);
    static constexpr int searchHitDelayMs = 350;

    // --- Local notes
    void noteModelChange();
    void noteSaveNote(const QString& text);
    // The model store's state changed: the composer's model button follows.
    void refreshModel();

    static inline const QString newChatNotice = QStringLiteral("quorlith.newChat");
    static inline const QString searchChatsNotice = QStringLiteral("quorlith.searchChats");
    static inline const QString openBotNotice = QStringLiteral("quorlith.openBot");
    static inline const QString makeBotNotice = QStringLiteral("quorlith.makeBot");
    static inline const QString withoutAIArgument = QStringLiteral("-QLAskWithoutAI");
    // The draft guard compares the field with the sent words at these times after a send.
    static constexpr int guardTimesMs[] = {80, 330, 930};

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setupContent();
    QWidget* makeHeaderBar();
    void startLoading();
    void onNotice(const QString& name, const QVariant& object);
    void onStoreChanged();
    void onDraftChanged(const QString& text);
    void takeAskDraft();
    void refreshDraftKey();
    void refreshConversation();
    void refreshHeader();
    void refreshCards();
    void cardArrives(QWidget* card);
    void cardLeaves(QWidget* card);
    void refreshButtons();
    void bumpSent();
    void guardDraft(const QString& sentWords);
    void present(QDialog* sheet);
    void presentRoute(const Route& route, std::function<void(const QString&)> done = {});
    void followModels();
    // The computer of the chat: the selected one, else the workspace's default.
    [[nodiscard]] std::optional<QString> computer() const;
    // The model store's answer to words that ask for a model switch (none: they ask for none), else
    // whether they ask for nothing else.
    [[nodiscard]] std::optional<bool> switchIn(const QString& words);
    void clearFocus();
    [[nodiscard]] double lean() const;

    Navigator& window_;
    AccountSession& account_;
    UiKit& kit_;
    AppModel& model_;
    AskStore& store_;
    ChatModes& modes_;
    Notices& notices_;
    Router& router_;
    ServerFeatures& features_;
    ModelStore& models_;
    ModelCatalogStore& catalog_;
    SystemChatClock clock_;
    AgentThreadCache agentCache_;
    std::unique_ptr<ChatDrafts> drafts_;
    std::unique_ptr<ReopenLastChat> reopen_;
    ComposerAttachments* files_ = nullptr;
    ChatSync* sync_ = nullptr;

    std::optional<QString> selectedAgentID_;
    QString draftKey_;
    int sent_ = 0;
    bool askedWithoutAI_ = false;
    bool askedUnavailable_ = false;
    std::optional<QPointF> attention_;
    std::optional<BotEventTrigger> headerEvent_;
    QList<Place> path_;
    bool started_ = false;
    bool loading_ = false;
    // The loads and the watchers start once, after the screen's first frame is up (what the launch
    // snapshot holds is shown meanwhile): their answers and the plugins they load would otherwise
    // come before it.
    ShownWork loads_{*this, [this] {
        if (std::exchange(loading_, true)) return;
        startLoading();
    }};
    // What the face reactions and the queue hand-off compare with.
    qsizetype messageCount_ = 0;
    std::optional<QString> lastMessageId_;
    std::optional<QString> workingId_;
    bool busy_ = false;
    QString loggedReply_;

    QStackedWidget* stack_ = nullptr;
    QWidget* root_ = nullptr;
    QWidget* headerBar_ = nullptr;
    ChatBotHeader* header_ = nullptr;
    QWidget* buttons_ = nullptr;
    ChatHeaderIcon* searchButton_ = nullptr;
    ChatHeaderIcon* computerButton_ = nullptr;
    ChatHeaderIcon* newButton_ = nullptr;
    QStackedWidget* conversationArea_ = nullptr;
    ChatTimelineView* timeline_ = nullptr;
    // What the message rows share, also those of a bot's own conversation.
    std::optional<MessageRowContext> rowContext_;
    AgentConversationView* conversation_ = nullptr;
    QWidget* composerArea_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    QWidget* connectCard_ = nullptr;
    QWidget* engineCard_ = nullptr;
    Composer* composer_ = nullptr;
    DictationMaker makeDictation_;
    LiveSignals* signals_ = nullptr;
};
