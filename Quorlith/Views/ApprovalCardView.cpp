/*
 * Turns one approval record into what is on screen: waiting, held, settled or closed by an audit
 * sentence. state() derives which from restLine_, the hold, outcome_ and the record, and rebuild()
 * makes the matching content. Answers run as coroutines that hold the card by QPointer, since it
 * may be gone when they resume; their results land in those members and the card is then redrawn.
 * A newer record is stored at once by setApproval(), but its drawing waits while a choice runs or
 * the menu is open. Typed words and menu entries live in the card, so a rebuild keeps them.
 */
#include "Quorlith/Views/ApprovalCardView.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLShake.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Approvals/ApprovalActions.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "Quorlith/Views/ApprovalAuditLine.h"
#include "Quorlith/Views/ApprovalHeldLine.h"
#include "Quorlith/Views/ApprovalRules.h"
#include "Quorlith/Views/ApprovalSections.h"
#include "Quorlith/Wire/FirstRunTexts.h"
#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/ServerText.h"
#include "Quorlith/Work/LiveCard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QKeyEvent>
#include <QPainter>
#include <QTextDocument>
#include <QLocale>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// How far a shake may move the send button either way.
constexpr int sendShakeRoom = 8;

// Return sends the own words; Shift+Return starts a new line.
class OwnWordsField final : public QPlainTextEdit {
public:
    // `submit` runs for each Return without Shift, whatever the field holds, so the receiver has
    // to turn away empty or repeated sends itself.
    OwnWordsField(std::function<void()> submit, QWidget* parent) : QPlainTextEdit(parent), submit_(std::move(submit)) {
        setPlaceholderText(QStringLiteral("Or answer in your own words"));
        // The placeholder is all a person is told of the field; it names it for assistive technology too.
        setAccessibleName(placeholderText());
        setObjectName(QStringLiteral("approval.ownWords"));
        // Tab moves on to the next control instead of typing a tab character, so the field does
        // not trap a person who works by keyboard.
        setTabChangesFocus(true);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // 10 above and below the words themselves: the document keeps no margin of its own.
        document()->setDocumentMargin(0);
        setViewportMargins(0, textPadding, 0, textPadding);
        // One line to start with, growing downwards to four.
        connect(this, &QPlainTextEdit::textChanged, this, &OwnWordsField::fit);
        // Nothing has changed the text yet, so no signal has set the height; the first one is set
        // by hand.
        fit();
    }

    static constexpr int textPadding = 10;

    // The height follows the document's line count, held between 1 and 4. With a line spacing of
    // 16, two lines give 2 * 16 + 20 = 52, and seven lines give the four-line height of 84; longer
    // text scrolls inside without a scroll bar.
    void fit() {
        const int lines = std::clamp(int(document()->lineCount()), 1, 4);
        setFixedHeight(lines * fontMetrics().lineSpacing() + 2 * textPadding);
    }

protected:
    // The base class goes first, so the hairline lies on top. The words are painted on the
    // viewport, a child widget; the paint event that arrives here is the one for the area around
    // it, where the bottom padding leaves room for the line.
    bool event(QEvent* event) override {
        const bool handled = QPlainTextEdit::event(event);
        if (event->type() == QEvent::Paint) {
            // The hairline along the field's bottom edge, below the padding.
            QPainter painter(this);
            painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Color::separator());
        }
        return handled;
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Key_Enter is the keypad's key and counts as Return. The event ends here, so the key puts
        // no line break into the words being sent; with Shift the base class inserts one as usual.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::ShiftModifier)) {
            submit_();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    std::function<void()> submit_;
};

// Spaces and tabs only: the send button's test does not trim newlines.
bool blankIgnoringNewlines(const QString& text) {
    // An empty text or one of spaces and tabs is blank; a text with a line break in it is not.
    // sendOwnWords trims line breaks too and therefore has its own test for emptiness.
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && !c.isSpace()) return false;
        else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) return false;
    return true;
}

// Strips question marks and spaces from both ends in any mix and leaves those inside: " Move it to
// 5 pm? ?" becomes "Move it to 5 pm". A text of nothing else comes back empty.
QString trimQuestionAndSpaces(QString text) {
    auto strip = [](QChar c) { return c == QLatin1Char('?') || c == QLatin1Char(' '); };
    while (!text.isEmpty() && strip(text.front())) text.remove(0, 1);
    while (!text.isEmpty() && strip(text.back())) text.chop(1);
    return text;
}

}  // namespace

// The layout has to be in place before rebuild(), which adds its content to layout(). Choices
// given in `choicesOverride` replace all that would be derived from the record, the evidence link
// included.
ApprovalCardView::ApprovalCardView(ApprovalCardNeeds needs, Approval approval, std::function<void()> onDone,
                                   std::optional<QList<ApprovalChoice>> choicesOverride, QWidget* parent)
    : QWidget(parent),
      needs_(std::move(needs)),
      approval_(std::move(approval)),
      onDone_(std::move(onDone)),
      choicesOverride_(std::move(choicesOverride)) {
    setObjectName(QStringLiteral("approval-card-") + approval_.id);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    // The bot's name and face are the model's: what it reads after the card was made (the names and
    // faces the owner gave the bots land after the bots themselves on a fresh sign-in) reaches the
    // card in place, whichever screen holds it.
    connect(&needs_.model, &AppModel::changed, this, &ApprovalCardView::followBot);
}

