/*
 * Builds a single line from a tinted symbol and a sentence, and underlines the sentence while the
 * pointer is over the widget. The sentence and the undone flag are fixed at construction;
 * afterwards a change of appearance tints the symbol again, and the pointer entering or leaving
 * changes the font.
 */
#include "Quorlith/Views/ApprovalAuditLine.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QLabel>

ApprovalAuditLine::ApprovalAuditLine(QString line, bool undone, QWidget* parent)
    : QWidget(parent), line_(std::move(line)), undone_(undone) {
    setObjectName(QStringLiteral("approval.audit"));
    setMinimumHeight(32);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("approval.audit.symbol"));
    // The same flag picks the symbol's name here and in the tint below, so the two pairs have to
    // stay in step.
    symbol->setProperty("symbol", undone_ ? QStringLiteral("arrow.uturn.backward.circle") : QStringLiteral("checkmark.circle.fill"));
    // In the secondary colour of the appearance shown, also after a change of it.
    const auto tint = [symbol, name = undone_ ? SymbolName("arrow.uturn.backward.circle") : SymbolName("checkmark.circle.fill")] {
        symbol->setPixmap(Glyphs::pixmap(name, 14, Color::secondary(), symbol->devicePixelRatioF()));
    };
    tint();
    new AppearanceWatch(symbol, tint);
    row->addWidget(symbol);
    text_ = new QLText(line_, QLFont::monospacedDigits(QLFont::subheadline()), QLText::Tone::primary, 0, this);
    row->addWidget(text_, 1, Qt::AlignVCenter);
    setAccessibleName(line_);
}

// Works on a copy of the current font and changes its underline alone, so the size and the
// fixed-width digits stay as they were.
void ApprovalAuditLine::enterEvent(QEnterEvent* event) {
    QFont font = text_->textFont();
    font.setUnderline(true);
    text_->setTextFont(font);
    QWidget::enterEvent(event);
}

void ApprovalAuditLine::leaveEvent(QEvent* event) {
    QFont font = text_->textFont();
    font.setUnderline(false);
    text_->setTextFont(font);
    QWidget::leaveEvent(event);
}

#include "moc_ApprovalAuditLine.cpp"
