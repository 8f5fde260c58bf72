/*
 * Shows one share as two lines of text and maps the service's state and access words to what the
 * person reads. The constructor lays out empty labels and setShare() fills them, so a new row and
 * a refreshed one take the same path. The static helpers also serve callers that need the same
 * words, for instance in accessible names.
 */
#include "Quorlith/Business/ShareRow.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Wire/ServerText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

ShareRow::ShareRow(const QLShare& share, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    title_ = new QLText(QString(), QLFont::body(QFont::Medium), QLText::Tone::primary, 0, this);
    column->addWidget(title_);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    grantee_ = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 1, this);
    line->addWidget(grantee_);
    access_ = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 1, this);
    line->addWidget(access_);
    state_ = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 1, this);
    state_->setObjectName(QStringLiteral("share.state"));
    line->addWidget(state_);
    line->addStretch(1);
    column->addLayout(line);
    setShare(share);
}

void ShareRow::setShare(const QLShare& share) {
    title_->setText(title(share));
    grantee_->setText(share.granteeEmail);
    access_->setText(accessWord(share.access));
    state_->setText(stateWord(share.state));
    // The raw state is kept because changeEvent() has no share at hand when it needs the colour
    // again.
    stateKey_ = share.state;
    state_->setColor(stateColor(share.state));
}

void ShareRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The green and orange of the appearance now in force.
    if (event->type() == QEvent::PaletteChange) state_->setColor(stateColor(stateKey_));
}

// An account named "Work" with a "label" called "Invoices" reads: Work label "Invoices".
QString ShareRow::title(const QLShare& share) {
    return share.connectorName + QLatin1Char(' ') + share.sliceKind + QStringLiteral(" \"") + share.sliceName + QLatin1Char('"');
}

// A state without its own words is still shown: "paused" would read "Paused".
QString ShareRow::stateWord(const QString& state) {
    if (state == QLatin1String("active")) return QStringLiteral("On");
    if (state == QLatin1String("pending")) return QStringLiteral("Waiting for your OK");
    if (state == QLatin1String("revoked")) return QStringLiteral("Stopped");
    return capitalizeWords(state);
}

// "revoked" and any unknown state share the quiet secondary colour.
QColor ShareRow::stateColor(const QString& state) {
    if (state == QLatin1String("active")) return Color::positive();
    if (state == QLatin1String("pending")) return Color::caution();
    return Color::secondary();
}

// Only the exact word "read" counts as read only; any other value, even an empty one, shows as
// "Can change".
QString ShareRow::accessWord(const QString& access) {
    return access == QLatin1String("read") ? QStringLiteral("Read only") : QStringLiteral("Can change");
}

#include "moc_ShareRow.cpp"
