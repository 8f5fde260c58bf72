/*
 * Paints the small widgets of a chat row and runs the choices offered under a reply. In the
 * working line, the words own the shimmer and work out one light band for the whole line; the
 * seconds hold a reference to the words and draw their share of that band, so the words must
 * outlive them. The run functions are coroutines that take their arguments by value, check that
 * the approvals object still exists, await its decision and turn it into the result the row shows.
 * The remaining helpers measure, colour and style labels.
 */
#include "Quorlith/ChatScreen/MessageRowParts.h"

#include "Quorlith/ChatScreen/ChatKeys.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Shimmer.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/Approvals/ApprovalActions.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QtMath>

namespace MessageRowParts {

// The shimmer object doubles as the on/off state, so asking for the present state does nothing and
// does not restart the sweep. The seconds are connected only at the moment the shimmer is made, so
// setSeconds has to come before this call for them to move with it.
void HeaderWords::setShimmering(bool shimmering) {
    if (shimmering == (shimmer_ != nullptr)) return;
    if (!shimmering) {
        delete shimmer_;
        shimmer_ = nullptr;
        update();
        return;
    }
    shimmer_ = new Shimmer(*this, QLMotion::systemReduceMotion());
    // The seconds after the words shimmer on the same clock.
    if (seconds_) connect(shimmer_, &Shimmer::moved, seconds_, qOverload<>(&QWidget::update));
    // The shimmer starts as its words come on screen; words already shown are told so.
    if (isVisible()) {
        QShowEvent shown;
        QCoreApplication::sendEvent(this, &shown);
    }
    if (seconds_) seconds_->update();
}

// Gives the band in the coordinates of the widget that draws it. With the words at x 10, the
// seconds at x 100 and their text 20 wide, the line is 100 - 10 + 20 = 110 wide. Drawn in the
// seconds, the band is shifted by 10 - 100 = -90, so it carries on where the words leave off. This
// works because both are siblings and their x positions share an origin.
QLinearGradient HeaderWords::lineBand(const QWidget* widget) const {
    if (!shimmer_) return {};
    // The line runs from these words' left edge to the end of the seconds when they show.
    qreal width = QFontMetrics(font()).horizontalAdvance(text());
    // isHidden asks whether the seconds themselves were hidden, so they still count while a parent
    // is not yet on screen.
    if (seconds_ && !seconds_->isHidden())
        width = seconds_->x() - x() + QFontMetrics(seconds_->font()).horizontalAdvance(seconds_->text());
    QLinearGradient band = shimmer_->band(width);
    const QPointF shift(x() - widget->x(), 0);
    band.setStart(band.start() + shift);
    band.setFinalStop(band.finalStop() + shift);
    return band;
}

// Without a shimmer the label paints itself. With one, the text is drawn by hand: first in the
// plain colour, then again at the same place with the band as the pen, so the light falls on the
// letters and not on the background.
void HeaderWords::paintEvent(QPaintEvent* event) {
    if (!shimmer_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    const QRect area = contentsRect();
    const Qt::Alignment place = Qt::AlignLeft | Qt::AlignVCenter;
    painter.setOpacity(shimmer_->opacity());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, place, text());
    // Under reduced motion the changing opacity set above is the whole effect, so the band is left
    // out.
    if (shimmer_->reduceMotion()) return;
    painter.setPen(QPen(QBrush(lineBand(this)), 1));
    painter.drawText(area, place, text());
}

HeaderSeconds::HeaderSeconds(const QFont& font, const HeaderWords& words, QWidget* parent) : QWidget(parent), words_(words) {
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HeaderSeconds::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // The width hint comes from the text and the size policy is fixed, so the layout must be told
    // when the text changes or longer seconds would be cut off.
    updateGeometry();
    update();
}

// The old text is copied before setText replaces it, as the roll needs both ends. The widget takes
// the new text's size at once, not when the roll ends. Being given the text already shown leaves a
// running roll alone.
void HeaderSeconds::rollTo(const QString& text, const QLMotion::Animation& animation, const LowPower* power) {
    if (text == text_) return;
    const QString from = text_;
    setText(text);
    roll_.start(this, from, text, animation, power);
}

QSize HeaderSeconds::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_), metrics.height()};
}

void HeaderSeconds::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    const QRectF area(rect());
    const Qt::Alignment place = Qt::AlignLeft | Qt::AlignVCenter;
    const Shimmer* shimmer = words_.shimmer();
    if (shimmer) painter.setOpacity(shimmer->opacity());
    painter.setPen(Color::secondary());
    roll_.paint(painter, area, place, text_);
    if (!shimmer || shimmer->reduceMotion()) return;
    painter.setPen(QPen(QBrush(words_.lineBand(this)), 1));
    // The band pass goes through the roll again and not through a plain drawText, so the light
    // follows the digits where they stand in mid-roll.
    roll_.paint(painter, area, place, text_);
}

void AnswerBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint_);
    // Half the height caps the radius: a bubble 32 high gets 16 and is a full capsule, and from 40
    // upwards the radius stays at 20.
    const qreal radius = std::min(20.0, height() / 2.0);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

