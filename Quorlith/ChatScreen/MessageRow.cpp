#include "Quorlith/ChatScreen/MessageRow.h"
#include "Quorlith/ChatScreen/ChatProbe.h"

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Cards/GenUIView.h"
#include "Quorlith/ChatScreen/ChatKeys.h"
#include "Quorlith/ChatScreen/ChatMediaStack.h"
#include "Quorlith/ChatScreen/ChatScreenLog.h"
#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/InlineApproval.h"
#include "Quorlith/ChatScreen/ReplyActionGlyph.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ColorHelpers.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/AppLinks.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Approvals/ApprovalActions.h"
#include "Quorlith/Stores/Chat/ApprovalsPoller.h"
#include "Quorlith/Stores/Chat/CardWork.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Stores/Chat/Speaker.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "Quorlith/Views/ApprovalChoice.h"
#include "Quorlith/Views/MarkdownText.h"
#include "Quorlith/Views/MarkdownView.h"
#include "Quorlith/Wire/A2UISurface.h"
#include "Quorlith/Wire/ServerText.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace MessageRowRules;

namespace {


// A bubble as wide as its text wants (up to its limit), narrower when the row is: the label takes the
// room first, the spacer beside it the rest.
void fitBubble(QLabel* bubble, QHBoxLayout* line, int maxWidth) {
    bubble->ensurePolished();
    const int padding = 28 + 12;  // the bubble's own padding, and room for the label's rounding
    int widest = 0;
    for (const QString& part : bubble->text().split(QLatin1Char('\n')))
        widest = std::max(widest, bubble->fontMetrics().horizontalAdvance(part));
    bubble->setMaximumWidth(std::min(maxWidth, widest + padding));
    bubble->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    line->setStretchFactor(bubble, 100);
}

// The answer's bubble: the bot's tint on a rounded rectangle of radius 20 (less on a bubble of one
// short line, which stays a capsule).
class AnswerBubble final : public QFrame {
public:
    AnswerBubble(QColor tint, QWidget* parent) : QFrame(parent), tint_(tint) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint_);
        const qreal radius = std::min(20.0, height() / 2.0);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }

private:
    QColor tint_;
};

// The header of a reply from another bot: its face and name, pressed (or Return, Space) to open the
// bot's chat. It draws nothing of its own but the focus ring.
class ReplyHeader final : public QAbstractButton {
public:
    explicit ReplyHeader(QWidget* parent) : QAbstractButton(parent) { setFocusPolicy(Qt::TabFocus); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus()) return;
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), 8, palette());
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (ChatKeys::presses(event)) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

void putOnClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

QString rgba(QColor color, double opacity) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}

// The summary line of a finished answer as a button that opens its steps: the whole line takes the
// click, the keyboard's ring goes round it.
class WorkedButton final : public QAbstractButton {
public:
    explicit WorkedButton(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleDescription(QStringLiteral("Shows the steps"));
    }
    [[nodiscard]] QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    [[nodiscard]] QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus() || !FocusRing::shows(this)) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        FocusRing::paint(painter, QRectF(rect()), 6, palette());
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
    }
};

QLabel* captionLine(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(QLFont::caption());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Color::secondary());
    label->setPalette(palette);
    return label;
}

QCoro::Task<ApprovalChoice::Result> approveRun(QPointer<ApprovalActions> actions, QString id) {
    if (!actions) co_return ApprovalChoice::Result{QStringLiteral("This request is no longer waiting."), {}};
    const ApprovalActions::Decided decided = co_await actions->approveByID(id);
    co_return ApprovalChoice::Result{decided.problem, decided.elsewhere};
}

QCoro::Task<ApprovalChoice::Result> rejectRun(QPointer<ApprovalActions> actions, QString id) {
    if (!actions) co_return ApprovalChoice::Result{QStringLiteral("This request is no longer waiting."), {}};
    const ApprovalActions::Decided decided = co_await actions->reject(id);
    co_return ApprovalChoice::Result{decided.problem, decided.elsewhere};
}

QCoro::Task<ApprovalChoice::Result> answerRun(QPointer<ApprovalActions> actions, QString id, QString optionId,
                                              std::function<void(QUrl)> openLink) {
    if (!actions) co_return ApprovalChoice::Result{QStringLiteral("This request is no longer waiting."), {}};
    const ApprovalActions::AnswerOutcome outcome = co_await actions->answer(id, optionId);
    if (outcome.openURL && openLink) openLink(*outcome.openURL);
    co_return ApprovalChoice::Result{outcome.problem, outcome.elsewhere};
}

QCoro::Task<ApprovalChoice::Result> evidenceRun(QPointer<ApprovalActions> actions, QString id,
                                                std::function<void(QUrl)> openLink, std::function<void()> openInbox) {
    std::optional<QUrl> url;
    if (actions) url = co_await actions->evidenceURL(id);
    if (url && openLink) openLink(*url);
    else if (openInbox) openInbox();
    co_return ApprovalChoice::Result{};
}

QCoro::Task<ApprovalChoice::Result> inboxRun(std::function<void()> openInbox) {
    if (openInbox) openInbox();
    co_return ApprovalChoice::Result{};
}

void showInInbox(Router& router, const std::optional<QString>& id) {
    if (router.tab() != Router::TabID::inbox) router.setTab(Router::TabID::inbox);
    router.setOpenApproval(id);
}

}  // namespace

MessageRow::MessageRow(MessageRowContext context, Inputs inputs, MessageRowActions actions, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), inputs_(std::move(inputs)), actions_(std::move(actions)),
      root_(new QVBoxLayout(this)) {
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);
    setAttribute(Qt::WA_Hover);
    if (context_.live)
        connect(context_.live, &LiveTextBook::entryChanged, this, [this](const QString& id) {
            if (id == inputs_.message.id) refreshLive();
        });
    connect(&context_.speaker, &Speaker::speakingChanged, this, &MessageRow::refreshStrip);
    wasRunning_ = !isUser() && isReplyRunning();
    build();
}

MessageRow::~MessageRow() = default;

