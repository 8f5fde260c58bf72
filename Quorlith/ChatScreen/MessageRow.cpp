/*
 * Draws one message and keeps its widgets across changes of the record. New inputs are compared
 * with the old ones and then set in place, a user's turn and a reply going separate ways; a
 * reply's body is a keyed list of pieces, reconciled so that a piece which stays keeps its widget.
 * Streamed text comes by another path, the live book's signal, without new inputs. Menus, keys and
 * clicks end in the owner's callbacks, the shared router or the clipboard. Which half of the row
 * exists follows from the message's role, so the widgets and the inputs must change sides
 * together.
 */
#include "Quorlith/ChatScreen/MessageRow.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Cards/GenUIView.h"
#include "Quorlith/ChatScreen/ChatKeys.h"
#include "Quorlith/ChatScreen/ChatProbe.h"
#include "Quorlith/ChatScreen/ChatScreenLog.h"
#include "Quorlith/ChatScreen/MessageRowParts.h"
#include "Quorlith/ChatScreen/ReplyActionGlyph.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Navigation/AppLinks.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Stores/Chat/MarkdownMemo.h"
#include "Quorlith/Stores/Chat/Speaker.h"
#include "Quorlith/Views/MarkdownText.h"
#include "Quorlith/Views/MarkdownView.h"
#include "Quorlith/Wire/ServerText.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineF>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace MessageRowRules;
using namespace MessageRowParts;

namespace {

// The property a piece's widget keeps its make-up in (what it was made from, beside what it is set to).
constexpr const char* makeUpProperty = "pieceMakeUp";

}  // namespace

MessageRow::MessageRow(MessageRowContext context, Inputs inputs, MessageRowActions actions, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), inputs_(std::move(inputs)), actions_(std::move(actions)),
      root_(new QVBoxLayout(this)) {
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);
    setAttribute(Qt::WA_Hover);
    // The signal names whichever reply changed, so the row compares it with the id it holds at
    // that moment, which follows later inputs.
    if (context_.live)
        connect(context_.live, &LiveTextBook::entryChanged, this, [this](const QString& id) {
            if (id == inputs_.message.id) refreshLive();
        });
    connect(&context_.speaker, &Speaker::speakingChanged, this, &MessageRow::refreshStrip);
    // Read from the inputs the row is born with, so a reply loaded already finished starts as not
    // running; a user's message never counts as running.
    wasRunning_ = !isUser() && isReplyRunning();
    // Everything that depends on the side hangs under this one child, so a change of side can
    // replace it whole while `root_` and the connections above stay.
    content_ = new QWidget(this);
    root_->addWidget(content_);
    if (isUser()) makeUser();
    else makeReply();
    showRecord();
}

MessageRow::~MessageRow() = default;

// Equal inputs change nothing and give false. A difference outside the message and the cast takes
// a short path that leaves `updates_`, the probe and the log alone. The rest goes through
// showRecord.
bool MessageRow::setInputs(Inputs inputs) {
    if (inputs == inputs_) return false;
    // A newer message came: only the newest row's marks change (the user's "Sent", a reply's "Try
    // again"), set in place.
    const bool onlyLatest = inputs.message == inputs_.message && inputs.cast == inputs_.cast;
    // A record never changes its side; should one, the row is another row (its owner keys rows by id).
    const bool sideChanged = (inputs.message.role == QLatin1String("user")) != isUser();
    // Both flags had to be worked out before this move: the comparisons and isUser() read
    // `inputs_`, which is replaced here, and the argument is not to be read afterwards.
    inputs_ = std::move(inputs);
    if (sideChanged) {
        // Deleting the holder deletes the widgets under it, so the plain pointers to them are
        // cleared before anything new is built. A new member that points into `content_` needs its
        // reset here too, or it would dangle after a change of side.
        delete content_;
        pieces_.clear();
        header_ = body_ = strip_ = answerBubble_ = reaction_ = more_ = sentStatus_ = notSent_ = nullptr;
        headerLine_ = orbs_ = nullptr;
        headerSeconds_ = nullptr;
        // The remembered states go as well, so that the new half starts as if nothing had been
        // drawn yet.
        headerWanted_.reset();
        orbsWanted_.reset();
        settledShown_.reset();
        reactionLeaving_ = false;
        failedShown_ = false;
        headerLabel_ = userText_ = nullptr;
        logos_ = nullptr;
        face_ = nullptr;
        answer_ = nullptr;
        copyGlyph_ = readGlyph_ = tryAgainGlyph_ = nullptr;
        bubbleLine_ = nullptr;
        content_ = new QWidget(this);
        root_->addWidget(content_);
        if (isUser()) makeUser();
        else makeReply();
        // Qt leaves a child added to an already visible parent hidden until it is shown. The
        // constructor needs no such call, since showing the row shows its children.
        content_->show();
    }
    if (onlyLatest && !sideChanged) {
        if (isUser()) updateUser();
        else refreshStrip();
        return true;
    }
    showRecord();
    return true;
}