// Tab focus alone means that a click does not move the keyboard here, so paintEvent can draw the
// ring whenever the header has focus. WorkedButton also takes focus from clicks, and so asks
// FocusRing::shows as well.
ReplyHeader::ReplyHeader(QWidget* parent) : QAbstractButton(parent) { setFocusPolicy(Qt::TabFocus); }

void ReplyHeader::paintEvent(QPaintEvent*) {
    if (!hasFocus()) return;
    QPainter painter(this);
    FocusRing::paint(painter, QRectF(rect()), 8, palette());
}

void ReplyHeader::keyPressEvent(QKeyEvent* event) {
    // A key taken here is not passed on, so the base class does not press the button a second time
    // for it.
    if (ChatKeys::presses(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

WorkedButton::WorkedButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleDescription(QStringLiteral("Shows the steps"));
}

// The line's contents are laid out inside the button, so its size is theirs. Without a layout the
// size is invalid, which tells Qt there is no preference.
QSize WorkedButton::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(); }
QSize WorkedButton::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(); }

void WorkedButton::paintEvent(QPaintEvent*) {
    if (!hasFocus() || !FocusRing::shows(this)) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    FocusRing::paint(painter, QRectF(rect()), 6, palette());
}

void WorkedButton::keyPressEvent(QKeyEvent* event) {
    if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

WorkedLogos::WorkedLogos(QStringList ids, QWidget* parent) : QWidget(parent), ids_(std::move(ids)) {
    setObjectName(QStringLiteral("chat.worked.logos"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A disc is 16 + 2 = 18 across and each further logo adds 18 - 4 - 2 = 12, the same step
// paintEvent uses. Four logos take 18 + 3 * 12 = 54. The check for an empty list is needed because
// the formula would still give 18 - 12 = 6.
QSize WorkedLogos::sizeHint() const {
    if (ids_.isEmpty()) return {0, 0};
    const qreal disc = logoSide + 2 * ring;
    const qreal width = disc + (ids_.size() - 1) * (disc - overlap - 2 * ring);
    return {qCeil(width), qCeil(disc)};
}

void WorkedLogos::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal step = logoSide - overlap;
    // Left to right, each later logo over the one before, as a stack laid out in order draws them.
    for (qsizetype i = 0; i < ids_.size(); ++i) {
        // Starting at the ring's width leaves room for the disc's edge. The fourth logo begins at
        // 1 + 3 * 12 = 37 and its disc ends at 54, just inside the hinted width.
        const QRectF logo(ring + i * step, ring, logoSide, logoSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::paper());
        painter.drawEllipse(logo.adjusted(-ring, -ring, ring, ring));
        LogoView::paint(painter, logo, ids_.at(i), SymbolName("wrench.and.screwdriver"));
    }
}

// Each line of the text is measured by itself and the widest decides. With a widest line of 100
// and a limit of 560 the bubble may grow to 140; a line of 700 stops at 560 and has to wrap.
void fitBubble(QLabel* bubble, QHBoxLayout* line, int maxWidth) {
    // A style sheet's font is applied when the widget is polished, so measuring before that could
    // use the wrong font.
    bubble->ensurePolished();
    const int padding = 28 + 12;  // the bubble's own padding, and room for the label's rounding
    int widest = 0;
    for (const QString& part : bubble->text().split(QLatin1Char('\n')))
        widest = std::max(widest, bubble->fontMetrics().horizontalAdvance(part));
    bubble->setMaximumWidth(std::min(maxWidth, widest + padding));
    bubble->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The stretch takes effect only if the bubble is already in this layout, so it must be added
    // before the call.
    line->setStretchFactor(bubble, 100);
}

void putOnClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

// Writes a colour for a style sheet: red 10, green 20, blue 30 with 0.05 gives
// "rgba(10,20,30,0.05)". The colour's own alpha is not used.
QString rgba(QColor color, double opacity) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}

QLabel* captionLine(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps Qt from guessing at rich text, so angle brackets in the words show as
    // typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(QLFont::caption());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Color::secondary());
    label->setPalette(palette);
    return label;
}

void showInInbox(Router& router, const std::optional<QString>& id) {
    if (router.tab() != Router::TabID::inbox) router.setTab(Router::TabID::inbox);
    router.setOpenApproval(id);
}

// The guarded pointer is checked once, before the await, and not used afterwards, so approvals
// that go away in the meantime are not touched when the coroutine resumes. If they are already
// gone, the message comes back as the result's problem.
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
    // The link is opened before the result is returned, and whether or not the outcome also
    // reports a problem.
    if (outcome.openURL && openLink) openLink(*outcome.openURL);
    co_return ApprovalChoice::Result{outcome.problem, outcome.elsewhere};
}

// Missing approvals are not reported as a problem here, unlike in the runs above: they simply give
// no link. The inbox opens when there is no link, and also when there is one but nothing to open
// it with. The result is empty either way.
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

}  // namespace MessageRowParts
