/*
 * Turns one step of a job into a row and a page. StepRowFace::of works out the texts and flags
 * once, and StepRowPaint measures and draws a row from that face alone, so a painter without a
 * widget can use it too. StepRowButton keeps a face, repaints from it and runs a timer that
 * redraws the icon while the step is live. StepPage keeps at most one StepDetailView, which later
 * steps reuse until clear() deletes it. height() and paint() add up the same paddings and line
 * heights, so a change to one needs the same change in the other.
 */
#include "Quorlith/Work/StepRows.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/VoiceCore/Thinking/ThinkingOrb.h"
#include "Quorlith/Work/DiffText.h"
#include "Quorlith/Work/StepDetailView.h"
#include "Quorlith/Work/StepNarration.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

using Step = HomeJobLive::Step;

namespace {

constexpr int rowInset = 16;
constexpr int rowPad = 10;
constexpr int rowMinimum = 52;

}  // namespace

// The title is made first because the detail line is worked out from it.
StepRowFace StepRowFace::of(const Step& step, bool live, bool last, const QString& botName) {
    StepRowFace face;
    face.step = step;
    face.live = live;
    face.last = last;
    face.title = live ? StepNarration::liveLine(step) : StepNarration::doneLine(step, botName);
    face.detail = StepNarration::detailLine(step, face.title, botName);
    face.failed = step.status == QLatin1String("error");
    return face;
}

QString StepRowFace::accessibleText() const { return detail ? title + QStringLiteral(", ") + *detail : title; }

// Live is asked first: a live step whose status is "error" reads "Working", though paint() still
// draws its warning symbol.
QString StepRowFace::accessibleState() const {
    return live ? QStringLiteral("Working") : failed ? QStringLiteral("Failed") : QStringLiteral("Done");
}

// With a 20 high title and a 16 high detail line this gives 10 + 20 + 2 + 16 + 10 = 58; the title
// alone gives 40, which the minimum raises to 52.
int StepRowPaint::height(const StepRowFace& face) {
    int height = rowPad + QFontMetrics(QLFont::body()).height();
    if (face.detail) height += 2 + QFontMetrics(QLFont::footnote()).height();
    if (face.step.diff) height += 2 + QFontMetrics(DiffColors::font()).height();
    height += rowPad;
    return std::max(rowMinimum, height);
}

// Takes the whole row, not the narrower hover area, and repeats the icon offsets of paint(); if
// they part, the turning orb is only partly redrawn.
QRect StepRowPaint::iconRect(const QRect& row) { return {row.left() + rowInset, row.top() + rowPad, 24, 24}; }