bool MessageRow::setInputs(Inputs inputs) {
    if (inputs == inputs_) return false;
    // A newer message came: only the newest row's marks change (the user's "Sent", a reply's "Try
    // again"), set in place rather than building the row again.
    const bool onlyLatest = content_ && inputs.message == inputs_.message && inputs.cast == inputs_.cast;
    inputs_ = std::move(inputs);
    if (onlyLatest) {
        showLatest();
        return true;
    }
    build();
    refreshLive();
    return true;
}

void MessageRow::setActions(MessageRowActions actions) { actions_ = std::move(actions); }

void MessageRow::showLatest() {
    if (sentStatus_) sentStatus_->setVisible(inputs_.isLatest);
    if (tryAgainGlyph_) tryAgainGlyph_->setVisible(inputs_.isLatest);
}

RowCast MessageRow::cast() const { return inputs_.cast ? *inputs_.cast : context_.model.rowCast(inputs_.message); }

QString MessageRow::shownText() const {
    return context_.live ? context_.live->shownText(inputs_.message) : inputs_.message.body;
}

bool MessageRow::isReplyRunning() const {
    return context_.live ? context_.live->isLive(inputs_.message) : inputs_.message.isWorking();
}

bool MessageRow::isReplySettled() const { return !isReplyRunning() && !inputs_.message.isWorking(); }

bool MessageRow::isWaitingForText() const { return isReplyRunning() && shownText().isEmpty(); }

QString MessageRow::plainReply() const { return MarkdownText::plainText(shownText()); }

QString MessageRow::answerText() const {
    // Tool-call markup a model wrote out as text is cut first (with its notice), then the service's
    // display rewriting; both remember what they did, so a streamed answer repeats no work.
    return friendlyText(context_.markdown.stripToolMarkup(shownText()), cast().mainName);
}

void MessageRow::openURL(const QUrl& url) const {
    if (context_.openURL) context_.openURL(url);
}

// ---------------------------------------------------------------------------------------------------
// Building

void MessageRow::build() {
    ++builds_;
    if (context_.probe) context_.probe->row();
    // The keyboard's place, taken before the kept pieces leave the old tree (leaving hides them, which
    // moves the focus on). Inside a kept piece it comes back to that control; on a control of the old
    // tree it goes to the new tree's control of the same name and place among its namesakes; failing
    // both, to what holds the row (its list), so the keyboard is not left nowhere.
    QPointer<QWidget> focused = QApplication::focusWidget();
    const bool hadFocus = content_ && content_->isAncestorOf(focused);
    if (!hadFocus) focused = nullptr;
    const QString focusedName = focused ? focused->objectName() : QString();
    const qsizetype focusedPlace = focusedName.isEmpty() ? -1 : content_->findChildren<QWidget*>(focusedName).indexOf(focused);
    detachKeptPieces();
    delete content_;
    header_ = nullptr;
    headerLabel_ = nullptr;
    answer_ = nullptr;
    answerBubble_ = nullptr;
    strip_ = nullptr;
    copyGlyph_ = nullptr;
    readGlyph_ = nullptr;
    userText_ = nullptr;
    sentStatus_ = nullptr;
    tryAgainGlyph_ = nullptr;
    content_ = new QWidget(this);
    root_->addWidget(content_);
    if (isUser()) buildUser();
    else buildBot();
    showLatest();
    // Shown now rather than when the layout gets to it, so the pieces moved over from the old tree
    // (cards, media) are on screen again in the same pass.
    content_->show();
    if (hadFocus) {
        QWidget* next = focused && content_->isAncestorOf(focused) ? focused.data() : nullptr;
        if (!next && focusedPlace >= 0) next = content_->findChildren<QWidget*>(focusedName).value(focusedPlace);
        if (next && next->isVisibleTo(this) && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::OtherFocusReason);
        } else {
            for (QWidget* holder = this; holder; holder = holder->parentWidget())
                if (holder->focusPolicy() & Qt::TabFocus) {
                    holder->setFocus(Qt::OtherFocusReason);
                    break;
                }
        }
    }
    // What a screen reader says of the row itself, where the row is a stop of its own.
    setAccessibleName(isUser() ? QString(QStringLiteral("You, ") + inputs_.message.body)
                               : QString(speakerName(inputs_.message, cast()) + QStringLiteral(", ") + plainReply()));
    logRendered();
    dropUnusedPieces();
}

void MessageRow::detachKeptPieces() {
    // Cards, generated blocks and the media stack outlive a rebuild: take them out of the old tree first.
    for (const QPointer<A2UIView>& card : std::as_const(cards_))
        if (card) card->setParent(nullptr);
    for (const QPointer<GenUIView>& block : std::as_const(blocks_))
        if (block) block->setParent(nullptr);
    if (media_) media_->setParent(nullptr);
    if (liveCard_) liveCard_->setParent(nullptr);
}

void MessageRow::dropUnusedPieces() {
    // Those no longer on the message go.
    auto drop = [](auto& kept) {
        for (auto it = kept.begin(); it != kept.end();) {
            if (*it && !it.value()->parent()) {
                delete it.value().data();
                it = kept.erase(it);
            } else if (!*it) {
                it = kept.erase(it);
            } else {
                ++it;
            }
        }
    };
    drop(cards_);
    drop(blocks_);
    if (media_ && !media_->parent()) delete media_.data();
    if (liveCard_ && !liveCard_->parent()) delete liveCard_.data();
}

GenUIView* MessageRow::blockView(const UiBlock& block, qsizetype index, QWidget* parent) {
    QPointer<GenUIView>& view = blocks_[inputs_.message.id + QLatin1Char('#') + QString::number(index)];
    if (view && view->block() != block) {
        delete view.data();
        view = nullptr;
    }
    if (!view) {
        // A kept block asks through the row's actions of the moment, not those of when it was made.
        QPointer<MessageRow> self(this);
        std::shared_ptr<PlanWork> plan;
        if (const auto* value = std::get_if<UiBlock::Plan>(&block.value); value && context_.work)
            plan = context_.work->plan(inputs_.message.id, index, value->title, value->questions, value->steps);
        view = new GenUIView(block, [self](const QString& words) {
            if (self && self->actions_.onAsk) self->actions_.onAsk(words);
        }, context_.router, context_.openURL, parent, std::move(plan));
        view->setContentsMargins(0, 0, 8, 0);
    }
    view->setParent(parent);
    return view;
}

