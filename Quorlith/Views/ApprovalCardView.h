#pragma once

#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Stores/Approvals/ApprovalOutcome.h"
#include "Quorlith/Views/ApprovalChoice.h"
#include "Quorlith/Wire/ApprovalRecords.h"
#include "Quorlith/Work/LiveCard.h"

#include <QDateTime>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AppModel;
class ApprovalActions;
class ApprovalActionsRow;
class ApprovalAuditLine;
class ApprovalHeldLine;
class ApprovalSections;
class ChatClock;
class LiveCard;
class QLShake;
class QLSpinner;
class QPlainTextEdit;
class QLSendButton;
class QLText;
class QVBoxLayout;
class Router;
class UiKit;

// What an approval card works with: the kit it draws with, the account's model and decisions, the
// window's router, the clock of its waits and the opener of evidence links.
struct ApprovalCardNeeds {
    UiKit& kit;
    AppModel& model;
    Router& router;
    ApprovalActions& actions;
    ChatClock& clock;
    std::function<void(QUrl)> openLink;
};

// The card through which the owner answers one approval: the bot's face and name, what it found and
// will do, the time an answer is needed by, the answer buttons and, under a question, an answer in
// the owner's own words. It settles itself without reloading: the outcome in its frame, the held line
// while the service holds an approved action, then one audit sentence. `onDone` tells the screen
// around it that the approval was dealt with (it may be called more than once).
//
// A newer record of the same approval (`setApproval`) is taken in place: the frame, the sections,
// the deadline and the buttons are set from it, the own-words field with its words and the keyboard
// stays; a decision or a hold the service reports shows as the card's settled or held state. While a
// choice runs or the "More choices" menu is open the card keeps what it shows, and takes the newest
// record once that is over.
class ApprovalCardView final : public QWidget {
    Q_OBJECT
public:
    enum class State { pending, settled, held, audit };

    ApprovalCardView(ApprovalCardNeeds needs, Approval approval, std::function<void()> onDone,
                     std::optional<QList<ApprovalChoice>> choicesOverride = std::nullopt, QWidget* parent = nullptr);
    ~ApprovalCardView() override;

    // The delay between a resolved answer and the outcome in the frame.
    static constexpr int settleDelayMs = 450;
    static constexpr int noteResetMs = 900;
    static inline const QString learnedFailedText = QStringLiteral("I could not save that. Try again.");

    [[nodiscard]] State state() const;
    [[nodiscard]] const Approval& approval() const { return approval_; }
    [[nodiscard]] QList<ApprovalChoice> choices();
    [[nodiscard]] std::optional<ApprovalOutcome> settledOutcome() const;
    [[nodiscard]] QString settledLine() const;
    [[nodiscard]] std::optional<QDateTime> holdDeadline() const;
    [[nodiscard]] LiveCard* liveCard() const { return card_; }
    [[nodiscard]] ApprovalActionsRow* actionsRow() const { return row_; }
    [[nodiscard]] ApprovalSections* sections() const { return sections_; }
    [[nodiscard]] ApprovalHeldLine* heldLine() const { return held_; }
    [[nodiscard]] ApprovalAuditLine* auditLine() const { return audit_; }
    [[nodiscard]] const std::optional<QString>& restLine() const { return restLine_; }
    [[nodiscard]] const std::optional<QString>& ownNote() const { return ownNote_; }
    [[nodiscard]] const QLButtonPhase& wordsPhase() const { return wordsPhase_; }
    [[nodiscard]] int wordsSent() const { return wordsSent_; }
    [[nodiscard]] int undoTaps() const { return undoTaps_; }
    [[nodiscard]] QPlainTextEdit* ownWordsField() const { return wordsField_; }
    [[nodiscard]] QLSendButton* sendButton() const { return sendButton_; }

    // The own-words send (the button and Return).
    void sendOwnWords();
    // A newer record of the same approval (another id is ignored), taken in place.
    void setApproval(Approval approval);
    // The bot's name or face changed in the account's model: the frame and the sections take it in
    // place (once nobody is at work in the card, as a newer record).
    void refreshBot();
    // Whether a person is at work in the card: a choice running or settling, the menu open.
    [[nodiscard]] bool busy() const;