ApprovalCardView::~ApprovalCardView() = default;

// An outcome reached on this card wins over the record, which can still say pending until a newer
// one arrives. Otherwise a status other than "pending" is turned into an outcome, with the label
// of the chosen answer if the record holds one. Empty means the approval is still open.
std::optional<ApprovalOutcome> ApprovalCardView::settledOutcome() const {
    if (outcome_) return outcome_;
    if (approval_.status == QLatin1String("pending")) return std::nullopt;
    std::optional<QString> answer;
    if (approval_.decision && approval_.decision->answer) answer = approval_.decision->answer->label;
    return ApprovalOutcome::fromStatus(approval_.status, answer);
}

// hold_, set when an approval given here is held, is returned even once its time has passed;
// holdEnded or runUndo clears it. A hold known only from the record counts while the status is
// pending, the design says "held" and the end can be parsed and lies ahead.
std::optional<QDateTime> ApprovalCardView::holdDeadline() const {
    if (hold_) return hold_;
    if (approval_.status != QLatin1String("pending") || !approval_.design || approval_.design->state != QStringLiteral("held"))
        return std::nullopt;
    const auto until = parseISODate(approval_.design->heldUntil);
    if (!until || *until <= needs_.clock.now()) return std::nullopt;
    return until;
}

// The order is the rule: the final sentence beats a hold, and a hold beats an outcome. resolved()
// can set outcome_ while hold_ still runs, and the card has to go on showing the held line with
// its undo.
ApprovalCardView::State ApprovalCardView::state() const {
    if (restLine_) return State::audit;
    if (holdDeadline()) return State::held;
    return settledOutcome() ? State::settled : State::pending;
}

QString ApprovalCardView::subject() const { return approval_.decision ? approval_.decision->question : approval_.title; }

// The first match wins: the notes sentence for an approval whose title holds a learned count, the
// record's own audit line, the run-out sentence, and last a line composed of the outcome's words
// and the subject. Empty while the approval is open.
QString ApprovalCardView::settledLine() const {
    const auto outcome = settledOutcome();
    if (!outcome) return {};
    if (outcome->kind() == ApprovalOutcome::Kind::approved) {
        if (const auto count = learnedCount(approval_.title)) return notesInMindText(*count);
    }
    if (approval_.design && approval_.design->auditLine) return *approval_.design->auditLine;
    if (outcome->kind() == ApprovalOutcome::Kind::expired) return subject() + QStringLiteral(": ran out, nothing was done");
    // The record's decision time is preferred; the moment noted on this card stands in when the
    // record has none and the outcome was reached here.
    std::optional<QDateTime> at = parseISODate(approval_.decidedAt);
    if (!at && outcome_) at = outcomeAt_;
    return outcome->words(at) + QStringLiteral(" \u00B7 ") + subject();
}

// Builds the list afresh from the present record on each call. A decision's answers are returned
// early, so they get neither the hold on approving nor the evidence link.
QList<ApprovalChoice> ApprovalCardView::choices() {
    if (choicesOverride_) return *choicesOverride_;
    QList<ApprovalChoice> list = ApprovalChoice::choices(approval_, needs_.actions, needs_.openLink);
    if (approval_.decision) return list;
    QPointer<ApprovalCardView> self(this);
    if (approval_.design) {
        const ApprovalDesign& design = *approval_.design;
        QString label;
        if (design.confirmation) {
            label = QStringLiteral("Save");
        } else {
            label = QStringLiteral("Approve");
            for (const ApprovalChoice& choice : list)
                if (choice.rank == ApprovalChoice::Rank::primary) {
                    label = choice.label;
                    break;
                }
        }
        // The action takes a copy of the record and a QPointer to the card, so it acts on the
        // approval as it was when the choice was made and can finish after the card has gone.
        ApprovalActions* actions = &needs_.actions;
        const Approval approval = approval_;
        for (ApprovalChoice& choice : list) {
            if (choice.rank != ApprovalChoice::Rank::primary) continue;
            choice.label = label;
            choice.run = [self, actions, approval] { return approveAndHold(self, actions, approval); };
        }
        if (design.confirmation) {
            const QString draft = trimQuestionAndSpaces(design.willDo.value_or(approval_.title));
            // Room is made for "Change" in second place: the menu choices go and the first
            // secondary one steps down to extra. A list of primary, secondary, menu becomes
            // primary, "Change", extra.
            list.removeIf([](const ApprovalChoice& choice) { return choice.rank == ApprovalChoice::Rank::menu; });
            for (ApprovalChoice& choice : list)
                if (choice.rank == ApprovalChoice::Rank::secondary) {
                    choice.rank = ApprovalChoice::Rank::extra;
                    break;
                }
            ApprovalChoice change;
            change.id = QStringLiteral("change-") + approval_.id;
            change.label = QStringLiteral("Change");
            change.rank = ApprovalChoice::Rank::secondary;
            change.outcome = ApprovalOutcome::deferred();
            change.resolves = false;
            Router* router = &needs_.router;
            // This lambda is not a coroutine itself: it does its work at once and returns the task
            // of an inner one without captures. Captures of a coroutine lambda belong to the
            // lambda object, not to the coroutine, and would dangle if that object went before the
            // task resumed.
            change.run = [router, draft]() -> QCoro::Task<ApprovalChoice::Result> {
                if (router->tab() != Router::TabID::ops) router->setTab(Router::TabID::ops);
                router->setAskDraft(draft);
                return []() -> QCoro::Task<ApprovalChoice::Result> { co_return ApprovalChoice::Result{}; }();
            };
            // With nothing left to follow, "Change" is simply the only choice.
            list.insert(std::min<qsizetype>(1, list.size()), change);
        }
    }
    if (approval_.evidenceUrl) {
        // The link is offered only when it parses strictly and has a scheme; a relative one such
        // as "logs/17" is left out silently.
        const QUrl url(*approval_.evidenceUrl, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty()) {
            ApprovalChoice evidence;
            evidence.id = QStringLiteral("evidence-") + approval_.id;
            evidence.label = QStringLiteral("Open the evidence");
            evidence.rank = ApprovalChoice::Rank::menu;
            evidence.systemImage = SymbolName("arrow.up.right.square");
            evidence.outcome = ApprovalOutcome::deferred();
            evidence.resolves = false;
            const QUrl link = canonicalAppURL(url);
            auto open = needs_.openLink;
            evidence.run = [open, link]() -> QCoro::Task<ApprovalChoice::Result> {
                if (open) open(link);
                return []() -> QCoro::Task<ApprovalChoice::Result> { co_return ApprovalChoice::Result{}; }();
            };
            list.append(evidence);
        }
    }
    return list;
}