// The menu and the click handlers read `actions_` when they are used, so the strip alone has to be
// set again. A menu already open keeps the callbacks it was built with.
void MessageRow::setActions(MessageRowActions actions) {
    actions_ = std::move(actions);
    if (!isUser()) refreshStrip();
}

void MessageRow::showRecord() {
    ++updates_;
    if (context_.probe) context_.probe->row();
    if (isUser()) updateUser();
    else updateReply();
    // What a screen reader says of the row itself, where the row is a stop of its own.
    setAccessibleName(isUser() ? QString(QStringLiteral("You, ") + inputs_.message.body)
                               : QString(speakerName(inputs_.message, cast()) + QStringLiteral(", ") + plainReply()));
    // Comes last because it reads the answer view and the summary label, which must already show
    // the new record.
    logRendered();
}

RowCast MessageRow::cast() const { return inputs_.cast ? *inputs_.cast : context_.model.rowCast(inputs_.message); }

QString MessageRow::shownText() const {
    return context_.live ? context_.live->shownText(inputs_.message) : inputs_.message.body;
}

// With a book the book decides, and the record's own state is asked only where nothing streams.
bool MessageRow::isReplyRunning() const {
    return context_.live ? context_.live->isLive(inputs_.message) : inputs_.message.isWorking();
}

// Asks the record as well as the book: when the book no longer counts the reply as live but the
// record still says working, the reply is neither running nor settled. Don't treat the two as
// opposites.
bool MessageRow::isReplySettled() const { return !isReplyRunning() && !inputs_.message.isWorking(); }

bool MessageRow::isWaitingForText() const { return isReplyRunning() && shownText().isEmpty(); }

QString MessageRow::plainReply() const { return MarkdownText::plainText(shownText()); }

QString MessageRow::answerText() const {
    // Tool-call markup a model wrote out as text is cut first (with its notice), then the service's
    // display rewriting; both remember what they did, so a streamed answer repeats no work.
    return friendlyText(context_.markdown.stripToolMarkup(shownText()), cast().mainName);
}

// Without a callback in the context the link is dropped silently.
void MessageRow::openURL(const QUrl& url) const {
    if (context_.openURL) context_.openURL(url);
}

// ---------------------------------------------------------------------------------------------------
// Pieces

QWidget* MessageRow::made(QWidget* widget, const QString& signature) {
    // A maker may have nothing to show; null passes through and is not counted in `piecesMade_`.
    if (!widget) return nullptr;
    ++piecesMade_;
    widget->setProperty(makeUpProperty, signature);
    return widget;
}

// The signature is compared as a whole string, so any difference means the piece is made again. A
// widget that carries no signature matches an empty one.
bool MessageRow::sameMakeUp(const QWidget* widget, const QString& signature) {
    return widget && widget->property(makeUpProperty).toString() == signature;
}

// Gives null for an unknown key and also for a piece whose widget was destroyed elsewhere, since
// the list holds guarded pointers. A maker then builds the piece as if it were new.
QWidget* MessageRow::keptPiece(const QString& key) const {
    for (const Piece& piece : pieces_)
        if (piece.key == key) return piece.widget;
    return nullptr;
}

QWidget* MessageRow::piece(const QString& key) const { return keptPiece(key); }

