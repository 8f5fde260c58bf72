/*
 * Supplies the wording of the app's tips and the inline card that offers them one at a time. The
 * card keeps its own copy of an ordered group and asks QLTips::current which member is next, then
 * keeps only that member's index. Coming on screen writes the tip's shown record through
 * QLTips::markShown, and closing writes it too before the next member is picked. The records live
 * in Preferences, so cards holding the same tip share them.
 */
#include "Quorlith/Views/QLTip.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Views/QLTips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

// The id ends up in the preference key of the shown record, here "quorlith.tips.shown.voice".
// Changing an id makes a tip already seen count as new, while title and message can change freely.
QLTip QLTip::voice() {
    return {QStringLiteral("voice"), QStringLiteral("Talk instead of typing"), QStringLiteral("Click the mic and say what you need.")};
}

QLTip QLTip::model() {
    return {QStringLiteral("model"), QStringLiteral("Pick the model"),
            QStringLiteral("Choose which AI runs this bot. Any provider you connect works here.")};
}

QLTip QLTip::approval() {
    return {QStringLiteral("approval"), QStringLiteral("You have the final say"),
            QStringLiteral("Approve to let the work go ahead, or deny to stop it.")};
}

QLTip QLTip::computer() {
    return {QStringLiteral("computer"), QStringLiteral("Watch it work"),
            QStringLiteral("Take control any time, then hand back to the bot when you are done.")};
}

QLTip QLTip::enrich() {
    return {QStringLiteral("enrich"), QStringLiteral("Enrich a lead"), QStringLiteral("Fill in public details about a lead with one click.")};
}

QLTip QLTip::needsYou() {
    return {QStringLiteral("needsYou"), QStringLiteral("Needs you"), QStringLiteral("These wait on your answer. Click one to decide.")};
}

QLTip QLTip::runningNow() {
    return {QStringLiteral("runningNow"), QStringLiteral("Running now"),
            QStringLiteral("What your bots are doing right now. Click a row to see the steps.")};
}

QLTip QLTip::library() {
    return {QStringLiteral("library"), QStringLiteral("Your bot Library"), QStringLiteral("Reports, plans, dashboards and notes, in one place.")};
}

QLTip QLTip::connectTools() {
    return {QStringLiteral("connect"), QStringLiteral("Connect your tools"),
            QStringLiteral("Link apps and computers so your bots can work where you do.")};
}

QLTipRow::QLTipRow(Preferences& preferences, QList<QLTip> group, QWidget* parent)
    : QWidget(parent), preferences_(preferences), group_(std::move(group)) {
    setObjectName(QStringLiteral("tip"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(14, 12, 8, 12);
    line->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(Glyphs::pixmap("lightbulb", 18, Color::secondary(), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    title_ = new QLText(QString(), QLFont::headline(), QLText::Tone::primary, 0, this);
    message_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 0, this);
    words->addWidget(title_);
    words->addWidget(message_);
    line->addLayout(words, 1);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("tip.close"));
    close_->setAutoRaise(true);
    close_->setAccessibleName(QStringLiteral("Close tip"));
    close_->setToolTip(QStringLiteral("Close tip"));
    close_->setIcon(QIcon(Glyphs::pixmap("xmark", 12, Color::tertiary(), devicePixelRatioF())));
    connect(close_, &QToolButton::clicked, this, &QLTipRow::closeCurrent);
    // The tips' switch hides or brings back the row at once, wherever it is turned.
    connect(&preferences_, &Preferences::changed, this, [this](const QString& key) {
        // Other keys must be ignored: picking again when a shown record changes would replace a
        // tip just as it comes on screen.
        if (key != QLTips::showKey) return;
        showCurrent();
        // showCurrent() can hide the row but doesn't show it. A tip already recorded is passed
        // over here, so switching off and on during the first of two tips brings up the second.
        if (current()) show();
    });
    line->addWidget(close_, 0, Qt::AlignTop);
    // Comes last because it fills the labels built above. With nothing to offer it hides the row
    // explicitly, and Qt then keeps it hidden when the parent is shown.
    showCurrent();
}

// The pointer leads into group_, so it must not outlive the row.
const QLTip* QLTipRow::current() const { return shown_ >= 0 ? &group_.at(shown_) : nullptr; }

void QLTipRow::closeCurrent() {
    // The record has to be written before the next pick, or showCurrent() would choose the same
    // tip again.
    if (const QLTip* tip = current()) QLTips::markShown(preferences_, tip->id);
    showCurrent();
    // The next member is on screen at once when the card stays up.
    if (current() && isVisible()) QLTips::markShown(preferences_, current()->id);
}

void QLTipRow::showCurrent() {
    const QLTip* tip = QLTips::current(preferences_, group_);
    // QLTips::current returns an address inside the very list it was given, so the subtraction
    // yields an index: 1 for the second member. Passing a temporary copy of the group would break
    // this.
    shown_ = tip ? tip - group_.constData() : -1;
    if (shown_ < 0) {
        hide();
        return;
    }
    title_->setText(group_.at(shown_).title);
    message_->setText(group_.at(shown_).message);
    setAccessibleName(group_.at(shown_).title);
    setAccessibleDescription(group_.at(shown_).message);
}

void QLTipRow::showEvent(QShowEvent* event) {
    // The tip isn't picked again here, so a card hidden with its page and shown again keeps its
    // tip. Repeated show events are harmless, since markShown skips a record already set.
    QWidget::showEvent(event);
    // On screen: the tip has had its one showing.
    if (const QLTip* tip = current()) QLTips::markShown(preferences_, tip->id);
}

void QLTipRow::paintEvent(QPaintEvent*) {
    // The tip's card: a flat fill (no glass here) with round corners.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::withOpacity(Color::ink(), 0.05));
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
}