// The arguments are copied into the coroutine, and `card` is tested after the await because the
// card can be destroyed during it. In the Result, the first field is the failure sentence and the
// second an outcome reached elsewhere; both empty mean success.
QCoro::Task<ApprovalChoice::Result> ApprovalCardView::approveAndHold(QPointer<ApprovalCardView> card, ApprovalActions* actions,
                                                                     Approval approval) {
    const ApprovalActions::Approved result = co_await actions->approveHolding(approval);
    switch (result.kind) {
    case ApprovalActions::Approved::Kind::held:
        if (card) {
            card->heldDesign_ = result.design;
            card->hold_ = result.until;
            // Queued, so that this coroutine can hand its result to the row before rebuild() drops
            // that row. The card is tested again when the call runs.
            QMetaObject::invokeMethod(card, [card] { if (card) card->rebuildMoving(Curve::hold); }, Qt::QueuedConnection);
        }
        co_return ApprovalChoice::Result{};
    case ApprovalActions::Approved::Kind::done: co_return ApprovalChoice::Result{};
    case ApprovalActions::Approved::Kind::failed:
        // For learned notes a fixed sentence replaces the text that came with the failure.
        if (learnedCount(approval.title)) co_return ApprovalChoice::Result{learnedFailedText, std::nullopt};
        co_return ApprovalChoice::Result{result.text, std::nullopt};
    case ApprovalActions::Approved::Kind::cancelled: co_return ApprovalChoice::Result{ApprovalActions::cancelledText, std::nullopt};
    case ApprovalActions::Approved::Kind::elsewhere: co_return ApprovalChoice::Result{std::nullopt, result.outcome};
    }
    co_return ApprovalChoice::Result{};
}

// Kept even when there is no row: makeActionsRow gives the same entries to the next row it makes.
void ApprovalCardView::setMenuEntries(QList<ApprovalMenuEntry> entries) {
    menuEntries_ = std::move(entries);
    if (row_) row_->setMenuEntries(menuEntries_);
}

// The outcome is held back for settleDelayMs so the row's checkmark stays in view. The row counts
// as resolved meanwhile, which makes busy() true and keeps a newer record from redrawing the card
// under it. onDone_ is told at once, except during a hold, where holdEnded or runUndo tells it
// once the matter is closed.
void ApprovalCardView::resolved(ApprovalOutcome outcome) {
    QPointer<ApprovalCardView> self(this);
    needs_.clock.after(settleDelayMs, this, [self, outcome] {
        if (!self) return;
        self->outcome_ = outcome;
        self->outcomeAt_ = self->needs_.clock.now();
        if (outcome.kind() == ApprovalOutcome::Kind::approved && learnedCount(self->approval_.title)) self->needs_.router.setMindDot(true);
        self->rebuildMoving(Curve::outcome);
    });
    if (!hold_ && onDone_) onDone_();
}

// --- Held and audit lines

QCoro::Task<> ApprovalCardView::runUndo(QPointer<ApprovalCardView> card, ApprovalActions* actions, QString id) {
    // The old problem goes before the new try, from the member as well as from the line, because
    // rebuild() hands undoProblem_ to the held line it makes.
    if (card) {
        card->undoProblem_.reset();
        if (card->held_) card->held_->setProblem(std::nullopt);
    }
    const ApprovalActions::UndoResult result = co_await actions->undo(id);
    if (!card) co_return;
    // On a problem the hold goes on: hold_ stays set, and only the sentence on the held line
    // changes.
    if (result.problem) {
        card->undoProblem_ = result.problem;
        if (card->held_) card->held_->setProblem(result.problem);
        co_return;
    }
    card->undoTaps_ += 1;
    // A light tap of feedback for each undo that went through.
    card->needs_.kit.haptics().impact(Haptics::Impact::Light, 1.0);
    // Without a line in the result one is composed for the present moment. Its first word matters:
    // rebuild() tells an undone audit line from an approved one by the "Undone" at its start.
    card->restLine_ = result.line ? *result.line : decisionAuditLine(QStringLiteral("Undone"), std::nullopt, card->needs_.clock.now(), std::nullopt);
    card->hold_.reset();
    QMetaObject::invokeMethod(card, [card] { if (card) card->rebuildMoving(Curve::hold); }, Qt::QueuedConnection);
    if (card->onDone_) card->onDone_();
}