void MessageRow::buildUser() {
    const AskThreadMessage& message = inputs_.message;
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);

    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    line->addSpacing(48);
    line->addStretch(1);
    auto* bubble = new QLabel(content_);
    bubble->setObjectName(QStringLiteral("chat.user.bubble"));
    bubble->setTextFormat(Qt::PlainText);
    bubble->setWordWrap(true);
    bubble->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bubble->setMaximumWidth(bubbleMaxWidth);
    const auto [fill, ink] = ColorHelpers::readableFill(cast().mainLook.hex);
    bubble->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 16px; "
                                         "padding: 10px 14px; }")
                              .arg(failed() ? rgba(colorFromHex(fill), 0.6) : fill, ink));
    const bool longText = isLongUserMessage(message.body);
    QString shown = message.body;
    if (longText && !expanded_) {
        // Folded to its first 12 lines, and to 700 characters for one long line.
        const QStringList lines = message.body.split(QLatin1Char('\n'));
        shown = lines.mid(0, foldedLines).join(QLatin1Char('\n'));
        if (shown.size() > 700) shown = shown.left(700);
        shown += QStringLiteral("…");
    }
    bubble->setText(shown);
    // A tap on a failed bubble sends it again (the label would keep the click for selecting).
    if (failed()) bubble->installEventFilter(this);
    userText_ = bubble;
    line->addWidget(bubble);
    fitBubble(bubble, line, bubbleMaxWidth);
    stack->addLayout(line);

    if (const auto symbol = reactionSymbol(message.reaction)) {
        auto* badge = new QLabel(content_);
        badge->setObjectName(QStringLiteral("message.reaction"));
        badge->setAccessibleName(QStringLiteral("Reacted: ") + *message.reaction);
        badge->setProperty("symbol", *symbol);
        badge->setFixedSize(28, 28);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 14px; }").arg(rgba(Color::paper(), 0.9)));
        if (const auto name = SymbolName::find(*symbol))
            badge->setPixmap(Glyphs::pixmap(*name, 12, Color::ink(), devicePixelRatioF()));
        // Hangs off the bubble's bottom-leading corner: 10 left, 12 down.
        auto* badgeLine = new QHBoxLayout;
        badgeLine->addStretch(1);
        badgeLine->addWidget(badge);
        badgeLine->addSpacing(qMax(0, bubble->sizeHint().width() - 18));
        stack->addLayout(badgeLine);
        stack->setSpacing(-8);
    }

    if (longText) {
        auto* more = new QLTextButton(expanded_ ? QStringLiteral("Show less") : QStringLiteral("Show more"),
                                      QLTextButtonStyle{true, QLFont::footnote(QFont::DemiBold)}, content_);
        more->setObjectName(QStringLiteral("chat.user.more"));
        connect(more, &QAbstractButton::clicked, this, [this] {
            expanded_ = !expanded_;
            build();
        });
        stack->addWidget(more, 0, Qt::AlignRight);
    }

    if (!failed()) {
        const bool sending = isNotYetSent(message);
        auto* status = new QLabel(content_);
        sentStatus_ = status;
        status->setObjectName(QStringLiteral("chat.user.status"));
        status->setProperty("symbol", sending ? QStringLiteral("clock") : QStringLiteral("checkmark"));
        status->setAccessibleName(sending ? QStringLiteral("Sending") : QStringLiteral("Sent"));
        status->setToolTip(status->accessibleName());
        status->setPixmap(Glyphs::pixmap(sending ? SymbolName("clock") : SymbolName("checkmark"), 10, Color::tertiary(),
                                         devicePixelRatioF()));
        stack->addWidget(status, 0, Qt::AlignRight);
    }

    if (failed()) {
        auto* note = new QLTextButton(QStringLiteral("Not sent. Tap to try again."),
                                      QLTextButtonStyle{false, QLFont::footnote()}, content_);
        note->setObjectName(QStringLiteral("chat.user.notSent"));
        note->setDestructiveRole(true);
        connect(note, &QAbstractButton::clicked, this, [this] {
            if (actions_.onRetrySend) actions_.onRetrySend();
        });
        stack->addWidget(note, 0, Qt::AlignRight);
    }
}

void MessageRow::buildBot() {
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    buildHeader();
    stack->addWidget(header_);
    auto* body = new QWidget(content_);
    body->setObjectName(QStringLiteral("chat.reply.body"));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(10);
    bodyPieces(bodyLayout);
    stack->addWidget(body);
    buildStrip();
    stack->addWidget(strip_);
    refreshHeader();
    refreshStrip();
}

void MessageRow::buildHeader() {
    const AskThreadMessage& message = inputs_.message;
    const RowCast rowCast = cast();
    const bool opensBot = message.employeeId && actions_.onOpenBot && (!rowCast.mainID || *rowCast.mainID != *message.employeeId);
    if (opensBot) {
        auto* button = new ReplyHeader(content_);
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (actions_.onOpenBot && inputs_.message.employeeId) actions_.onOpenBot(*inputs_.message.employeeId);
        });
        header_ = button;
    } else {
        header_ = new QWidget(content_);
    }
    header_->setObjectName(QStringLiteral("chat.reply.header"));
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const RowCast faceCast = cast();
    face_ = nullptr;
    if (context_.kit) {
        BotViewInput input;
        input.look = faceCast.look;
        input.key = faceCast.key;
        input.size = 34;
        input.motionSeed = faceCast.key + QStringLiteral(".inline.") + inputs_.message.id;
        input.thinking = isWaitingForText();
        input.busy = isReplyRunning() && !input.thinking;
        input.lively = true;
        face_ = new BotView(*context_.kit, input, header_);
        face_->setFixedSize(34, 34);
        row->addWidget(face_);
    } else {
        auto* face = new QLabel(header_);
        face->setFixedSize(34, 34);
        face->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 17px; }").arg(colorFromHex(faceCast.look.hex).name()));
        row->addWidget(face);
    }
    headerLabel_ = new QLabel(header_);
    headerLabel_->setObjectName(QStringLiteral("chat.reply.headerText"));
    headerLabel_->setTextFormat(Qt::PlainText);
    headerLabel_->setFont(QLFont::subheadline(QFont::DemiBold));
    row->addWidget(headerLabel_);
    row->addStretch(1);
    if (opensBot) {
        header_->setCursor(Qt::PointingHandCursor);
        header_->setToolTip(QStringLiteral("Opens this bot's chat"));
        header_->setAccessibleDescription(QStringLiteral("Opens this bot's chat"));
        header_->setProperty("opensBot", true);
    }
}