QStringList MessageRow::pieceKeys() const {
    QStringList keys;
    for (const Piece& piece : pieces_)
        if (piece.widget) keys.append(piece.key);
    return keys;
}

// Runs the makers, then puts the layout in order, then retires what is left over. With answer and
// media showing and answer, goAhead, media wanted, answer stays in slot 0, goAhead is inserted at
// 1, media is then found already in slot 2, and goAhead is the one key returned.
QStringList MessageRow::placePieces(const QList<std::pair<QString, PieceMaker>>& wanted) {
    auto* layout = static_cast<QVBoxLayout*>(body_->layout());
    QStringList arrived;
    QList<Piece> next;
    QList<std::pair<QWidget*, QWidget*>> replaced;  // (gone, heir)
    QSet<QString> keys;
    for (const auto& [key, make] : wanted) {
        // A second maker for the same key would be handed the same kept widget, and that widget
        // would then stand in `next` twice.
        if (keys.contains(key)) continue;  // the first of equal keys shows
        keys.insert(key);
        QWidget* kept = keptPiece(key);
        QWidget* widget = make(kept);
        // A piece left out here is missing from `staying` below, so the widget it had is retired.
        if (!widget) continue;
        if (kept && widget != kept) replaced.append(std::make_pair(kept, widget));
        // A piece made again under its old key is a replacement and not an arrival, so its key is
        // not returned.
        if (!kept) arrived.append(key);
        next.append(Piece{key, widget});
    }
    QSet<QWidget*> staying;
    for (const Piece& piece : std::as_const(next)) staying.insert(piece.widget);
    for (qsizetype i = 0; i < next.size(); ++i) {
        QWidget* widget = next.at(i).widget;
        QLayoutItem* item = layout->itemAt(int(i));
        if (item && item->widget() == widget) continue;
        // Read before setParent, which hides the widget. A widget that merely changes its slot
        // keeps the visibility it had; one new to the body has to be shown.
        const bool fresh = widget->parentWidget() != body_ || layout->indexOf(widget) < 0;
        if (widget->parentWidget() != body_) widget->setParent(body_);
        // Slots 0 to i-1 are settled, so a widget that is moving stands somewhere after i, and
        // taking it out first does not shift the target slot.
        layout->removeWidget(widget);
        layout->insertWidget(int(i), widget);
        if (fresh) widget->show();
    }
    // Collected by widget and not by key, so the old widget of a replaced piece is found too. This
    // must happen before `pieces_` is overwritten.
    QList<Piece> gone;
    for (const Piece& piece : std::as_const(pieces_))
        if (piece.widget && !staying.contains(piece.widget)) gone.append(piece);
    // The new list stands before the keyboard is moved, so code that runs on a focus change and
    // asks for a piece finds the new one.
    pieces_ = std::move(next);
    body_->setVisible(!pieces_.isEmpty());
    // The keyboard inside a piece made again goes to the new piece's control of the same name and
    // place among its namesakes, else to the new piece itself.
    for (const Piece& piece : std::as_const(gone)) {
        QWidget* heir = nullptr;
        for (const auto& [old, replacement] : std::as_const(replaced))
            if (old == piece.widget) heir = replacement;
        QWidget* focus = QApplication::focusWidget();
        if (heir && focus && piece.widget->isAncestorOf(focus) && !focus->objectName().isEmpty()) {
            // If the keyboard is on the second of three controls with one name, `place` is 1 and
            // the new piece's second such control is taken. If the new piece has just one,
            // value(1) gives null and the piece itself remains the heir.
            const qsizetype place = piece.widget->findChildren<QWidget*>(focus->objectName()).indexOf(focus);
            if (QWidget* same = heir->findChildren<QWidget*>(focus->objectName()).value(place);
                same && (same->focusPolicy() & Qt::TabFocus))
                heir = same;
        }
        if (!heir && focus && piece.widget->isAncestorOf(focus)) {
            // Nothing takes its place: the keyboard stays with the row's list rather than wandering off.
            for (QWidget* holder = this; holder; holder = holder->parentWidget())
                if (holder->focusPolicy() & Qt::TabFocus) {
                    heir = holder;
                    break;
                }
        }
        // When the answer's maker has already stored a new bubble, the retired one no longer
        // matches and both pointers stay as they are.
        if (piece.widget == answerBubble_) {
            answer_ = nullptr;
            answerBubble_ = nullptr;
        }
        retireWidget(piece.widget, heir);
    }
    return arrived;
}

