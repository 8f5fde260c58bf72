/*
 * Draws one step's mark in a fixed square. The constructor's live flag decides once whether there
 * is an orb, a child widget that shows the step's activity by itself; otherwise paintEvent draws a
 * server logo or a kind symbol. setStep chooses again between logo and symbol, but never adds or
 * removes the orb. Kind, server name and symbol come from StepNarration, so the icon follows the
 * same rules as the step's words.
 */
#include "Quorlith/Work/StepIcon.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Work/StepNarration.h"
#include "Quorlith/Work/ThinkingOrbs.h"

#include <QPainter>

StepIcon::StepIcon(UiKit& kit, const HomeJobLive::Step& step, bool live, QWidget* parent)
    : QWidget(parent), step_(step), shows_(Shows::symbol) {
    setFixedSize(side, side);
    // Clicks and hovering go through to the widget beneath, so the icon never takes a press meant
    // for its row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (live) {
        shows_ = Shows::orb;
        orbs_ = new ThinkingOrbs(
            kit, OrbStates::forActivity(StepNarration::stepKind(step), step.tool, std::nullopt, false), 18, this);
        // Centres the orb: (24 - 18) / 2 leaves 3 pixels on every side.
        orbs_->setGeometry((side - 18) / 2, (side - 18) / 2, 18, 18);
    } else if (const std::optional<QString> server = StepNarration::mcpServerName(step)) {
        shows_ = Shows::logo;
        server_ = *server;
    }
}

void StepIcon::setStep(const HomeJobLive::Step& step) {
    if (shows_ == Shows::orb) {
        // The running step's orb follows what the step now says it does (its tool may come later).
        step_ = step;
        orbs_->setState(OrbStates::forActivity(StepNarration::stepKind(step_), step_.tool, std::nullopt, false));
        return;
    }
    step_ = step;
    const std::optional<QString> server = StepNarration::mcpServerName(step_);
    shows_ = server ? Shows::logo : Shows::symbol;
    // Emptied when the new step names no server, so no name stays behind from the step before.
    server_ = server.value_or(QString());
    update();
}

void StepIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Color::paper());
    if (shows_ == Shows::logo) {
        LogoView::paint(painter, QRectF(2, 2, 20, 20), server_, StepNarration::stepSymbol(step_));
    } else if (shows_ == Shows::symbol) {
        // The subheadline's size, in the secondary colour.
        const qreal glyph = QLFont::subheadline().pixelSize();
        Glyphs::paint(painter, QRectF((side - glyph) / 2, (side - glyph) / 2, glyph, glyph), StepNarration::stepSymbol(step_),
                      Color::secondary());
    }
}

#include "moc_StepIcon.cpp"