void ApprovalCardView::holdEnded() {
    // Closes the hold as approved. The design that came with the hold is preferred to the
    // record's, and its audit line is used only when it begins with "Approved"; otherwise the
    // sentence is composed from the decider's name, time and device, with the present moment for a
    // missing time.
    const std::optional<ApprovalDesign> design = heldDesign_ ? heldDesign_ : approval_.design;
    if (design && design->auditLine && design->auditLine->startsWith(QLatin1String("Approved"))) {
        restLine_ = *design->auditLine;
    } else {
        std::optional<QString> who;
        std::optional<QDateTime> at;
        std::optional<QString> device;
        if (design && design->decider) {
            who = design->decider->name;
            at = parseISODate(design->decider->at);
            device = design->decider->device;
        }
        // A hold this card started was approved here; one the service reported names no device we know.
        if (!device && hold_) device = needs_.actions.thisDevice().name;
        restLine_ = decisionAuditLine(QStringLiteral("Approved"), who, at.value_or(needs_.clock.now()), device);
    }
    // Cleared only now, because the device fallback above reads hold_ to tell a hold started here
    // from a reported one.
    hold_.reset();
    QPointer<ApprovalCardView> self(this);
    QMetaObject::invokeMethod(this, [self] { if (self) self->rebuildMoving(Curve::hold); }, Qt::QueuedConnection);
    if (onDone_) onDone_();
}

// --- Own words

void ApprovalCardView::refreshSend() {
    // Brings the own-words part in line with wordsPhase_, ownWords_ and ownNote_. It runs on each
    // change of the text as well as on a change of phase, and does nothing when the card has no
    // send button.
    if (!sendButton_) return;
    const bool loading = wordsPhase_.is(QLButtonPhase::Case::loading);
    sendButton_->setEnabled(!blankIgnoringNewlines(ownWords_) && !loading);
    const bool check = wordsPhase_.is(QLButtonPhase::Case::success);
    const SymbolName symbol = check ? SymbolName("checkmark") : SymbolName("arrow.up");
    // While sending, a spinner stands where the arrow was; the arrow and the checkmark replace each other.
    sendButton_->setSymbolShown(!loading);
    // The symbol is swapped only when it differs from the one on the button, or typing would start
    // the animation again and again. Nothing is swapped while loading, so a success goes from
    // arrow to checkmark in one step and a failure finds the arrow still there.
    if (!loading && check != sendShowsCheck_) {
        sendShowsCheck_ = check;
        QLSendButton* button = sendButton_;
        QLTransition::replaceSymbol(button, [button, symbol] { button->setSymbol(symbol); }, QLMotion::animation(QLMotion::Kind::tap),
                                    &needs_.kit.lowPower());
    }
    if (sendSpinner_) sendSpinner_->setVisible(loading);
    if (wordsProblem_) {
        const bool failed = wordsPhase_.is(QLButtonPhase::Case::failure);
        wordsProblem_->setText(wordsPhase_.sentence());
        wordsProblem_->setVisible(failed);
    }
    if (noteLabel_) {
        noteLabel_->setText(ownNote_.value_or(QString()));
        noteLabel_->setVisible(ownNote_.has_value());
    }
}

// Both Return and the send button end here. Return does not pass through the button, whose
// disabled state therefore cannot stop it, so empty words and a second send during the first are
// turned away here.
void ApprovalCardView::sendOwnWords() {
    const QString words = ownWords_.trimmed();
    if (words.isEmpty()) return;
    if (wordsPhase_.is(QLButtonPhase::Case::loading)) return;
    wordsPhase_ = QLButtonPhase::loading();
    refreshSend();
    // The trimmed words travel by value, so typing during the send does not change what is sent.
    runOwnWords(QPointer<ApprovalCardView>(this), &needs_.actions, approval_.id, subject(), words);
}

QCoro::Task<> ApprovalCardView::runOwnWords(QPointer<ApprovalCardView> card, ApprovalActions* actions, QString id, QString subject,
                                            QString words) {
    const ApprovalActions::OwnWordsResult result = co_await actions->answerInOwnWords(id, subject, words);
    if (!card) co_return;
    // Three ends: the approval took the answer and the card settles, the words went to the chat
    // and the question stays open, or the send failed and the words stay in the field.
    switch (result.kind) {
    case ApprovalActions::OwnWordsResult::Kind::answeredOnApproval: card->ownWordsAnswered(words); break;
    case ApprovalActions::OwnWordsResult::Kind::sentToChat: card->ownWordsPassed(); break;
    case ApprovalActions::OwnWordsResult::Kind::failed: card->ownWordsFailed(result.text); break;
    }
}

