#include "Quorlith/Work/LiveCard.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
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

LiveCard::LiveCard(UiKit& kit, Look look, QWidget* content, QWidget* parent)
    : QWidget(parent), look_(std::move(look)), content_(content) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);

    // Face and name, then the title.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    BotViewInput face;
    face.look = look_.botLook;
    face.key = look_.botKey;
    face.size = 28;
    face.animated = !look_.startsSettled;
    auto* bot = new BotView(kit, face, this);
    bot->setFixedSize(28, 28);
    header->addWidget(bot);
    auto* name = new QLText(look_.botName, QLFont::subheadline(QFont::DemiBold), QLText::Tone::secondary, 1, this);
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->addWidget(name, 1);
    for (const QString& logo : look_.logos) header->addWidget(new LogoView(logo, 16, "puzzlepiece.extension", this));
    layout->addLayout(header);

    auto* title = new QLText(look_.title, QLFont::headline(), QLText::Tone::primary, 0, this);
    title->setObjectName(QStringLiteral("liveCard.title"));
    layout->addWidget(title);

    if (!look_.line.isEmpty()) {
        auto* line = new QHBoxLayout;
        auto* symbol = new QLabel(this);
        symbol->setPixmap(Glyphs::pixmap(look_.lineSymbol.value_or(liveCardStateSymbol(look_.state)), 14, Color::secondary(),
                                         devicePixelRatioF()));
        line->addWidget(symbol);
        line->addWidget(new QLText(look_.line, QLFont::footnote(), QLText::Tone::secondary, 2, this), 1);
        layout->addLayout(line);
    }
    if (content_) {
        content_->setParent(this);
        layout->addWidget(content_);
    }
    setAccessibleName(accessibleLabel());
}

QString LiveCard::accessibleLabel() const {
    return QStringList{look_.botName, liveCardStateWords(look_.state), look_.title}.join(QStringLiteral(", "));
}

void LiveCard::paintEvent(QPaintEvent*) {
    // A rounded card on the page: a light fill (frosted when glass) with a hairline edge.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 16, 16);
    painter.fillPath(path, Color::withOpacity(Color::ink(), look_.glass ? 0.04 : 0.06));
    painter.setPen(QPen(Color::separator(), 1));
    painter.drawPath(path);
}

#include "moc_LiveCard.cpp"
