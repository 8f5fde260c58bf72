/*
 * Lays out a symbol and words, centred as one line, above a button that runs the caller's
 * callback. The constructor builds it all once; afterwards setWords() changes the label in place
 * and words() reads from that same label, so the row keeps no second copy of the text.
 */
#include "Quorlith/Views/ErrorRow.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ErrorRow::ErrorRow(const QString& words, std::function<void()> retry, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("approvals.error"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 24, 0, 24);
    stack->setSpacing(10);
    auto* label = new QHBoxLayout;
    label->addStretch(1);
    auto* icon = new QLabel(this);
    // The symbol at the words' size, beside their first line.
    const qreal side = QLFont::subheadline().pixelSize();
    icon->setPixmap(Glyphs::pixmap("wifi.exclamationmark", side, Color::secondary(), devicePixelRatioF()));
    icon->setObjectName(QStringLiteral("approvals.error.symbol"));
    const QFontMetricsF metrics(QLFont::subheadline());
    auto* iconColumn = new QVBoxLayout;
    // Centres the symbol on the first line of the words: with a line spacing of 20 and a side of
    // 15 the margin is 2.5, rounded to 3. qMax() keeps it from going negative when the symbol is
    // taller than the line. The stretch under the icon holds it at the top when the words wrap.
    iconColumn->setContentsMargins(0, qMax(0, qRound((metrics.lineSpacing() - side) / 2)), 0, 0);
    iconColumn->addWidget(icon);
    iconColumn->addStretch(1);
    label->addLayout(iconColumn);
    words_ = new QLText(words, QLFont::subheadline(), QLText::Tone::secondary, 0, this);
    words_->setAlignment(Qt::AlignHCenter);
    label->addWidget(words_);
    label->addStretch(1);
    stack->addLayout(label);
    auto* button = new QLButton(QStringLiteral("Try again"), QLButtonStyle{QLButtonKind::secondary, QLButtonSize::regular, false}, this);
    button->setObjectName(QStringLiteral("approvals.retry"));
    // The lambda owns the callback for as long as the connection lasts. An empty callback is
    // allowed, and a press then does nothing.
    connect(button, &QAbstractButton::clicked, this, [retry = std::move(retry)] {
        if (retry) retry();
    });
    stack->addWidget(button, 0, Qt::AlignHCenter);
}

void ErrorRow::setWords(const QString& words) { words_->setText(words); }

QString ErrorRow::words() const { return words_->text(); }

#include "moc_ErrorRow.cpp"