QString MessageRow::headerText() const { return header_ && !header_->isHidden() ? headerLabel_->text() : QString(); }

void MessageRow::refreshHeader() {
    if (!header_) return;
    const bool running = isReplyRunning();
    header_->setVisible(running);
    const QString speaker = speakerName(inputs_.message, cast());
    if (isWaitingForText() && !inputs_.message.jobId) {
        QPalette palette = headerLabel_->palette();
        palette.setColor(QPalette::WindowText, Color::secondary());
        headerLabel_->setPalette(palette);
        headerLabel_->setText(workingLine(speaker, elapsedSeconds(inputs_.message.at, context_.clock.now())));
        tickWhileWaiting();
    } else {
        headerLabel_->setPalette(QPalette());
        headerLabel_->setText(speaker);
    }
    if (header_->property("opensBot").toBool()) header_->setAccessibleName(speaker);
}

void MessageRow::tickWhileWaiting() {
    // One tick a second while the reply waits for text; only the working line is redrawn.
    if (ticking_) return;
    ticking_ = true;
    context_.clock.after(1000, this, [this] {
        ticking_ = false;
        if (isWaitingForText()) refreshHeader();
    });
}

void MessageRow::refreshLive() {
    if (isUser()) return;
    const bool running = isReplyRunning();
    if (wasRunning_ && !running) {
        // The reply ended: the face plays its finish once, and the settled pieces arrive.
        ++finishEvents_;
        lastFinishError_ = inputs_.message.state == QLatin1String("failed") || inputs_.message.state == QLatin1String("stopped");
        if (face_) face_->setEvent(BotEventTrigger::make(lastFinishError_ ? BotEvent::error : BotEvent::success));
        wasRunning_ = running;
        build();
        return;
    }
    wasRunning_ = running;
    const QString text = shownText();
    if (answer_ && !text.isEmpty()) {
        // Only the blocks from the first changed one are drawn again.
        answer_->setText(answerText());
        fitAnswer();
    } else if (!answer_ && !text.isEmpty()) {
        build();  // the first revealed text brings the bubble
        return;
    }
    refreshHeader();
    refreshStrip();
}

// ---------------------------------------------------------------------------------------------------
// The reply's pieces, in order

void MessageRow::bodyPieces(QVBoxLayout* body) {
    const AskThreadMessage& message = inputs_.message;
    QWidget* parent = body->parentWidget();
    const bool settled = isReplySettled();
    const QString shown = shownText();

    if (hasReplyContent(message, shown)) {
        if (!shown.isEmpty()) body->addWidget(answerBubble(answerText()));
        if (message.ui && !message.ui->isEmpty()) {
            for (qsizetype i = 0; i < message.ui->size(); ++i) {
                GenUIView* view = blockView(message.ui->at(i), i, parent);
                body->addWidget(view);
                view->show();
            }
        }
        if (settled && !message.surfaces.isEmpty()) {
            QList<QJsonValue> raw;
            for (const JSONValue& value : message.surfaces) raw.append(value.toJson());
            for (A2UISurface& surface : A2UISurface::decodeAll(raw, context_.cardCatalogId)) {
                QPointer<A2UIView>& view = cards_[surface.surfaceId];
                if (view) view->setSurface(std::move(surface));
                else {
                    std::shared_ptr<CardDraft> draft = context_.work ? context_.work->card(message.id, surface.surfaceId) : nullptr;
                    view = new A2UIView(std::move(surface), message.id, actions_.onCardAnswer, message.body);
                    if (draft) view->keepDraftIn(std::move(draft));
                    connect(view, &A2UIView::shownChanged, this, [this, card = QPointer<A2UIView>(view)] {
                        if (!card || context_.place.isEmpty()) return;
                        if (const std::optional<QString> line = card->settledLine())
                            qCInfo(lcChatScreen).noquote() << QStringLiteral("card settled in %1: %2 %3")
                                                                  .arg(context_.place, inputs_.message.id, *line);
                    });
                }
                view->setParent(parent);
                view->setMaximumWidth(surfaceMaxWidth);
                view->setContentsMargins(0, 0, 8, 0);
                body->addWidget(view);
            }
        }
        const std::optional<int> worked = context_.live ? context_.live->elapsedSeconds(message) : std::nullopt;
        if (settled && (worked || (message.toolsUsed && !message.toolsUsed->isEmpty()))) body->addWidget(workSummary());
    }
    if ((!message.media.isEmpty() || message.mediaJob) && context_.api && context_.mediaSaver) {
        if (!media_) media_ = new ChatMediaStack(*context_.api, *context_.mediaSaver, context_.makePlayer);
        media_->setParent(parent);
        media_->setContentsMargins(0, 0, 32, 0);
        media_->setMessage(message);
        body->addWidget(media_);
        media_->show();
    }
    if (showsInlineApproval(message) && context_.poller && context_.approvals && context_.kit) {
        const std::function<void(const QUrl&)> open = context_.openURL;
        ApprovalCardNeeds needs{*context_.kit, context_.model, context_.router, *context_.approvals, context_.clock,
                                [open](const QUrl& url) {
                                    if (open) open(url);
                                }};
        body->addWidget(new InlineApproval(*message.approvalId, *context_.poller, std::move(needs), parent));
    }
    if (showsCardChoices(message)) body->addWidget(cardChoicesRow());
    if (goAheadAction(message.actions) && context_.approvals) body->addWidget(goAheadRow());
    const QList<AskReplyAction> quick = quickActions(message.actions);
    if (!quick.isEmpty()) body->addWidget(quickActionsRow(quick));
    if (settled && message.modeNote) body->addWidget(captionLine(*message.modeNote, parent));
    if (settled && message.ranOn) {
        std::optional<QString> maker;
        std::optional<QString> model;
        if (context_.catalog && context_.catalog->chatPick() && context_.catalog->chatPick()->chosen) {
            maker = context_.catalog->chatPick()->chosen->maker;
            model = context_.catalog->chatPick()->chosen->model;
        }
        if (const auto line = message.ranOn->ranOnLine(maker, model)) {
            QLabel* label = captionLine(*line, parent);
            label->setObjectName(QStringLiteral("reply.ranOn"));
            body->addWidget(label);
        }
    }
    if (QWidget* card = liveWorkCard(parent)) body->addWidget(card);
    if (message.state == QLatin1String("failed") || message.state == QLatin1String("stopped"))
        body->addWidget(stoppedNote());
    if (body->count() == 0) body->parentWidget()->hide();
}