// Puts the work off to the event loop, so several calls before it runs cost one syncBody.
void MessageRow::syncSoon() {
    if (syncQueued_) return;
    syncQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // Lowered before the sync, so a request made during it is queued again and not lost. The
        // side is tested when the call runs, as it may have changed since the call was queued.
        syncQueued_ = false;
        if (!isUser()) syncBody();
    }, Qt::QueuedConnection);
}

// The cast skips a block that another kind of widget shows, as well as one already destroyed.
QList<GenUIView*> MessageRow::blockViews() const {
    QList<GenUIView*> views;
    for (const Piece& piece : pieces_)
        if (piece.key.startsWith(QLatin1String("block#")))
            if (auto* view = qobject_cast<GenUIView*>(piece.widget.data())) views.append(view);
    return views;
}

QList<A2UIView*> MessageRow::cardViews() const {
    QList<A2UIView*> views;
    for (const Piece& piece : pieces_)
        if (piece.key.startsWith(QLatin1String("card:")))
            if (auto* view = qobject_cast<A2UIView*>(piece.widget.data())) views.append(view);
    return views;
}

ChatMediaStack* MessageRow::mediaStack() const { return qobject_cast<ChatMediaStack*>(keptPiece(QStringLiteral("media"))); }

// ---------------------------------------------------------------------------------------------------
// The menus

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
    // Taken once and held by value, so a menu opened while the reply streams copies the words as
    // they stood when it opened, not those that came later.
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

// Builds the menu afresh, so an action not on offer now gives false. True means that the title was
// found, even if the item has nothing to run.
bool MessageRow::runMenuItem(const QString& title) {
    for (const MenuItem& item : menuItems())
        if (item.title == title) {
            // The list is a temporary copy, so an action that makes the owner call setActions does
            // not destroy the function being run.
            if (item.run) item.run();
            return true;
        }
    return false;
}

void MessageRow::popupMenu(const QPoint& globalPosition) {
    // popup() returns at once, so the menu has to live on the heap. It deletes itself when closed,
    // or goes with the row if that is destroyed first.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuItem& item : menuItems()) {
        QAction* action = menu->addAction(item.title);
        // A symbol with no known glyph leaves the item without an icon, but still usable.
        if (const auto name = SymbolName::find(item.symbol))
            action->setIcon(QIcon(Glyphs::pixmap(*name, 14, Color::ink(), devicePixelRatioF())));
        connect(action, &QAction::triggered, this, item.run);
    }
    menu->popup(globalPosition);
}

void MessageRow::activate() {
    if (isUser() && failed() && actions_.onRetrySend) actions_.onRetrySend();
}

// Approvals and agents are opened through the router; any other kind becomes an app link.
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
        // The action carries a single id, so it is passed on in both roles, with the kind beside
        // it.
        link.approvalId = action.id;
        link.agentId = action.id;
        // An empty std::function throws when called, so a missing onAsk is replaced by one that
        // does nothing.
        openAppLink(link, context_.router, [this](const QUrl& url) { openURL(url); },
                    actions_.onAsk ? actions_.onAsk : [](const QString&) {});
    }
}

void MessageRow::openApprovalInInbox(const std::optional<QString>& id) { showInInbox(context_.router, id); }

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
    // Keeps the order of first appearance: paragraph, bullet, paragraph is logged as
    // "paragraph,bullet".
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

// Watches the user's bubble without swallowing its events, which still go on to the bubble. The
// reaction badge is placed again when the bubble moves or changes size, and a left release on a
// failed message sends it again.
bool MessageRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == userText_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) placeReaction();
    if (watched == userText_ && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && failed() && actions_.onRetrySend)
        actions_.onRetrySend();
    return QWidget::eventFilter(watched, event);
}