void StepRowPaint::paint(QPainter& painter, const QRect& rect, const StepRowFace& face, const State& state, const QPalette& palette) {
    const Step& step = face.step;
    const bool dark = state.dark;
    // The hover background and focus ring reach 8 from each side, half the inset, so they stand
    // out 8 beyond the icon and chevron.
    const QRect row = rect.adjusted(rowInset / 2, 0, -rowInset / 2, 0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (state.hovered) {
        painter.fillPath(continuousRoundedRect(QRectF(row), 8), Color::withOpacity(Color::primary(), 0.05));
    }
    if (state.focused) FocusRing::paint(painter, QRectF(row).adjusted(1, 1, -1, -1), 8, palette);

    // The timeline column: the icon, and a line from under it to the next row.
    const int left = rect.left() + rowInset;
    const int top = rect.top() + rowPad;
    if (!face.last) {
        painter.setPen(QPen(Color::separator(dark), 1));
        // Starts 2 below the 24 high icon. QRect's bottom() is one less than top plus height, so
        // the 1 added here brings the line to the next row's top edge without a gap.
        painter.drawLine(QPointF(left + 12.5, top + 26), QPointF(left + 12.5, rect.bottom() + 1));
    }
    const QRectF icon(left, top, 24, 24);
    // Covers the hover tint under the icon's square.
    painter.fillRect(icon, adaptiveBackground(dark));
    // The live orb goes before a server's logo, and the logo before the plain symbol.
    if (face.live) {
        const OrbState orb = OrbStates::forActivity(StepNarration::stepKind(step), step.tool, std::nullopt, false);
        // The clock is read at each paint, so the orb moves only as often as the row is repainted;
        // the fixed still time gives the same picture every time.
        ThinkingOrb::paint(painter, QRectF(left + 3, top + 3, 18, 18), orb, dark, state.still ? ThinkingOrb::stillTime : ThinkingOrb::clock());
    } else if (const std::optional<QString> server = StepNarration::mcpServerName(step)) {
        LogoView::paint(painter, QRectF(left + 2, top + 2, 20, 20), *server, StepNarration::stepSymbol(step));
    } else {
        // The subheadline's size, centred in the frame.
        const qreal glyph = QLFont::subheadline().pixelSize();
        Glyphs::paint(painter, QRectF(left + (24 - glyph) / 2, top + (24 - glyph) / 2, glyph, glyph), StepNarration::stepSymbol(step),
                      adaptiveSecondaryLabel(dark));
    }

    // The chevron at the trailing edge, 4 below the top.
    const int right = rect.right() - rowInset;
    Glyphs::paint(painter, QRectF(right - 10, top + 4, 10, 10), SymbolName("chevron.right"), Color::tertiary());

    // The text column.
    const int textLeft = left + 24 + 12;
    // In a row 300 wide starting at 0, right is 299 - 16 = 283 and textLeft 52, which leaves 283 -
    // 10 - 12 - 52 = 209. A very narrow row would go negative, hence the floor of 0.
    const int textWidth = std::max(0, right - 10 - 12 - textLeft);
    int y = top;
    const QFontMetrics titleMetrics(QLFont::body());
    // The warning symbol at the caption's size, 6 after the title.
    const int warningSize = QLFont::caption().pixelSize();
    // Room for the symbol is taken off before the title is shortened, so a long title can't push
    // the warning under the chevron.
    const int warning = face.failed ? 6 + warningSize : 0;
    const QString title = titleMetrics.elidedText(face.title, Qt::ElideRight, std::max(0, textWidth - warning));
    painter.setFont(QLFont::body());
    painter.setPen(adaptiveLabel(dark));
    painter.drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (face.failed) {
        const int x = textLeft + titleMetrics.horizontalAdvance(title) + 6;
        Glyphs::paint(painter, QRectF(x, y + (titleMetrics.height() - warningSize) / 2.0, warningSize, warningSize), SymbolName("exclamationmark.triangle"),
                      adaptiveSecondaryLabel(dark));
    }
    y += titleMetrics.height();
    if (face.detail) {
        const QFontMetrics metrics(QLFont::footnote());
        y += 2;
        painter.setFont(QLFont::footnote());
        painter.setPen(adaptiveSecondaryLabel(dark));
        painter.drawText(QRect(textLeft, y, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(*face.detail, Qt::ElideRight, textWidth));
        y += metrics.height();
    }
    if (step.diff) {
        const QFont font = DiffColors::font();
        const QFontMetrics metrics(font);
        y += 2;
        painter.setFont(font);
        int x = textLeft;
        // Draws one piece in what is left of the line, then moves x past its full, unshortened
        // width plus 6. A piece that overflows therefore leaves no width for the next. Shortening
        // in the middle keeps a file name's ending readable.
        const auto part = [&](const QString& text, const QColor& color) {
            painter.setPen(color);
            painter.drawText(QRect(x, y, std::max(0, textLeft + textWidth - x), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(text, Qt::ElideMiddle, std::max(0, textLeft + textWidth - x)));
            x += metrics.horizontalAdvance(text) + 6;
        };
        // Tests whether a count is present, not its value: a count of 0 is drawn as "+0".
        if (step.diff->added) part(QStringLiteral("+") + QString::number(*step.diff->added), DiffColors::added(dark));
        if (step.diff->removed) part(QStringLiteral("-") + QString::number(*step.diff->removed), DiffColors::removed(dark));
        if (step.diff->path) part(DiffColors::fileName(*step.diff->path), adaptiveSecondaryLabel(dark));
    }
    // Gives the caller's painter back its own font, pen and hints.
    painter.restore();
}

StepRowButton::StepRowButton(UiKit& kit, const StepRowFace& face, QWidget* parent) : QAbstractButton(parent), kit_(kit) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the pointer enters or leaves, which paintEvent needs for
    // its hover state.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The live row's orb turns while it shows; only the icon is drawn again.
    orbTurn_ = new QVariantAnimation(this);
    // The values themselves are never read; each change is just a tick that repaints the icon,
    // looping until turnOrb() stops it.
    orbTurn_->setStartValue(0.0);
    orbTurn_->setEndValue(1.0);
    orbTurn_->setDuration(1000);
    orbTurn_->setLoopCount(-1);
    connect(orbTurn_, &QVariantAnimation::valueChanged, this, [this] { update(StepRowPaint::iconRect(rect())); });
    // Comes last because setFace() reaches orbTurn_ through turnOrb().
    setFace(face);
}

void StepRowButton::setFace(const StepRowFace& face) {
    // Compared before face_ is replaced; true for a shorter row as well, so the layout is asked
    // again only when the height differs.
    const bool taller = StepRowPaint::height(face) != StepRowPaint::height(face_);
    face_ = face;
    setAccessibleName(face_.accessibleText());
    setAccessibleDescription(face_.accessibleState());
    if (taller) updateGeometry();
    turnOrb();
    update();
}

// Brings the animation in line with the face, calm motion and visibility. It can be called
// repeatedly: a running turn is not restarted, and a hidden row costs no ticks.
void StepRowButton::turnOrb() {
    const bool turning = face_.live && !kit_.calm() && isVisible();
    if (turning && orbTurn_->state() != QAbstractAnimation::Running) orbTurn_->start();
    else if (!turning) orbTurn_->stop();
}

QSize StepRowButton::sizeHint() const { return {240, StepRowPaint::height(face_)}; }
// Width may shrink to 0, as the texts shorten themselves, but the height is never squeezed.
QSize StepRowButton::minimumSizeHint() const { return {0, StepRowPaint::height(face_)}; }

void StepRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    StepRowPaint::paint(painter, rect(), face_,
                        {.hovered = underMouse() || isDown(), .focused = FocusRing::shows(this), .dark = kit_.desktop().dark(),
                         .still = kit_.calm()},
                        palette());
}

void StepRowButton::keyPressEvent(QKeyEvent* event) {
    // Keys that the focus ring's helper doesn't take, such as Space, keep the button's usual
    // handling.
    if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

void StepRowButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    turnOrb();
}

void StepRowButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    turnOrb();
}