QWidget* MessageRow::answerBubble(const QString& text) {
    // | answer bubble (tint, radius 20, text inset 14 x 10), at most 820 wide | 32 free |
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 32, 0);
    line->setSpacing(0);
    const bool dark = Color::paper().lightness() < 128;
    QColor tint = colorFromHex(cast().look.hex);
    tint.setAlphaF(dark ? 0.18f : 0.10f);
    auto* bubble = new AnswerBubble(tint, holder);
    bubble->setObjectName(QStringLiteral("chat.bot.bubble"));
    auto* inset = new QVBoxLayout(bubble);
    inset->setContentsMargins(14, 10, 14, 10);
    answer_ = new MarkdownView(context_.markdown, bubble);
    // Reached with Tab to read and select its words: it is named by who wrote them.
    answer_->setAccessibleName(speakerName(inputs_.message, cast()));
    answer_->setFont(QLFont::body());
    answer_->setText(text);
    // Links that stay in the app (a path, no scheme) are routed here; web links the view hands to
    // the desktop itself.
    connect(answer_, &MarkdownView::linkActivated, this, [this](const QUrl& url) {
        if (!url.scheme().isEmpty() || url.path().isEmpty()) return;
        AppLinkAction link;
        link.kind = QStringLiteral("link");
        link.path = url.toString();
        openAppLink(link, context_.router, [this](const QUrl& web) { openURL(web); },
                    actions_.onAsk ? actions_.onAsk : [](const QString&) {});
    });
    inset->addWidget(answer_);
    answerBubble_ = bubble;
    line->addWidget(bubble, 100);
    line->addStretch(1);
    fitAnswer();
    return holder;
}

