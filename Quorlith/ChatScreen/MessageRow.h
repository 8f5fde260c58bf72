#pragma once

#include "Quorlith/Cards/A2UIView.h"
#include "Quorlith/ChatScreen/ChatMediaStack.h"
#include "Quorlith/ChatScreen/MessageRowRules.h"
#include "Quorlith/Service/API.h"

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class ApprovalActions;
class ApprovalActionsRow;
class ApprovalsPoller;
class AppModel;
class ChatClock;
class InlineApproval;
class LiveTextBook;
class MarkdownMemo;
class ModelCatalogStore;
class QLabel;
class QMenu;
class QVBoxLayout;
class ReplyActionGlyph;
class Router;
class Speaker;
class UiKit;
class BotView;
class CardWork;
class GenUIView;
class ChatProbe;
class MarkdownView;
class MediaSaver;

// What every row of one conversation shares. `live` is the chat store's book of streamed replies
// (none where nothing streams); the approvals, the poller and the catalog may be missing, and the
// pieces that need them are then left out.
struct MessageRowContext {
    AppModel& model;
    Router& router;
    ChatClock& clock;
    Speaker& speaker;
    // The account's memo of its answers read.
    MarkdownMemo& markdown;
    const LiveTextBook* live = nullptr;
    // The faces of the header; without it a plain disc in the bot's colour.
    UiKit* kit = nullptr;
    ApprovalActions* approvals = nullptr;
    ApprovalsPoller* poller = nullptr;
    const ModelCatalogStore* catalog = nullptr;
    // Hands a link to the desktop (http, https and mailto only).
    std::function<void(const QUrl&)> openURL;
    // The media a reply made: asked of the service, saved to Downloads, videos played by the player
    // made here. Without the service or the saver no media show.
    std::optional<API> api;
    MediaSaver* mediaSaver = nullptr;
    ChatMediaPlayerMaker makePlayer;
    // Where the rows are ("chat", "quick ask", "bot"), named in the log lines.
    QString place;
    // Opens "What I knew" for a reply; the rows' owners hand it to each row as its `onKnew` (none:
    // the menu offers no such item).
    std::function<void(const AskThreadMessage&)> openKnew;
    // The chat's performance marks: a "row" mark for every build of a row (none: no marks).
    ChatProbe* probe = nullptr;
    // The live card under a reply that started a job on a computer (none: no card). `kept` is the card
    // the row made before (null the first time): the maker gives it back, brought to the reply, while
    // it is the same job's, so a menu or the keyboard on it outlives the row's rebuilds.
    std::function<QWidget*(const AskThreadMessage& reply, QWidget* kept, QWidget* parent)> makeLiveCard;
    // Opens the steps of a finished answer; its summary line is a button then (none: a plain line).
    std::function<void(const AskThreadMessage& reply, const QString& title)> openSteps;
    // The card catalog of the service the rows came from (AskStore::cardCatalogId); a card that names
    // another is left out of its reply.
    QString cardCatalogId;
    // Where the person's work on the cards is kept by message (the chat store's), so a row made again
    // shows it; none: it lives as long as the row's pieces.
    CardWork* work = nullptr;
};

// What a row's owner lets it do. A missing callback hides the controls that would call it.
struct MessageRowActions {
    std::function<void(const QString&)> onAsk;
    std::function<void(const QString&)> onOpenBot;
    std::function<void()> onRetrySend;
    std::function<void()> onTryAgain;
    std::function<void()> onEdit;
    A2UIView::OnAnswer onCardAnswer;
    // "What I knew" for this message.
    std::function<void()> onKnew;
};

// One message of a chat: the user's words in a bubble of the main bot's colour on the trailing side,
// with their sending state; or a bot's turn on the leading side: its header while it works, the
// answer, its cards, choices and quick actions, the notes under it, and a strip of actions shown on
// hover once it is done. The row sends nothing itself: every action goes back through its callbacks
// or through the pieces it hosts.
//
// A row is rebuilt only when its message or its cast change (`setInputs`; its latest flag is set in
// place); a streamed token of its own reply redraws only the answer text and the header.
class MessageRow final : public QWidget {
    Q_OBJECT
public:
    using Inputs = MessageRowRules::RowInputs;

    struct MenuItem {
        QString title;
        QString symbol;
        std::function<void()> run;
    };

    // Where the keyboard is: on the row itself (the current row of a focused list, or the row holding
    // the focus), on a control inside it, or elsewhere.
    enum class KeyboardFocus { none, row, inside };

    MessageRow(MessageRowContext context, Inputs inputs, MessageRowActions actions, QWidget* parent = nullptr);
    ~MessageRow() override;

    // New inputs: the row is built again only when they differ. Returns whether it was.
    bool setInputs(Inputs inputs);
    void setActions(MessageRowActions actions);
    [[nodiscard]] const Inputs& inputs() const { return inputs_; }
    [[nodiscard]] const AskThreadMessage& message() const { return inputs_.message; }
    [[nodiscard]] int builds() const { return builds_; }