// The button belongs to `page` and the line's layout to `column`, so the caller deletes neither.
QLButton* addBackLine(QWidget* page, QVBoxLayout* column, const QString& objectName) {
    // Return on a step opens it: no button of the sheet takes Return for itself.
    auto* back = new QLButton(QStringLiteral("Back"), QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::compact, false}, page);
    back->setObjectName(objectName);
    back->setSymbol(SymbolName("chevron.left"));
    auto* line = new QHBoxLayout;
    line->setContentsMargins(8, 0, 8, 0);
    line->addWidget(back);
    line->addStretch(1);
    column->addLayout(line);
    return back;
}

StepPage::StepPage(UiKit& kit, const QString& backName, QString botName, QWidget* parent)
    : QWidget(parent), kit_(kit), botName_(std::move(botName)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    back_ = addBackLine(this, column, backName);
    // Only passes the click on: the page doesn't clear itself, so whoever listens decides what
    // going back does.
    connect(back_, &QAbstractButton::clicked, this, &StepPage::backClicked);
}

// A null step hides the view but keeps it, so a step that returns finds it as it was. Call clear()
// before opening a different step, or its values land in the old step's view.
void StepPage::showStep(const Step* step) {
    if (step && detail_) {
        // The open page takes the step's new values in place: its scroll and the keyboard stay.
        detail_->setStep(*step);
        // Undoes the hide() of an earlier null step.
        detail_->show();
    } else if (step) {
        detail_ = new StepDetailView(kit_, *step, botName_, this);
        layout()->addWidget(detail_);
    } else if (detail_) {
        detail_->hide();
    }
}

void StepPage::clear() {
    // Deleting the view also takes it out of the page and its layout. The pointer must then be
    // null, since showStep() tells by it whether to build a new view.
    delete detail_;
    detail_ = nullptr;
}

#include "moc_StepRows.cpp"