void ApprovalCardView::ownWordsAnswered(const QString& words) {
    ownWords_.clear();
    // Clearing the field fires textChanged, which calls refreshSend while the phase is still
    // loading. Success is set after that, so the checkmark comes in with the refresh below.
    if (wordsField_) wordsField_->clear();
    wordsPhase_ = QLButtonPhase::success();
    refreshSend();
    QPointer<ApprovalCardView> self(this);
    // The checkmark stands for settleDelayMs before the card settles. onDone_ is told only at the
    // end of that wait, unlike after a pressed choice, where resolved() tells it at once.
    needs_.clock.after(settleDelayMs, this, [self, words] {
        if (!self) return;
        self->outcome_ = ApprovalOutcome::answered(words);
        self->outcomeAt_ = self->needs_.clock.now();
        self->wordsPhase_ = QLButtonPhase::idle();
        self->rebuildMoving(Curve::outcome);
        if (self->onDone_) self->onDone_();
    });
}

// Passing the words on does not answer the approval: no outcome is set, onDone_ is not called, and
// the field stays for more words.
void ApprovalCardView::ownWordsPassed() {
    ownWords_.clear();
    if (wordsField_) wordsField_->clear();
    wordsPhase_ = QLButtonPhase::success();
    ownNote_ = QStringLiteral("Sent to ") + ApprovalRules::botName(approval_, needs_.model) +
               QStringLiteral(" in chat. This question stays open until it answers.");
    refreshSend();
    QPointer<ApprovalCardView> self(this);
    // Only the checkmark is timed. The note stays, since the question it speaks of is still open.
    needs_.clock.after(noteResetMs, this, [self] {
        if (!self) return;
        self->wordsPhase_ = QLButtonPhase::idle();
        self->refreshSend();
    });
}

// The field and ownWords_ are left alone, so the same words can be sent again. shake_ is null when
// the card has been rebuilt into another state during the send.
void ApprovalCardView::ownWordsFailed(const QString& text) {
    wordsPhase_ = QLButtonPhase::failure(text);
    wordsSent_ += 1;
    refreshSend();
    if (shake_) shake_->trigger();
}

// --- A newer record

bool ApprovalCardView::busy() const {
    // Busy means a running choice, an outcome still showing in the row, or an open menu. The held
    // line and the audit sentence have no row and so are never busy.
    if (!row_) return false;
    return row_->pressed() || row_->resolved() || (row_->moreMenu() && row_->moreMenu()->isVisible());
}

void ApprovalCardView::setApproval(Approval approval) {
    // A record of another approval is ignored, and an equal one is dropped to spare a redraw.
    // approval_ changes at once even when the card is busy; only the drawing waits, so several
    // records that arrive meanwhile end in one redraw from the last.
    if (approval.id != approval_.id || approval == approval_) return;
    approval_ = std::move(approval);
    if (busy()) {
        // The running choice or the open menu acts on what the person sees; the record waits.
        recordWaits_ = true;
        watchRow();
        return;
    }
    takeRecord();
}

void ApprovalCardView::refreshBot() {
    // The same wait as for a newer record. takeRecord serves here too, because it reads the bot's
    // name and face from the model each time.
    if (busy()) {
        recordWaits_ = true;
        watchRow();
        return;
    }
    takeRecord();
}

void ApprovalCardView::followBot() {
    // Without a LiveCard the held line or the audit sentence is showing, and there is no name or
    // face to update. The comparison below keeps model changes that leave this bot as it is from
    // redrawing the card.
    if (!card_) return;
    const LiveCard::Look& shown = card_->look();
    const ApprovalRules::Face face = ApprovalRules::botFace(approval_, needs_.model);
    if (shown.botName == ApprovalRules::botName(approval_, needs_.model) && shown.botKey == face.key && shown.botLook == face.look) return;
    refreshBot();
}

void ApprovalCardView::watchRow() {
    // The mark sits on the row itself, so a row is connected once however many records come in
    // while it is busy, and a new row starts unmarked.
    if (!row_ || row_->property("watched").toBool()) return;
    row_->setProperty("watched", true);
    QPointer<ApprovalCardView> self(this);
    auto later = [self] {
        // After the signal's own work is done: the row may be the one going.
        QMetaObject::invokeMethod(self, [self] {
            if (self && self->recordWaits_ && !self->busy()) {
                self->recordWaits_ = false;
                self->takeRecord();
            }
        }, Qt::QueuedConnection);
    };
    connect(row_, &ApprovalActionsRow::stateChanged, this, later);
    // aboutToHide fires while the menu is still visible, when busy() would still be true; the
    // queued test runs after it has closed.
    if (QMenu* menu = row_->moreMenu()) connect(menu, &QMenu::aboutToHide, this, later);
}

void ApprovalCardView::takeRecord() {
    // A changed state needs new content, as when a pending record comes back settled. The same
    // state is refreshed in place, which keeps the focus and the open disclosures.
    const State now = state();
    if (now != shownState_ || !content_) {
        // A record that settles the card (answered elsewhere, run out) while a person is at it: the
        // keyboard stays on the card, which now shows how the approval ended.
        const QWidget* focus = QApplication::focusWidget();
        // Asked before rebuild(), which hides the old content and takes the focus from it.
        const bool hadKeyboard = content_ && focus && content_->isAncestorOf(focus);
        rebuild();
        if (hadKeyboard) keepKeyboard();
        return;
    }
    // The held line and the audit sentence run on their own; a settled or waiting card takes the record.
    if (now == State::pending || now == State::settled) refreshPending();
}