void MessageRow::fitAnswer() {
    // As wide as the answer's longest line wants, up to the limit; a narrower row wraps it. A streamed
    // answer only grows, so once at the limit it is not measured again.
    if (!answer_ || !answerBubble_ || answerBubble_->maximumWidth() == bubbleMaxWidth) return;
    answerBubble_->setMaximumWidth(std::min(bubbleMaxWidth, answer_->naturalWidth() + 28 + 4));
    answerBubble_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QWidget* MessageRow::workSummary() {
    const AskThreadMessage& message = inputs_.message;
    const QList<ToolStep> tools = distinctTools(message.toolsUsed);
    const std::optional<int> worked = context_.live ? context_.live->elapsedSeconds(message) : std::nullopt;
    QWidget* row = workSummaryButton(nullptr);
    row->setObjectName(QStringLiteral("chat.worked"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 0, 0, 0);
    line->setSpacing(6);
    auto* label = captionLine(workSummaryLabel(tools, worked), row);
    label->setObjectName(QStringLiteral("chat.worked.row"));
    label->setFont(QLFont::footnote());
    label->setWordWrap(false);
    label->setAccessibleDescription(QStringLiteral("Shows the steps"));
    if (qobject_cast<QAbstractButton*>(row)) row->setAccessibleName(label->text());
    line->addWidget(label);
    for (qsizetype i = 0; i < qMin<qsizetype>(tools.size(), 4); ++i) {
        auto* logo = new QLabel(row);
        logo->setObjectName(QStringLiteral("chat.worked.logo"));
        logo->setPixmap(Glyphs::pixmap(SymbolName("wrench.and.screwdriver"), 12, Color::secondary(), devicePixelRatioF()));
        logo->setToolTip(tools.at(i).displayName);
        line->addWidget(logo);
    }
    line->addStretch(1);
    return row;
}

// The live card of the job the reply started, made by the row's owner.
QWidget* MessageRow::liveWorkCard(QWidget* parent) {
    const AskThreadMessage& message = inputs_.message;
    if (!message.jobId || message.jobId->isEmpty() || !context_.makeLiveCard) return nullptr;
    QWidget* card = context_.makeLiveCard(message, liveCard_, parent);
    if (liveCard_ && card != liveCard_) delete liveCard_.data();
    liveCard_ = card;
    if (!card) return nullptr;
    card->setParent(parent);
    card->setContentsMargins(14, 0, 32, 0);
    card->show();
    return card;
}

// The summary line's holder: a button that opens the answer's steps when the owner can show them.
QWidget* MessageRow::workSummaryButton(QWidget* parent) {
    if (!context_.openSteps) return new QWidget(parent);
    auto* button = new WorkedButton(parent);
    connect(button, &QAbstractButton::clicked, this, [this] {
        const QLabel* label = findChild<QLabel*>(QStringLiteral("chat.worked.row"));
        if (context_.openSteps) context_.openSteps(inputs_.message, label ? label->text() : QString());
    });
    return button;
}

QWidget* MessageRow::cardChoicesRow() {
    const AskThreadMessage& message = inputs_.message;
    const bool open = cardChoicesOpen(message);
    QList<ApprovalChoice> choices;
    const QList<CardChoicePlan> plans = cardChoicePlans(message.cards, cast().mainName);
    QPointer<ApprovalActions> acting(context_.approvals);
    std::function<void(QUrl)> openLink = [open = context_.openURL](const QUrl& url) {
        if (open) open(url);
    };
    QPointer<Router> router(&context_.router);
    for (qsizetype i = 0; i < message.cards.size(); ++i) {
        const AskActionCard& card = message.cards.at(i);
        const CardChoicePlan& plan = plans.at(i);
        ApprovalChoice choice;
        choice.id = plan.id;
        choice.label = plan.label;
        choice.rank = plan.rank == CardChoicePlan::Rank::primary  ? ApprovalChoice::Rank::primary
                    : plan.rank == CardChoicePlan::Rank::secondary ? ApprovalChoice::Rank::secondary
                                                                   : ApprovalChoice::Rank::extra;
        if (plan.faceId) choice.systemImage = SymbolName("faceid");
        const QString id = card.approvalId;
        std::function<void()> inbox = [router, id] {
            if (router) showInInbox(*router, id);
        };
        if (card.action == QLatin1String("approve")) {
            choice.outcome = ApprovalOutcome::approved();
            choice.run = [acting, id] { return approveRun(acting, id); };
        } else if (card.action == QLatin1String("skip")) {
            choice.outcome = ApprovalOutcome::skipped();
            choice.run = [acting, id] { return rejectRun(acting, id); };
        } else if (card.action == QLatin1String("answer") && card.optionId) {
            choice.outcome = ApprovalOutcome::answered(plan.label);
            choice.run = [acting, id, option = *card.optionId, openLink] { return answerRun(acting, id, option, openLink); };
        } else if (card.action == QLatin1String("open")) {
            choice.outcome = ApprovalOutcome::answered(plan.label);
            choice.resolves = false;
            choice.run = [acting, id, option = card.optionId.value_or(QStringLiteral("open")), openLink] {
                return answerRun(acting, id, option, openLink);
            };
        } else if (card.action == QLatin1String("answer")) {
            choice.outcome = ApprovalOutcome::answered(plan.label);
            choice.resolves = false;
            choice.run = [acting, id, openLink, inbox] { return evidenceRun(acting, id, openLink, inbox); };
        } else {
            choice.outcome = ApprovalOutcome::answered(plan.label);
            choice.resolves = false;
            choice.run = [inbox] { return inboxRun(inbox); };
        }
        choices.append(std::move(choice));
    }
    const std::optional<ApprovalOutcome> decided =
        (!message.approvalStatus || *message.approvalStatus == QLatin1String("pending"))
            ? std::nullopt
            : ApprovalOutcome::fromStatus(message.approvalStatus, std::nullopt);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("chat.cardChoices"));
    holder->setProperty("open", open);
    holder->setMaximumWidth(surfaceMaxWidth);
    auto* line = new QVBoxLayout(holder);
    const int pad = open ? 10 : 0;  // 10.5 in the design, whole pixels here
    line->setContentsMargins(pad, pad, pad, pad);
    if (open)
        holder->setStyleSheet(QStringLiteral("#chat\\.cardChoices { background: %1; border-radius: 16px; }")
                                  .arg(rgba(Color::ink(), 0.05)));
    line->addWidget(new ApprovalActionsRow(context_.clock, choices, decided, std::nullopt, false, [](ApprovalOutcome) {},
                                           holder));
    return holder;
}

QWidget* MessageRow::goAheadRow() {
    const AskThreadMessage& message = inputs_.message;
    const AskReplyAction action = *goAheadAction(message.actions);
    QPointer<ApprovalActions> acting(context_.approvals);
    ApprovalChoice choice;
    choice.id = QStringLiteral("goahead-") + *action.id;
    choice.label = action.label;
    choice.rank = ApprovalChoice::Rank::primary;
    choice.outcome = ApprovalOutcome::approved();
    choice.run = [acting, id = *action.id] { return approveRun(acting, id); };
    const bool pending = !message.approvalStatus || *message.approvalStatus == QLatin1String("pending");
    const std::optional<ApprovalOutcome> decided =
        pending ? std::nullopt : ApprovalOutcome::fromStatus(message.approvalStatus, std::nullopt);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("chat.goAhead"));
    holder->setMaximumWidth(surfaceMaxWidth);
    auto* line = new QVBoxLayout(holder);
    line->setContentsMargins(10, 10, 10, 10);
    if (pending)
        holder->setStyleSheet(QStringLiteral("#chat\\.goAhead { background: %1; border-radius: 16px; }").arg(rgba(Color::ink(), 0.05)));
    line->addWidget(new ApprovalActionsRow(context_.clock, {choice}, decided, std::nullopt, false, [](ApprovalOutcome) {}, holder));
    return holder;
}

QWidget* MessageRow::quickActionsRow(const QList<AskReplyAction>& actions) {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("chat.quickActions"));
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const QString botName = cast().mainName;
    const qsizetype buttons = actions.size() <= 2 ? actions.size() : 2;
    for (qsizetype i = 0; i < buttons; ++i) {
        const AskReplyAction action = actions.at(i);
        auto* button = new QLButton(firstPersonText(action.label, botName),
                                    QLButtonStyle{QLButtonKind::secondary, QLButtonSize::compact, false}, holder);
        button->setObjectName(QStringLiteral("chat.quickAction"));
        connect(button, &QAbstractButton::clicked, this, [this, action] { performReplyAction(action); });
        line->addWidget(button);
    }
    if (actions.size() > 2) {
        auto* more = new QLMenuButton(holder);
        more->setObjectName(QStringLiteral("chat.quickActions.more"));
        more->setAccessibleName(QStringLiteral("More"));
        more->setToolTip(QStringLiteral("More"));
        more->setIcon(QIcon(Glyphs::pixmap(SymbolName("ellipsis"), 16, Color::ink(), devicePixelRatioF())));
        more->setFixedSize(44, 44);
        // The menu is the row's, not the button's: the row is built again as the reply changes, and a
        // menu the person has open stays open (it goes once closed).
        if (quickMenu_) {
            if (quickMenu_->isVisible()) quickMenu_->setAttribute(Qt::WA_DeleteOnClose);
            else delete quickMenu_.data();
        }
        auto* menu = new QMenu(this);
        quickMenu_ = menu;
        for (qsizetype i = 2; i < actions.size(); ++i) {
            const AskReplyAction action = actions.at(i);
            menu->addAction(firstPersonText(action.label, botName), this, [this, action] { performReplyAction(action); });
        }
        more->setPopup(menu);
        line->addWidget(more);
    }
    line->addStretch(1);
    return holder;
}