void MessageRow::contextMenuEvent(QContextMenuEvent* event) { popupMenu(event->globalPos()); }

void MessageRow::keyPressEvent(QKeyEvent* event) {
    // Also what the row's controls leave unhandled: the row's menu is theirs too.
    if (ChatKeys::opensMenu(event)) {
        popupMenu(mapToGlobal(QPoint(0, height() / 2)));
        event->accept();
        return;
    }
    // Keys that a control inside the row ignores arrive here too. The focus test keeps such a
    // Return from sending a failed message again.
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
    // The ring stands 6 beyond the content at the sides and 4 above and below, cut at the row's
    // edge. With margins of 10, a row of 400 by 100 gets a ring of 392 by 88 at (4, 6); without
    // margins it is cut back to the whole row.
    const QRectF ring = QRectF(rect().marginsRemoved(inset)).adjusted(-6, -4, 6, 4).intersected(QRectF(rect()));
    FocusRing::paint(painter, ring, 12, palette());
}

ReplyActionGlyph* MessageRow::glyphNear(const QPoint& point) const {
    if (!stripShown()) return nullptr;
    ReplyActionGlyph* nearest = nullptr;
    qreal best = 0;
    for (ReplyActionGlyph* glyph : stripGlyphs()) {
        const QRect frame(glyph->mapTo(this, QPoint(0, 0)), glyph->size());
        if (!frame.adjusted(-ReplyActionGlyph::reach, -ReplyActionGlyph::reach, ReplyActionGlyph::reach, ReplyActionGlyph::reach).contains(point)) continue;
        // Where two glyphs reach, the nearer centre wins. For frames 20 wide that start at 0 and
        // 28, a press at 22 on their middle line is within reach of both; the centres, 9 and 37,
        // are 13 and 15 away, so the first is taken. On a tie the earlier glyph stays.
        const qreal distance = QLineF(QPointF(frame.center()), QPointF(point)).length();
        if (!nearest || distance < best) {
            nearest = glyph;
            best = distance;
        }
    }
    return nearest;
}

void MessageRow::mousePressEvent(QMouseEvent* event) {
    // A press that misses a glyph of the strip by a little is still the glyph's: it is handed on, and
    // the glyph takes the press, the move and the release as on its frame.
    pressedGlyph_ = event->button() == Qt::LeftButton ? glyphNear(event->position().toPoint()) : nullptr;
    if (pressedGlyph_) {
        // Returning without the base handler leaves the event accepted, whereas QWidget's own
        // would ignore it and let it pass to the parent.
        handToGlyph(event);
        return;
    }
    QWidget::mousePressEvent(event);
}

void MessageRow::mouseMoveEvent(QMouseEvent* event) {
    if (pressedGlyph_) {
        handToGlyph(event);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

// The caller must have tested `pressedGlyph_`. It is a guarded pointer, so when the glyph is
// destroyed between press and release, the later events take the row's normal path.
void MessageRow::handToGlyph(QMouseEvent* event) {
    // The position is mapped into the glyph's coordinates while scene and global positions stay
    // true. sendEvent delivers before it returns, so an event on the stack is enough.
    QMouseEvent handed(event->type(), pressedGlyph_->mapFrom(this, event->position()), event->scenePosition(), event->globalPosition(),
                       event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
    QCoreApplication::sendEvent(pressedGlyph_, &handed);
}

void MessageRow::mouseReleaseEvent(QMouseEvent* event) {
    // The left release alone ends the hand-over; releasing another button meanwhile leaves the
    // glyph pressed. The return also keeps this release from counting as a tap on the reply.
    if (pressedGlyph_ && event->button() == Qt::LeftButton) {
        handToGlyph(event);
        pressedGlyph_ = nullptr;
        return;
    }
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    if (isUser()) return;
    // A tap on an earlier reply shows its strip; the latest reply ignores taps.
    if (!inputs_.isLatest) {
        // Starts false, so the first tap asks for the strip and the second takes it away, even
        // with the pointer still over the row.
        showActions_ = !showActions_;
        setHovering(showActions_);
    }
}

#include "moc_MessageRow.cpp"