// --- Building

void ApprovalCardView::rebuildMoving(Curve curve) {
    // Curve A, the hold and the audit sentence: a spring of 0.3 s, damping 1; curve B, an outcome: 0.4 s,
    // damping 0.86. Each is the short ease-in-out when motion is reduced.
    const QLMotion::Animation motion = curve == Curve::hold ? QLMotion::spring(0.3, 1.0) : QLMotion::spring(0.4, 0.86);
    QPointer<ApprovalCardView> self(this);
    QLTransition::swap(this, [self] { if (self) self->rebuild(); }, motion, &needs_.kit.lowPower());
}

void ApprovalCardView::rebuild() {
    // The old content is deleted later, not at once, so that a widget inside it that is still at
    // work is not pulled away. Hidden, it takes no room in the layout meanwhile.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    // The pointers below lead into the content just dropped, so each is cleared; a new member of
    // that kind has to join them. ownWords_, wordsPhase_, menuEntries_ and undoProblem_ stay, and
    // the new widgets are filled from them.
    content_ = nullptr;
    card_ = nullptr;
    row_ = nullptr;
    sections_ = nullptr;
    held_ = nullptr;
    audit_ = nullptr;
    wordsField_ = nullptr;
    sendButton_ = nullptr;
    sendShowsCheck_ = false;
    shake_ = nullptr;
    sendSpinner_ = nullptr;
    wordsProblem_ = nullptr;
    noteLabel_ = nullptr;
    pendingStack_ = nullptr;
    untilLine_ = nullptr;
    untilWatched_.reset();
    wordsBox_ = nullptr;
    rowChoices_.clear();
    recordWaits_ = false;  // what is made now is made from the newest record

    // Kept for takeRecord, which compares it with a later state to choose between a rebuild and a
    // refresh in place.
    shownState_ = state();
    switch (shownState_) {
    case State::audit:
        audit_ = new ApprovalAuditLine(*restLine_, restLine_->startsWith(QLatin1String("Undone")), this);
        content_ = audit_;
        break;
    case State::held: {
        // The design that came back with the approval goes before the record's; with neither, the
        // progress word is "Sending".
        const std::optional<ApprovalDesign> design = heldDesign_ ? heldDesign_ : approval_.design;
        const QString word = design ? design->progressWord() : QStringLiteral("Sending");
        QPointer<ApprovalCardView> self(this);
        ApprovalActions* actions = &needs_.actions;
        const QString id = approval_.id;
        held_ = new ApprovalHeldLine(
            needs_.clock, &needs_.kit.lowPower(), word, *holdDeadline(), undoProblem_, [self, actions, id] { return runUndo(self, actions, id); },
            [self] {
                if (self) self->holdEnded();
            },
            this);
        content_ = held_;
        break;
    }
    case State::pending:
    case State::settled: content_ = makePending(); break;
    }
    layout()->addWidget(content_);
    refreshSend();
}

void ApprovalCardView::keepKeyboard() {
    // The first child that Tab can reach, that is enabled and that would be visible with the card
    // gets the keyboard. isVisibleTo asks relative to the card, so the test also works while the
    // card itself is not on screen.
    for (QWidget* child : content_->findChildren<QWidget*>())
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && child->isVisibleTo(this)) {
            child->setFocus(Qt::OtherFocusReason);
            return;
        }
    // Nothing to press on what it shows now: the card itself holds the keyboard and is read whole.
    const QString line = settledLine();
    setAccessibleName(line.isEmpty() ? subject() : line);
    setFocusPolicy(Qt::TabFocus);
    setFocus(Qt::OtherFocusReason);
}

LiveCard::Look ApprovalCardView::look() const {
    const auto outcome = settledOutcome();
    const ApprovalRules::Face face = ApprovalRules::botFace(approval_, needs_.model);
    LiveCard::Look look;
    look.state = !outcome ? LiveCardState::pending
                 : outcome->kind() == ApprovalOutcome::Kind::expired ? LiveCardState::expired
                                                                      : LiveCardState::done;
    look.botName = ApprovalRules::botName(approval_, needs_.model);
    look.botLook = face.look;
    look.botKey = face.key;
    // The title is the first there is of the design's willDo, the decision's question and the
    // record's own title.
    look.title = approval_.design && approval_.design->willDo ? *approval_.design->willDo
                 : approval_.decision                         ? approval_.decision->question
                                                              : approval_.title;
    look.line = settledLine();
    if (outcome) {
        switch (outcome->kind()) {
        case ApprovalOutcome::Kind::answered: look.lineSymbol = SymbolName("checkmark.circle"); break;
        case ApprovalOutcome::Kind::skipped: look.lineSymbol = SymbolName("minus.circle"); break;
        case ApprovalOutcome::Kind::deferred: look.lineSymbol = SymbolName("moon.zzz"); break;
        case ApprovalOutcome::Kind::expired: look.lineSymbol = SymbolName("clock"); break;
        case ApprovalOutcome::Kind::approved: break;
        }
    }
    // Read from the record's status, not from settledOutcome(): an outcome reached here while the
    // record still says pending does not count as having started settled.
    look.startsSettled = approval_.status != QLatin1String("pending");
    look.logos = approval_.design && approval_.design->tools ? *approval_.design->tools : approval_.logos.value_or(QStringList());
    return look;
}

