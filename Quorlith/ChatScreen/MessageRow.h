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

namespace MessageRowParts {
class HeaderSeconds;
}
class ApprovalActions;
class ApprovalActionsRow;
class ApprovalsPoller;
class AppModel;
class ChatClock;
class InlineApproval;
class LiveTextBook;
class LowPower;
class MarkdownMemo;
class ModelCatalogStore;
class QLabel;
class QLText;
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
class QHBoxLayout;
struct A2UISurface;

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
    // The live card heading a reply that started a job on a computer (none: no card). `title` is who
    // speaks, `replyText` the reply's shown words (empty while it has no content). `kept` is the card
    // the row made before (null the first time): the maker gives it back, brought to the reply, while
    // it is the same job's, so a menu or the keyboard on it outlives the row's rebuilds.
    std::function<QWidget*(const AskThreadMessage& reply, const QString& title, const QString& replyText, QWidget* kept,
                           QWidget* parent)>
        makeLiveCard;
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
// A row is pieces that set themselves: the header, the bubble or the body's pieces (the answer,
// blocks, cards, media, the approval, the choice rows, the live card, the notes) and the strip, each
// kept by what it shows. A changed record (`setInputs`) sets the pieces that changed and makes only
// the pieces that are new or whose make-up changed; a streamed token of its own reply sets the answer's
// text and the header. So a selection or caret in the answer, words typed into a card or an approval,
// a choice that runs and a menu that is open all outlive the record's changes.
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

    // New inputs: the row's pieces are set again only when they differ. Returns whether they did.
    bool setInputs(Inputs inputs);
    void setActions(MessageRowActions actions);
    [[nodiscard]] const Inputs& inputs() const { return inputs_; }
    [[nodiscard]] const AskThreadMessage& message() const { return inputs_.message; }
    // How many times the row drew a record: once when made, once per changed record or cast.
    [[nodiscard]] int updates() const { return updates_; }
    // How many pieces the row made (or made again because their make-up changed), in its life.
    [[nodiscard]] int piecesMade() const { return piecesMade_; }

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
    [[nodiscard]] ChatMediaStack* mediaStack() const;
    // The body's pieces in their order, by key ("answer", "block#0", "card:<surface>", "media",
    // "approval:<id>", "cardChoices", "goAhead", "quickActions", "worked", "modeNote", "ranOn",
    // "liveCard", "stopped").
    [[nodiscard]] QStringList pieceKeys() const;
    [[nodiscard]] QWidget* piece(const QString& key) const;

    static constexpr int bubbleMaxWidth = 820;
    static constexpr int surfaceMaxWidth = 480;
    static constexpr int copyResetMs = 1200;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The computer's low-power state, which stills the row's motion (none known without the kit).
    [[nodiscard]] const LowPower* lowPower() const;
    // The user's turn has been drawn once: what changes after comes with its motion.
    bool shownOnce_ = false;
    // Whether the reply's header is wanted on screen (none before its first drawing).
    std::optional<bool> headerWanted_;
    // Whether the reply was settled when its body was last set (none before its first setting).
    std::optional<bool> settledShown_;
    // The reaction badge is on its way out.
    bool reactionLeaving_ = false;
    // The user's message was failed when last drawn.
    bool failedShown_ = false;
    // A piece of the body: the widget that shows it, kept while `make` gives it back.
    struct Piece {
        QString key;
        QPointer<QWidget> widget;
    };
    // What a piece maker gives for the piece that shows now (`kept`, null when there is none): `kept`
    // itself, set in place; a new widget, which takes the kept one's place; or null, the piece goes.
    using PieceMaker = std::function<QWidget*(QWidget* kept)>;

    void showRecord();
    void makeUser();
    void updateUser();
    void styleUserBubble();
    // Puts the reaction badge where the bubble stands now.
    void placeReaction();
    static constexpr int reactionSide = 28;
    void makeReply();
    void updateReply();
    void makeHeader();
    void refreshHeader();
    void refreshFace();
    void refreshLive();
    void makeStrip();
    void refreshStrip();
    void tickWhileWaiting();
    void syncBody();
    // Sets the body to these pieces in this order: kept ones are set by their maker, new ones made,
    // changed ones put in the old one's place (the keyboard handed over), the rest taken away.
    // Returns the keys of the pieces that were not there before.
    QStringList placePieces(const QList<std::pair<QString, PieceMaker>>& wanted);
    // The pieces that came in this pass arrive with their motion: the answer as its first words show,
    // what waited for the end as the reply settles.
    void arrivePieces(const QStringList& arrived, bool settledNow);
    [[nodiscard]] QWidget* keptPiece(const QString& key) const;
    // A widget made for a piece, counted; its make-up is `signature`, read back by `sameMakeUp`.
    QWidget* made(QWidget* widget, const QString& signature = QString());
    [[nodiscard]] static bool sameMakeUp(const QWidget* widget, const QString& signature);
    // A choice row's holder is remade only while nobody is at work in it (no pressed choice, no menu
    // open, no keyboard); a change it could not take yet is taken once it is idle again.
    [[nodiscard]] bool choiceRowIdle(const QWidget* holder) const;
    void watchChoiceRow(QWidget* holder);
    void syncSoon();
    // The strip's glyph a press at `point` (in the row) is for: each takes presses up to 10 beyond its
    // frame, the nearest one where two reach; none while the strip is hidden.
    [[nodiscard]] ReplyActionGlyph* glyphNear(const QPoint& point) const;
    void handToGlyph(QMouseEvent* event);

    // The pieces, each made by one function and set by the same when kept.
    QWidget* answerPiece(QWidget* kept);
    QWidget* blockPiece(const UiBlock& block, qsizetype index, QWidget* kept);
    QWidget* cardPiece(A2UISurface surface, QWidget* kept);
    QWidget* mediaPiece(QWidget* kept);
    QWidget* approvalPiece(QWidget* kept);
    QWidget* workSummaryPiece(QWidget* kept);
    QWidget* liveCardPiece(QWidget* kept);
    QWidget* cardChoicesPiece(QWidget* kept);
    QWidget* goAheadPiece(QWidget* kept);
    QWidget* quickActionsPiece(const QList<AskReplyAction>& actions, QWidget* kept);
    QWidget* captionPiece(const QString& name, const QString& text, QWidget* kept);
    QWidget* stoppedPiece(QWidget* kept);

    QWidget* answerBubble(const QString& text);
    void fitAnswer();
    QWidget* workSummaryButton();
    [[nodiscard]] bool hasWorkedSteps() const;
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

    // A reply's pieces.
    QWidget* header_ = nullptr;
    QLabel* headerLabel_ = nullptr;
    QWidget* headerLine_ = nullptr;   // the name, or the working line's lead and seconds
    MessageRowParts::HeaderSeconds* headerSeconds_ = nullptr;
    QWidget* orbs_ = nullptr;
    std::optional<bool> orbsWanted_;
    BotView* face_ = nullptr;
    QWidget* body_ = nullptr;
    QList<Piece> pieces_;
    MarkdownView* answer_ = nullptr;
    QWidget* answerBubble_ = nullptr;
    QWidget* strip_ = nullptr;
    ReplyActionGlyph* copyGlyph_ = nullptr;
    ReplyActionGlyph* readGlyph_ = nullptr;
    ReplyActionGlyph* tryAgainGlyph_ = nullptr;  // a reply's "Try again", shown on the newest only
    QWidget* logos_ = nullptr;
    QPointer<QMenu> quickMenu_;
    QPointer<ReplyActionGlyph> pressedGlyph_;  // pressed just beside its frame, until the release

    // A user's pieces.
    QLabel* userText_ = nullptr;
    QHBoxLayout* bubbleLine_ = nullptr;
    QWidget* reaction_ = nullptr;
    QWidget* more_ = nullptr;
    QWidget* sentStatus_ = nullptr;  // the user's "Sending"/"Sent", shown on the newest only
    QWidget* notSent_ = nullptr;

    int updates_ = 0;
    int piecesMade_ = 0;
    int copied_ = 0;
    bool hovering_ = false;
    KeyboardFocus keyboardFocus_ = KeyboardFocus::none;
    bool expanded_ = false;
    bool showActions_ = false;
    bool wasRunning_ = false;
    bool ticking_ = false;
    bool syncQueued_ = false;
    int finishEvents_ = 0;
    bool lastFinishError_ = false;
};
