/*
 * Builds a bot's card in the chat once and then updates it in place. The constructor decides which
 * parts exist; setLook later only refills those parts and keeps look_ in step with them. A state
 * supplies the spoken words for the accessible name, and a symbol for the line when the look names
 * none. Painting here covers just the surface, and the child widgets draw themselves on top.
 */
#include "Quorlith/Work/LiveCard.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/LiveSurface.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

QString liveCardStateWords(LiveCardState state) {
    switch (state) {
    case LiveCardState::pending: return QStringLiteral("needs your answer");
    case LiveCardState::working: return QStringLiteral("working");
    case LiveCardState::done: return QStringLiteral("done");
    case LiveCardState::failed: return QStringLiteral("did not finish");
    case LiveCardState::expired: return QStringLiteral("expired");
    }
    return {};
}

SymbolName liveCardStateSymbol(LiveCardState state) {
    switch (state) {
    case LiveCardState::pending: return "hand.raised";
    case LiveCardState::working: return "progress.indicator";
    case LiveCardState::done: return "checkmark.circle.fill";
    case LiveCardState::failed: return "exclamationmark.triangle";
    case LiveCardState::expired: return "clock";
    }
    return "hand.raised";
}

namespace {

BotViewInput faceOf(const LiveCard::Look& look) {
    BotViewInput face;
    face.look = look.botLook;
    face.key = look.botKey;
    face.size = 28;
    face.animated = !look.startsSettled;
    return face;
}

QPixmap lineSymbolPixmap(const LiveCard::Look& look, qreal ratio) {
    // A pending look that names no symbol gets "hand.raised", for example. The ratio is the
    // widget's own, so the pixmap stays sharp on dense screens.
    return Glyphs::pixmap(look.lineSymbol.value_or(liveCardStateSymbol(look.state)), 14, Color::secondary(), ratio);
}

}  // namespace

// The argument is moved into look_, so the body reads only look_. content may be null; otherwise
// the card becomes its parent and deletes it with itself.
LiveCard::LiveCard(UiKit& kit, Look look, QWidget* content, QWidget* parent)
    : QWidget(parent), desktop_(kit.desktop()), look_(std::move(look)), content_(content) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);

    // Face and name, then the title.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    bot_ = new BotView(kit, faceOf(look_), this);
    bot_->setFixedSize(28, 28);
    header->addWidget(bot_);
    name_ = new QLText(look_.botName, QLFont::subheadline(QFont::DemiBold), QLText::Tone::secondary, 1, this);
    name_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->addWidget(name_, 1);
    // No pointer to these views is kept, which is why setLook cannot change them.
    for (const QString& logo : look_.logos) header->addWidget(new LogoView(logo, 16, "puzzlepiece.extension", this));
    layout->addLayout(header);

    title_ = new QLText(look_.title, QLFont::headline(), QLText::Tone::primary, 0, this);
    title_->setObjectName(QStringLiteral("liveCard.title"));
    layout->addWidget(title_);

    // With an empty line both pointers stay null, and setLook tests for that.
    if (!look_.line.isEmpty()) {
        auto* line = new QHBoxLayout;
        lineSymbol_ = new QLabel(this);
        lineSymbol_->setPixmap(lineSymbolPixmap(look_, devicePixelRatioF()));
        line->addWidget(lineSymbol_);
        lineText_ = new QLText(look_.line, QLFont::footnote(), QLText::Tone::secondary, 2, this);
        line->addWidget(lineText_, 1);
        layout->addLayout(line);
    }
    if (content_) {
        content_->setParent(this);
        layout->addWidget(content_);
    }
    setAccessibleName(accessibleLabel());
}

void LiveCard::setLook(Look look) {
    // Has to compare before look_ is replaced. A change of startsSettled alone does not reach the
    // face.
    if (look.botLook != look_.botLook || look.botKey != look_.botKey) {
        bot_->setInput(faceOf(look));
    }
    name_->setText(look.botName);
    title_->setText(look.title);
    if (lineText_) {
        lineText_->setText(look.line);
        lineSymbol_->setPixmap(lineSymbolPixmap(look, devicePixelRatioF()));
    }
    // The views still show the first logos, so look() has to go on reporting those.
    look.logos = look_.logos;
    look_ = std::move(look);
    // Reads look_, so it comes after the move.
    setAccessibleName(accessibleLabel());
    update();
}

QString LiveCard::accessibleLabel() const {
    // For example "Menu bot, needs your answer, Pick a dish"; an empty title leaves the separator
    // at the end.
    return QStringList{look_.botName, liveCardStateWords(look_.state), look_.title}.join(QStringLiteral(", "));
}

void LiveCard::paintEvent(QPaintEvent*) {
    // The live card surface: opaque, whatever the desktop says of transparency.
    QPainter painter(this);
    LiveSurface::paint(painter, rect(), LiveSurface::lookFor(desktop_));
}

#include "moc_LiveCard.cpp"