QWidget* MessageRow::stoppedNote() {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("chat.stoppedNote"));
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    QLabel* text = captionLine(inputs_.message.state == QLatin1String("stopped") ? QStringLiteral("Stopped.")
                                                                                  : QStringLiteral("I did not finish this answer."),
                               holder);
    text->setFont(QLFont::footnote());
    text->setWordWrap(false);
    line->addWidget(text);
    if (actions_.onTryAgain) {
        auto* again = new QLTextButton(QStringLiteral("Try again"), QLTextButtonStyle{false, QLFont::footnote(QFont::DemiBold)}, holder);
        again->setObjectName(QStringLiteral("chat.stoppedNote.tryAgain"));
        connect(again, &QAbstractButton::clicked, this, [this] {
            if (actions_.onTryAgain) actions_.onTryAgain();
        });
        line->addWidget(again);
    }
    line->addStretch(1);
    return holder;
}

void MessageRow::performReplyAction(const AskReplyAction& action) {
    if (action.kind == QLatin1String("approval")) {
        openApprovalInInbox(action.id);
    } else if (action.kind == QLatin1String("agent")) {
        if (context_.router.tab() != Router::TabID::agents) context_.router.setTab(Router::TabID::agents);
        context_.router.setOpenAgent(action.id);
    } else {
        AppLinkAction link;
        link.kind = action.kind;
        link.path = action.path;
        link.approvalId = action.id;
        link.agentId = action.id;
        link.askText = action.label;
        openAppLink(link, context_.router, [this](const QUrl& url) { openURL(url); },
                    actions_.onAsk ? actions_.onAsk : [](const QString&) {});
    }
}

void MessageRow::openApprovalInInbox(const std::optional<QString>& id) { showInInbox(context_.router, id); }

// ---------------------------------------------------------------------------------------------------
// The action strip and the menus

void MessageRow::buildStrip() {
    strip_ = new QWidget(content_);
    strip_->setObjectName(QStringLiteral("chat.reply.strip"));
    auto* line = new QHBoxLayout(strip_);
    line->setContentsMargins(2, 0, 0, 0);
    line->setSpacing(4);
    copyGlyph_ = new ReplyActionGlyph(QStringLiteral("doc.on.doc"), QStringLiteral("Copy"), [this] { copyReply(); }, strip_);
    line->addWidget(copyGlyph_);
    if (inputs_.message.logos && !inputs_.message.logos->isEmpty()) {
        auto* logos = new QLabel(strip_);
        logos->setObjectName(QStringLiteral("chat.reply.logos"));
        logos->setFixedHeight(16);
        logos->setToolTip(inputs_.message.logos->join(QStringLiteral(", ")));
        line->addWidget(logos);
    }
    if (actions_.onTryAgain) {
        tryAgainGlyph_ = new ReplyActionGlyph(QStringLiteral("arrow.clockwise"), QStringLiteral("Try again"), [this] {
            if (actions_.onTryAgain) actions_.onTryAgain();
        }, strip_);
        line->addWidget(tryAgainGlyph_);
    }
    // No share sheet here: sharing copies the plain text.
    line->addWidget(new ReplyActionGlyph(QStringLiteral("square.and.arrow.up"), QStringLiteral("Share"),
                                         [this] { putOnClipboard(plainReply()); }, strip_));
    readGlyph_ = new ReplyActionGlyph(QStringLiteral("speaker.wave.2"), QStringLiteral("Read aloud"), [this] { readAloud(); }, strip_);
    line->addWidget(readGlyph_);
    line->addStretch(1);
    // The strip keeps its place while hidden, so the row does not change height under the pointer.
    QSizePolicy policy = strip_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    strip_->setSizePolicy(policy);
}

QList<ReplyActionGlyph*> MessageRow::stripGlyphs() const {
    return strip_ ? strip_->findChildren<ReplyActionGlyph*>() : QList<ReplyActionGlyph*>{};
}

bool MessageRow::stripShown() const { return strip_ && !strip_->isHidden(); }

void MessageRow::refreshStrip() {
    if (!strip_) return;
    const bool present = isReplySettled() && !shownText().isEmpty();
    strip_->setVisible(present && (hovering_ || keyboardFocus_ != KeyboardFocus::none));
    // Hidden, it still holds stops of its list's Tab order: it shows when the keyboard goes in.
    ChatTimelineList::setShowsOnFocus(strip_, present);
    // A row that will never show the strip takes no room for it.
    QSizePolicy policy = strip_->sizePolicy();
    policy.setRetainSizeWhenHidden(present);
    strip_->setSizePolicy(policy);
    copyGlyph_->setSymbol(copied_ > 0 ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    const bool reading = context_.speaker.speaking() == inputs_.message.id;
    readGlyph_->setSymbol(reading ? QStringLiteral("stop.fill") : QStringLiteral("speaker.wave.2"));
    readGlyph_->setLabel(reading ? QStringLiteral("Stop reading") : QStringLiteral("Read aloud"));
}

void MessageRow::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    refreshStrip();
}

void MessageRow::setKeyboardFocus(KeyboardFocus focus) {
    if (keyboardFocus_ == focus) return;
    keyboardFocus_ = focus;
    refreshStrip();
    update();
}