// One string per choice, compared to see whether the buttons need an update. The parts are joined
// with a separator character, so that id "a" with label "bc" does not look like id "ab" with label
// "c".
QStringList ApprovalCardView::choiceKeys() {
    QStringList keys;
    for (const ApprovalChoice& choice : choices())
        keys.append(QStringList{choice.id, choice.label, QString::number(int(choice.rank)),
                                choice.systemImage ? choice.systemImage->toString() : QString(), QString::number(choice.resolves)}
                        .join(QChar(0x1f)));
    return keys;
}

// Serves both the waiting and the settled card. For a settled one pendingStack_ stays null, and
// that is what makes a later refreshPending stop after the frame.
QWidget* ApprovalCardView::makePending() {
    const auto outcome = settledOutcome();
    // A settled card shows its frame and line; the body with its answers is gone.
    QWidget* body = nullptr;
    if (!outcome) {
        body = new QWidget;
        pendingStack_ = new QVBoxLayout(body);
        pendingStack_->setContentsMargins(0, 0, 0, 0);
        pendingStack_->setSpacing(8);
        sectionsBot_ = ApprovalRules::botName(approval_, needs_.model);
        sections_ = new ApprovalSections(approval_, sectionsBot_, body);
        sections_->setLowPower(&needs_.kit.lowPower());
        // Noted together with sectionsBot_, so the refreshPending below finds the sections up to
        // date and does not make them twice.
        sectionsFrom_ = approval_;
        pendingStack_->addWidget(sections_);
    }
    card_ = new LiveCard(needs_.kit, look(), body, this);
    // Has to follow the making of card_, which refreshPending uses in its first line.
    if (body) refreshPending();
    return card_;
}

// The waiting card set from its record, each part in place; the sections, read only, take the words
// of a changed record (or of the bot's new name) in place, and are drawn again only when what they are
// made of changed (their disclosure kept).
void ApprovalCardView::refreshPending() {
    card_->setLook(look());
    if (!pendingStack_) return;
    QWidget* body = pendingStack_->parentWidget();
    const QString botName = ApprovalRules::botName(approval_, needs_.model);
    if (sections_ && (!(sectionsFrom_ == approval_) || sectionsBot_ != botName)) {
        // A full second set is made to take the words from. It is thrown away when the set on show
        // could take them, and replaces that set when it could not.
        auto* fresh = new ApprovalSections(approval_, botName, body);
        if (sections_->takeWordsOf(*fresh)) {
            delete fresh;
        } else {
            if (sections_->showPreview()) fresh->setShowPreview(true);
            if (sections_->showAllFound()) fresh->setShowAllFound();
            // Read before the swap, because hiding the old sections takes the focus from them. The
            // widget with the same object name in the new sections gets it back, if there is one.
            QWidget* focus = QApplication::focusWidget();
            const bool hadFocus = focus && sections_->isAncestorOf(focus);
            const QString focusName = hadFocus ? focus->objectName() : QString();
            delete pendingStack_->replaceWidget(sections_, fresh);  // the item it gives back is ours
            sections_->hide();
            sections_->deleteLater();
            sections_ = fresh;
            fresh->setLowPower(&needs_.kit.lowPower());
            fresh->show();
            if (hadFocus)
                if (QWidget* same = fresh->findChild<QWidget*>(focusName)) same->setFocus(Qt::OtherFocusReason);
        }
    }
    sectionsBot_ = botName;
    sectionsFrom_ = approval_;

    // The time an answer is needed by.
    const std::optional<QDateTime> until = approval_.awaitsDecision() ? parseISODate(approval_.expiresAt) : std::nullopt;
    if (until && !untilLine_) {
        untilLine_ = new QLText(QString(), QLFont::monospacedDigits(QLFont::footnote()), QLText::Tone::secondary, 1, body);
        untilLine_->setObjectName(QStringLiteral("approval.until"));
        // Placed directly after the sections, so a line made on a later refresh still stands above
        // the buttons.
        pendingStack_->insertWidget(pendingStack_->indexOf(sections_) + 1, untilLine_);
    }
    if (untilLine_) {
        // Hours and minutes in the owner's way of writing them; seconds say nothing here.
        if (until) static_cast<QLText*>(untilLine_)->setText(QStringLiteral("Until ") + LocaleText::shortTime(until->toLocalTime()));
        // A time gone by says nothing the owner can still act on: the line leaves when it passes.
        const bool ahead = until && *until > needs_.clock.now();
        untilLine_->setVisible(ahead);
        // One wait per deadline: untilWatched_ keeps repeated refreshes from starting another for
        // the same time. The wait clears it when it ends, so the next look can start a further
        // step.
        if (ahead && untilWatched_ != until) {
            untilWatched_ = until;
            // Long waits are taken in steps a timer can hold; each step looks again.
            const qint64 left = needs_.clock.now().msecsTo(*until) + 1;
            QPointer<ApprovalCardView> self(this);
            needs_.clock.after(int(std::min<qint64>(left, untilStepMs)), this, [self] {
                if (!self) return;
                self->untilWatched_.reset();
                if (self->pendingStack_) self->refreshPending();
            });
        }
    }

    // The buttons: made once, and set in place when the choices they offer changed (never while busy,
    // see setApproval), so the keyboard stays on a button whose choice stays.
    const QStringList keys = choiceKeys();
    if (!row_) {
        makeActionsRow();
    } else if (keys != rowChoices_) {
        row_->setChoices(choices(), menuEntries_);
    }
    rowChoices_ = keys;

    // When a record stops asking for words the box is hidden, not removed, so what was typed stays
    // in it.
    const bool asksWords = approval_.status == QLatin1String("pending") && approval_.decision;
    if (asksWords && !wordsBox_) makeOwnWords();
    if (wordsBox_) wordsBox_->setVisible(asksWords);
    refreshSend();
}

