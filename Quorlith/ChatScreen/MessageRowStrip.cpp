// A reply's strip of actions (copy, try again, share, read aloud), made once; it shows on a settled
// reply under the pointer or the keyboard.
#include "Quorlith/ChatScreen/MessageRow.h"

#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/MessageRowParts.h"
#include "Quorlith/ChatScreen/ReplyActionGlyph.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/Speaker.h"
#include "Quorlith/Work/LogoStack.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace MessageRowParts;

void MessageRow::makeStrip() {
    strip_ = new QWidget(content_);
    strip_->setObjectName(QStringLiteral("chat.reply.strip"));
    auto* line = new QHBoxLayout(strip_);
    line->setContentsMargins(2, 0, 0, 0);
    line->setSpacing(4);
    copyGlyph_ = new ReplyActionGlyph(QStringLiteral("doc.on.doc"), QStringLiteral("Copy"), [this] { copyReply(); }, strip_);
    line->addWidget(copyGlyph_);
    // The logos of what the reply used, 4 in from the copy glyph; the stack itself is made when a
    // reply names some, and again only when the names change.
    logos_ = new QWidget(strip_);
    logos_->setObjectName(QStringLiteral("chat.reply.logos"));
    auto* logoLine = new QHBoxLayout(logos_);
    logoLine->setContentsMargins(4, 0, 0, 0);
    logoLine->setSpacing(0);
    logos_->hide();
    line->addWidget(logos_);
    tryAgainGlyph_ = new ReplyActionGlyph(QStringLiteral("arrow.clockwise"), QStringLiteral("Try again"), [this] {
        if (actions_.onTryAgain) actions_.onTryAgain();
    }, strip_);
    tryAgainGlyph_->hide();
    line->addWidget(tryAgainGlyph_);
    // No share sheet here: sharing copies the plain text.
    line->addWidget(new ReplyActionGlyph(QStringLiteral("square.and.arrow.up"), QStringLiteral("Share"),
                                         [this] { putOnClipboard(plainReply()); }, strip_));
    readGlyph_ = new ReplyActionGlyph(QStringLiteral("speaker.wave.2"), QStringLiteral("Read aloud"), [this] { readAloud(); }, strip_);
    line->addWidget(readGlyph_);
    line->addStretch(1);
}

QList<ReplyActionGlyph*> MessageRow::stripGlyphs() const {
    QList<ReplyActionGlyph*> glyphs;
    if (!strip_) return glyphs;
    for (ReplyActionGlyph* glyph : strip_->findChildren<ReplyActionGlyph*>())
        if (!glyph->isHidden()) glyphs.append(glyph);
    return glyphs;
}

bool MessageRow::stripShown() const { return strip_ && !strip_->isHidden() && QLTransition::opacity(strip_) > 0; }

const LowPower* MessageRow::lowPower() const { return context_.kit ? &context_.kit->lowPower() : nullptr; }

void MessageRow::refreshStrip() {
    if (!strip_) return;
    const AskThreadMessage& message = inputs_.message;
    const bool hasLogos = message.logos && !message.logos->isEmpty();
    auto* stack = logos_->findChild<LogoStack*>();
    if (hasLogos && (!stack || stack->property("ids").toStringList() != *message.logos)) {
        delete stack;
        stack = new LogoStack(*message.logos, 16, logos_);
        stack->setProperty("ids", *message.logos);
        logos_->layout()->addWidget(stack);
    }
    logos_->setVisible(hasLogos);
    tryAgainGlyph_->setVisible(actions_.onTryAgain && inputs_.isLatest);
    const bool present = isReplySettled() && !shownText().isEmpty();
    const bool shown = present && (hovering_ || keyboardFocus_ != KeyboardFocus::none);
    // A reply that can show the strip keeps it in place (the row does not change height under the
    // pointer) and fades it in and out; faded out it takes no clicks, and still holds its stops of the
    // list's Tab order, so it shows when the keyboard goes in. A row that will never show it takes no
    // room for it.
    strip_->setVisible(present);
    ChatTimelineList::setShowsOnFocus(strip_, present);
    strip_->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    if (QLTransition::opacity(strip_) != (shown ? 1.0 : 0.0))
        QLTransition::fadeTo(strip_, shown ? 1.0 : 0.0, QLMotion::spring(0.15, 1.0), lowPower());
    copyGlyph_->setSymbol(copied_ > 0 ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    const bool reading = context_.speaker.speaking() == message.id;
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
    QWidget::update();
}

void MessageRow::copyReply() {
    putOnClipboard(plainReply());
    ++copied_;
    // Felt on every press that shows the checkmark; the reset below is silent.
    if (context_.kit) context_.kit->haptics().success();
    refreshStrip();
    // Every press starts its own reset; the first to ring clears the checkmark.
    context_.clock.after(copyResetMs, this, [this] {
        copied_ = 0;
        refreshStrip();
    });
}

void MessageRow::readAloud() { context_.speaker.toggle(inputs_.message.id, plainReply()); }