    // Entries of the screen around the card after its choices in the "More choices" menu, kept
    // through the card's own redraws.
    void setMenuEntries(QList<ApprovalMenuEntry> entries);
    [[nodiscard]] const QList<ApprovalMenuEntry>& menuEntries() const { return menuEntries_; }

private:
    // --- What the choices run
    static QCoro::Task<ApprovalChoice::Result> approveAndHold(QPointer<ApprovalCardView> card, ApprovalActions* actions,
                                                              Approval approval);
    static QCoro::Task<> runOwnWords(QPointer<ApprovalCardView> card, ApprovalActions* actions, QString id, QString subject,
                                     QString words);
    static QCoro::Task<> runUndo(QPointer<ApprovalCardView> card, ApprovalActions* actions, QString id);

    // Takes the bot's name and face when the model's differ from what the card shows.
    void followBot();
    void resolved(ApprovalOutcome outcome);
    void holdEnded();
    void ownWordsAnswered(const QString& words);
    void ownWordsPassed();
    void ownWordsFailed(const QString& text);
    void refreshSend();
    void rebuild();
    // The card's content changes from one state to another with a cross-fade: `hold` for the held line
    // and the audit sentence, `outcome` for an answer settling in the frame.
    enum class Curve { hold, outcome };
    void rebuildMoving(Curve curve);
    void keepKeyboard();
    // Sets a kept card from its record: to the other state's content when the state changed, else in place.
    void takeRecord();
    void refreshPending();
    void makeActionsRow();
    void makeOwnWords();
    void watchRow();
    [[nodiscard]] LiveCard::Look look() const;
    [[nodiscard]] QStringList choiceKeys();
    QWidget* makePending();
    [[nodiscard]] QString subject() const;

    ApprovalCardNeeds needs_;
    Approval approval_;
    std::function<void()> onDone_;
    std::optional<QList<ApprovalChoice>> choicesOverride_;
    QList<ApprovalMenuEntry> menuEntries_;

    QString ownWords_;
    QLButtonPhase wordsPhase_ = QLButtonPhase::idle();
    int wordsSent_ = 0;
    std::optional<ApprovalOutcome> outcome_;
    std::optional<QDateTime> hold_;
    std::optional<ApprovalDesign> heldDesign_;
    std::optional<QString> restLine_;
    std::optional<QString> undoProblem_;
    int undoTaps_ = 0;
    std::optional<QString> ownNote_;
    std::optional<QDateTime> outcomeAt_;

    // A record that came while the card was busy, taken once it is not.
    bool recordWaits_ = false;
    State shownState_ = State::pending;
    QStringList rowChoices_;  // the choices on row_, by what they show
    Approval sectionsFrom_;   // the record sections_ was made from
    QString sectionsBot_;     // and the bot's name then

    QWidget* content_ = nullptr;
    QVBoxLayout* pendingStack_ = nullptr;
    QWidget* untilLine_ = nullptr;
    // The "Until" time a wait on the clock is set for (the line leaves when it passes).
    std::optional<QDateTime> untilWatched_;
    static constexpr qint64 untilStepMs = 6LL * 60 * 60 * 1000;
    QWidget* wordsBox_ = nullptr;  // the own-words field, its send button and its lines
    LiveCard* card_ = nullptr;
    ApprovalActionsRow* row_ = nullptr;
    ApprovalSections* sections_ = nullptr;
    ApprovalHeldLine* held_ = nullptr;
    ApprovalAuditLine* audit_ = nullptr;
    QPlainTextEdit* wordsField_ = nullptr;
    QLSendButton* sendButton_ = nullptr;
    QLShake* shake_ = nullptr;
    QLSpinner* sendSpinner_ = nullptr;
    QLText* wordsProblem_ = nullptr;
    QLText* noteLabel_ = nullptr;
    bool sendShowsCheck_ = false;  // the send button's symbol: the checkmark, else the arrow
};