void MessageRow::copyReply() {
    putOnClipboard(plainReply());
    ++copied_;
    refreshStrip();
    // Every press starts its own reset; the first to ring clears the checkmark.
    context_.clock.after(copyResetMs, this, [this] {
        copied_ = 0;
        refreshStrip();
    });
}

void MessageRow::readAloud() { context_.speaker.toggle(inputs_.message.id, plainReply()); }

QList<MessageRow::MenuItem> MessageRow::menuItems() const {
    QList<MenuItem> items;
    const AskThreadMessage& message = inputs_.message;
    if (isUser()) {
        const QString body = message.body;
        items.append({QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), [body] { putOnClipboard(body); }});
        if (inputs_.isLatest && actions_.onEdit) items.append({QStringLiteral("Edit"), QStringLiteral("pencil"), actions_.onEdit});
        if (failed() && actions_.onRetrySend)
            items.append({QStringLiteral("Try again"), QStringLiteral("arrow.clockwise"), actions_.onRetrySend});
        return items;
    }
    const QString plain = plainReply();
    items.append({QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), [plain] { putOnClipboard(plain); }});
    items.append({QStringLiteral("Share"), QStringLiteral("square.and.arrow.up"), [plain] { putOnClipboard(plain); }});
    if (inputs_.isLatest && actions_.onTryAgain)
        items.append({QStringLiteral("Try again"), QStringLiteral("arrow.clockwise"), actions_.onTryAgain});
    // Offered only where something opens it.
    if (message.hasContext.value_or(false) && actions_.onKnew)
        items.append({QStringLiteral("What I knew"), QStringLiteral("brain"), actions_.onKnew});
    return items;
}

bool MessageRow::runMenuItem(const QString& title) {
    for (const MenuItem& item : menuItems())
        if (item.title == title) {
            if (item.run) item.run();
            return true;
        }
    return false;
}

QList<GenUIView*> MessageRow::blockViews() const {
    QList<GenUIView*> views;
    if (!inputs_.message.ui) return views;
    for (qsizetype i = 0; i < inputs_.message.ui->size(); ++i)
        if (GenUIView* view = blocks_.value(inputs_.message.id + QLatin1Char('#') + QString::number(i))) views.append(view);
    return views;
}

QList<A2UIView*> MessageRow::cardViews() const {
    QList<A2UIView*> views;
    for (const QPointer<A2UIView>& view : cards_)
        if (view) views.append(view);
    return views;
}

// ---------------------------------------------------------------------------------------------------
// Log lines

void MessageRow::logRendered() const {
    // A settled answer as drawn: its kinds of blocks and its work summary.
    if (!answer_ || !isReplySettled() || context_.place.isEmpty()) return;
    static const QHash<MarkdownText::Block::Kind, QString> names{
        {MarkdownText::Block::Kind::Paragraph, QStringLiteral("paragraph")},
        {MarkdownText::Block::Kind::Heading, QStringLiteral("heading")},
        {MarkdownText::Block::Kind::Bullet, QStringLiteral("bullet")},
        {MarkdownText::Block::Kind::Numbered, QStringLiteral("numbered")},
        {MarkdownText::Block::Kind::Code, QStringLiteral("code")},
        {MarkdownText::Block::Kind::Table, QStringLiteral("table")}};
    QStringList kinds;
    for (const MarkdownText::Block& block : answer_->shownBlocks()) kinds.append(names.value(block.kind));
    kinds.removeDuplicates();
    const auto* summary = findChild<QLabel*>(QStringLiteral("chat.worked.row"));
    qCInfo(lcChatScreen).noquote() << QStringLiteral("reply rendered in %1: %2 blocks %3; %4")
                                          .arg(context_.place, inputs_.message.id, kinds.join(QLatin1Char(',')),
                                               summary ? summary->text() : QStringLiteral("no summary"));
}

// ---------------------------------------------------------------------------------------------------
// Events

void MessageRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void MessageRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

bool MessageRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == userText_ && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && failed() && actions_.onRetrySend)
        actions_.onRetrySend();
    return QWidget::eventFilter(watched, event);
}

void MessageRow::contextMenuEvent(QContextMenuEvent* event) { popupMenu(event->globalPos()); }

void MessageRow::popupMenu(const QPoint& globalPosition) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuItem& item : menuItems()) {
        QAction* action = menu->addAction(item.title);
        if (const auto name = SymbolName::find(item.symbol))
            action->setIcon(QIcon(Glyphs::pixmap(*name, 14, Color::ink(), devicePixelRatioF())));
        connect(action, &QAction::triggered, this, item.run);
    }
    menu->popup(globalPosition);
}

void MessageRow::activate() {
    if (isUser() && failed() && actions_.onRetrySend) actions_.onRetrySend();
}

void MessageRow::keyPressEvent(QKeyEvent* event) {
    // Also what the row's controls leave unhandled: the row's menu is theirs too.
    if (ChatKeys::opensMenu(event)) {
        popupMenu(mapToGlobal(QPoint(0, height() / 2)));
        event->accept();
        return;
    }
    if (hasFocus() && ChatKeys::presses(event)) {
        activate();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MessageRow::paintEvent(QPaintEvent*) {
    // The focus ring of the row the keyboard is on, round the whole row inside its padding.
    if (keyboardFocus_ != KeyboardFocus::row) return;
    QPainter painter(this);
    const QMargins inset = layout() ? layout()->contentsMargins() : QMargins();
    const QRectF ring = QRectF(rect().marginsRemoved(inset)).adjusted(-6, -4, 6, 4).intersected(QRectF(rect()));
    FocusRing::paint(painter, ring, 12, palette());
}

void MessageRow::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    if (isUser()) return;
    // A tap on an earlier reply shows its strip; the latest reply ignores taps.
    if (!inputs_.isLatest) {
        showActions_ = !showActions_;
        setHovering(showActions_);
    }
}

#include "moc_MessageRow.cpp"