    // Readings of the row.
    [[nodiscard]] RowCast cast() const;
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] bool isReplyRunning() const;
    [[nodiscard]] bool isReplySettled() const;
    [[nodiscard]] bool isWaitingForText() const;
    [[nodiscard]] bool isUser() const { return inputs_.message.role == QLatin1String("user"); }
    [[nodiscard]] bool failed() const { return inputs_.message.state == QLatin1String("failed"); }
    // The reply as plain text: what is copied, shared and read aloud.
    [[nodiscard]] QString plainReply() const;

    // The context menu of the bubble (user) or the turn (bot), in order.
    [[nodiscard]] QList<MenuItem> menuItems() const;
    [[nodiscard]] bool runMenuItem(const QString& title);
    // The strip's glyphs, and whether it shows now (a settled reply with text, under the pointer).
    [[nodiscard]] QList<ReplyActionGlyph*> stripGlyphs() const;
    [[nodiscard]] bool stripShown() const;
    void setHovering(bool hovering);
    // The keyboard's place, told by the row's list: the strip shows as under the pointer, and the row
    // itself draws the focus ring while it is the one the keyboard is on.
    void setKeyboardFocus(KeyboardFocus focus);
    [[nodiscard]] KeyboardFocus keyboardFocus() const { return keyboardFocus_; }
    // The context menu at a place on the screen (the pointer's, or the row's for the keyboard).
    void popupMenu(const QPoint& globalPosition);
    // Return on the row: what a click on it does (a failed message is sent again).
    void activate();
    [[nodiscard]] int copied() const { return copied_; }
    void copyReply();
    void readAloud();
    [[nodiscard]] bool expanded() const { return expanded_; }
    [[nodiscard]] int finishEvents() const { return finishEvents_; }
    [[nodiscard]] bool lastFinishWasError() const { return lastFinishError_; }
    // The header's text: the working line or the speaker's name; empty when no header shows.
    [[nodiscard]] QString headerText() const;
    [[nodiscard]] QList<A2UIView*> cardViews() const;
    // The generated blocks' views, in the message's order.
    [[nodiscard]] QList<GenUIView*> blockViews() const;
    // The answer as rendered, when the reply shows text.
    [[nodiscard]] MarkdownView* answerView() const { return answer_; }
    [[nodiscard]] ChatMediaStack* mediaStack() const { return media_; }

    static constexpr int bubbleMaxWidth = 820;
    static constexpr int surfaceMaxWidth = 480;
    static constexpr int copyResetMs = 1200;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void buildUser();
    void buildBot();
    void buildHeader();
    void buildBody();
    void buildStrip();
    void refreshLive();
    void refreshHeader();
    void refreshStrip();
    void tickWhileWaiting();
    void bodyPieces(QVBoxLayout* body);
    // The view of the message's block at `index`, kept while the block there stays the same.
    GenUIView* blockView(const UiBlock& block, qsizetype index, QWidget* parent);
    // Takes the kept pieces out of the tree a rebuild deletes, and drops those it did not use again.
    void detachKeptPieces();
    void showLatest();
    void dropUnusedPieces();
    QWidget* answerBubble(const QString& text);
    void fitAnswer();
    QWidget* workSummary();
    QWidget* liveWorkCard(QWidget* parent);
    QWidget* workSummaryButton(QWidget* parent);
    QWidget* cardChoicesRow();
    QWidget* goAheadRow();
    QWidget* quickActionsRow(const QList<AskReplyAction>& actions);
    QWidget* stoppedNote();
    void performReplyAction(const AskReplyAction& action);
    void openApprovalInInbox(const std::optional<QString>& id);
    void openURL(const QUrl& url) const;
    [[nodiscard]] QString answerText() const;
    void logRendered() const;

    MessageRowContext context_;
    Inputs inputs_;
    MessageRowActions actions_;
    QVBoxLayout* root_;
    QWidget* content_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* headerLabel_ = nullptr;
    BotView* face_ = nullptr;
    MarkdownView* answer_ = nullptr;
    QWidget* answerBubble_ = nullptr;
    QWidget* strip_ = nullptr;
    ReplyActionGlyph* copyGlyph_ = nullptr;
    ReplyActionGlyph* readGlyph_ = nullptr;
    QLabel* userText_ = nullptr;
    // Cards by surface id, kept across rebuilds so what the user typed into a card stays.
    QHash<QString, QPointer<A2UIView>> cards_;
    // Generated blocks by message id and position, likewise: a plan's answers and its run stay.
    QHash<QString, QPointer<GenUIView>> blocks_;
    // The media stack likewise, so a job being asked after keeps its pace and what it found.
    QPointer<ChatMediaStack> media_;
    QPointer<QWidget> liveCard_;
    QWidget* sentStatus_ = nullptr;     // the user's "Sending"/"Sent", shown on the newest only
    QWidget* tryAgainGlyph_ = nullptr;  // a reply's "Try again", shown on the newest only
    QPointer<QMenu> quickMenu_;
    int builds_ = 0;
    int copied_ = 0;
    bool hovering_ = false;
    KeyboardFocus keyboardFocus_ = KeyboardFocus::none;
    bool expanded_ = false;
    bool showActions_ = false;
    bool wasRunning_ = false;
    bool ticking_ = false;
    int finishEvents_ = 0;
    bool lastFinishError_ = false;
};
