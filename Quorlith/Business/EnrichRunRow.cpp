/*
 * Provides the pressable row that starts a lookup and the link-coloured button used for values
 * that open something. The row passes its inner button's click on as pressed() and keeps no rule
 * of its own about when a run may start; show() sets its words, colour and spinner together. Both
 * types take their blue from linkBlue(), which reads the application palette at the time of the
 * call.
 */
#include "Quorlith/Business/EnrichRunRow.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPainter>
#include <QKeyEvent>

EnrichRunRow::EnrichRunRow(std::optional<SymbolName> symbol, QWidget* parent) : QWidget(parent) {
    // The whole width of its form row is pressable.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 12, 0, 12);
    line->setSpacing(8);
    if (symbol) {
        glyph_ = new QLGlyph(*symbol, 14, false, content);
        line->addWidget(glyph_, 0, Qt::AlignVCenter);
    }
    label_ = new QLText(QString(), QLFont::body(QFont::DemiBold), QLText::Tone::primary, 1, content);
    line->addWidget(label_);
    // The stretch takes the free width and so pushes the spinner to the trailing edge.
    line->addStretch(1);
    spinner_ = new QLSpinner(content);
    spinner_->hide();
    line->addWidget(spinner_);
    button_ = new QLRowButton(content, this);
    outer->addWidget(button_);
    connect(button_, &QAbstractButton::clicked, this, &EnrichRunRow::pressed);
}

QColor EnrichRunRow::linkBlue() {
    // The system blue, lighter in the dark appearance.
    const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    // The window colour decides: a lightness below 128, on a scale of 0 to 255, counts as dark.
    return dark ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x7A, 0xFF);
}

QString EnrichRunRow::label() const { return label_->text(); }

QColor EnrichRunRow::tone() const { return label_->color(); }

// This name hides QWidget::show() for callers holding an EnrichRunRow; setVisible() still works as
// usual.
void EnrichRunRow::show(const QString& label, bool active, bool running) {
    active_ = active;
    running_ = running;
    label_->setText(label);
    // Has to follow the change of `active_`, from which the colour is chosen.
    paintTone();
    spinner_->setVisible(running);
    button_->setAccessibleName(label);
}

void EnrichRunRow::paintTone() {
    // The symbol goes with its label: blue while a run can start, grey while it cannot.
    const QColor tone = active_ ? linkBlue() : Color::tertiary();
    label_->setColor(tone);
    // The symbol is optional, so a row made without one has no glyph to colour.
    if (glyph_) glyph_->setColor(tone);
}

void EnrichRunRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // An appearance switch: the blue and the grey of the other appearance.
    if (event->type() == QEvent::PaletteChange) paintTone();
}

EnrichLinkButton::EnrichLinkButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setAccessibleName(text);
    setFont(QLFont::body());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize EnrichLinkButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // The extra 4 matches the inset of 2 on each side in paintEvent(): text 100 wide asks for 104
    // and gets its 100 back. The cap of 420 leaves 416 for a long text, which is then elided.
    return {qMin(metrics.horizontalAdvance(text()) + 4, 420), metrics.height() + 4};
}

void EnrichLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(EnrichRunRow::linkBlue());
    const QRect box = rect().adjusted(2, 2, -2, -2);
    painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
    if (FocusRing::shows(this)) FocusRing::paint(painter, QRectF(rect()), 4, palette());
}

void EnrichLinkButton::keyPressEvent(QKeyEvent* event) {
    // Keys that FocusRing does not take go to the base class, which handles the usual button keys.
    if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

#include "moc_EnrichRunRow.cpp"