void ApprovalCardView::makeActionsRow() {
    QPointer<ApprovalCardView> self(this);
    // No outcome is passed in, because a row is made only for a card that is still open; a settled
    // card shows its outcome in the frame.
    auto* row = new ApprovalActionsRow(needs_.clock, choices(), std::nullopt, std::nullopt, false,
                                       [self](ApprovalOutcome resolvedOutcome) {
                                           if (self) self->resolved(resolvedOutcome);
                                       },
                                       pendingStack_->parentWidget());
    row->setObjectName(QStringLiteral("approval.actions"));
    row->setMenuEntries(menuEntries_);
    // The buttons go above the own-words box if there is one, else at the end. makeOwnWords adds
    // its box last, so the layout is the same whichever was made first.
    const int at = wordsBox_ ? pendingStack_->indexOf(wordsBox_) : pendingStack_->count();
    pendingStack_->insertWidget(at, row);
    row_ = row;
    row->show();
}

void ApprovalCardView::makeOwnWords() {
    QWidget* body = pendingStack_->parentWidget();
    QPointer<ApprovalCardView> self(this);
    auto* words = new QWidget(body);
    wordsBox_ = words;
    auto* wordsStack = new QVBoxLayout(words);
    wordsStack->setContentsMargins(0, 0, 0, 0);
    wordsStack->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* field = new OwnWordsField([self] { if (self) self->sendOwnWords(); }, words);
    // Filled before the connection below, so this does not count as typing. After a rebuild it
    // puts back the words not yet sent.
    field->setPlainText(ownWords_);
    connect(field, &QPlainTextEdit::textChanged, this, [this, field] {
        ownWords_ = field->toPlainText();
        refreshSend();
    });
    wordsField_ = field;
    field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    row->addWidget(field, 1, Qt::AlignBottom);
    // The button sits in a holder with room on both sides, so a shake moves it within sight.
    auto* holder = new QWidget(words);
    holder->setObjectName(QStringLiteral("approval.send.holder"));
    // The kit's send circle, 30 across (its click area 44 across).
    sendButton_ = new QLSendButton(SymbolName("arrow.up"), QStringLiteral("Send"), QLSendButtonStyle{30}, holder);
    const int side = sendButton_->width();
    // With a button 44 wide the holder is 60 by 44 and the button rests at x = 8. Shake offsets
    // from -8 to 8 move it between 0 and 16, inside the holder, which would clip it beyond that.
    holder->setFixedSize(side + 2 * sendShakeRoom, side);
    sendButton_->move(sendShakeRoom, 0);
    sendButton_->setObjectName(QStringLiteral("approval.send"));
    connect(sendButton_, &QAbstractButton::clicked, this, &ApprovalCardView::sendOwnWords);
    shake_ = new QLShake(sendButton_);
    connect(shake_, &QLShake::changed, sendButton_, [button = sendButton_, shake = shake_] {
        button->move(sendShakeRoom + qRound(shake->offset()), 0);
    });
    sendSpinner_ = new QLSpinner(sendButton_, 14);
    sendSpinner_->setObjectName(QStringLiteral("approval.send.spinner"));
    // Paper on the ink circle, in the appearance shown, also after a change of it.
    QLSpinner* spinner = sendSpinner_;
    spinner->setColor(Color::paper());
    new AppearanceWatch(spinner, [spinner] { spinner->setColor(Color::paper()); });
    // The spinner lies over the middle of the button; mouse events there pass through to the
    // button.
    sendSpinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centred from the size hint, as the spinner gets its size only on the next line. For a side
    // of 44 and a hint of 14 that is (44 - 14) / 2 = 15.
    sendSpinner_->move((side - sendSpinner_->sizeHint().width()) / 2, (side - sendSpinner_->sizeHint().height()) / 2);
    sendSpinner_->resize(sendSpinner_->sizeHint());
    sendSpinner_->hide();
    row->addWidget(holder, 0, Qt::AlignBottom);
    wordsStack->addLayout(row);
    // This text and the note below start empty; the refreshSend at the end of refreshPending sets
    // their words and hides them while there are none to show.
    wordsProblem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, words);
    wordsProblem_->setObjectName(QStringLiteral("approval.ownWords.problem"));
    wordsStack->addWidget(wordsProblem_);
    noteLabel_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, words);
    noteLabel_->setObjectName(QStringLiteral("approval.ownWords.note"));
    wordsStack->addWidget(noteLabel_);
    pendingStack_->addWidget(words);
    words->show();
}

#include "moc_ApprovalCardView.cpp"
