/*
 * Lays out one horizontal line of icon, title over an optional second line, and checkmark, then
 * edits those same widgets in place as the data behind the row changes. The two texts and the
 * checkmark are made once in the constructor and only shown, hidden or rewritten afterwards, while
 * the icon's holder is made by the first setIcon and refilled by later calls. The two static
 * helpers at the end work on other widgets: each applies a colour at once and again on a change of
 * appearance.
 */
#include "Quorlith/Models/ModelPickRow.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPalette>
#include <QVBoxLayout>

ModelPickRow::ModelPickRow(QWidget* icon, int iconSlot, const QString& title, const std::optional<QString>& second,
                           bool muted, int minimumHeight, QWidget* parent)
    : QWidget(parent),
      row_(new QHBoxLayout(this)),
      iconSlot_(iconSlot),
      title_(new QLText(title, QLFont::body(), muted ? QLText::Tone::secondary : QLText::Tone::primary, 1)),
      second_(new QLText(second.value_or(QString()), QLFont::footnote(), QLText::Tone::secondary, 1)),
      check_(new QLGlyph("checkmark", QLFont::body().pixelSize(), false)) {
    setMinimumHeight(minimumHeight);
    row_->setContentsMargins(0, 6, 0, 6);
    row_->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addStretch(1);  // the texts sit in the middle of the row
    title_->setObjectName(QStringLiteral("title"));
    titleLine_ = new QHBoxLayout;
    titleLine_->setContentsMargins(0, 0, 0, 0);
    titleLine_->setSpacing(row_->spacing());
    titleLine_->addWidget(title_);
    texts->addLayout(titleLine_);
    // Hidden while there is none: a hidden line takes no room and says nothing. (Only ever hidden
    // here: shown before the row takes it as its child, it would open as a window of its own.)
    second_->setObjectName(QStringLiteral("second"));
    if (!second) second_->hide();
    texts->addWidget(second_);
    texts->addStretch(1);
    row_->addLayout(texts, 1);
    row_->addSpacing(8);
    check_->setObjectName(QStringLiteral("checkmark"));
    // No fixed colour: the glyph paints in the ink of the appearance in force.
    check_->setVisible(false);
    row_->addWidget(check_, 0, Qt::AlignVCenter);
    if (icon) setIcon(icon);
}

void ModelPickRow::addTrailing(QWidget* widget, bool afterCheckmark) {
    // The checkmark's index is looked up on each call because the icon slot and earlier trailing
    // widgets shift it. Two widgets added before the checkmark therefore keep their call order
    // from left to right.
    if (afterCheckmark) row_->addWidget(widget, 0, Qt::AlignVCenter);
    else row_->insertWidget(row_->indexOf(check_), widget, 0, Qt::AlignVCenter);
}

void ModelPickRow::addAfterTitle(QWidget* widget) {
    titleLine_->addWidget(widget, 0, Qt::AlignVCenter);
    titleLine_->addStretch(1);
}

void ModelPickRow::setSpacing(int spacing) {
    row_->setSpacing(spacing);
    titleLine_->setSpacing(spacing);
}

void ModelPickRow::setChecked(bool checked, bool fade) {
    // The same state again leaves a running fade alone, so a refresh can call this freely.
    if (checked == checked_) return;
    checked_ = checked;
    // A row that is not on screen yet simply shows its state.
    fade = fade && isVisible();
    setAccessibleDescription(checked ? QStringLiteral("selected") : QString());
    // A fade still running would go on writing the opacity and could hide a mark that has just
    // been checked again.
    if (checkFade_) checkFade_->stop();
    if (!fade) {
        check_->setGraphicsEffect(nullptr);
        check_->setVisible(checked);
        return;
    }
    // A fade turned round halfway keeps its effect and starts from the present opacity, say 0.4,
    // without a jump. A new effect starts at the opposite end: 0 when checking, 1 when unchecking.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(check_->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(check_);
        effect->setOpacity(checked ? 0.0 : 1.0);
        check_->setGraphicsEffect(effect);
    }
    check_->setVisible(true);
    checkFade_ = QLMotion::run(check_, effect->opacity(), checked ? 1.0 : 0.0, QLMotion::animation(QLMotion::Kind::tap),
                               [this, effect, checked](const QVariant& value) {
                                   // A value past the end, such as 1.03, paints as 1. The mark
                                   // keeps its room until the fade out reaches 0 and is hidden
                                   // only then.
                                   effect->setOpacity(std::clamp(value.toDouble(), 0.0, 1.0));
                                   if (!checked && value.toDouble() <= 0.0) check_->setVisible(false);
                               });
}

void ModelPickRow::setTitle(const QString& title, bool muted) {
    title_->setText(title);
    title_->setTone(muted ? QLText::Tone::secondary : QLText::Tone::primary);
}

void ModelPickRow::setSecond(const std::optional<QString>& second) {
    // Only nullopt hides the line: an empty string that is present still shows, and takes its
    // room.
    second_->setText(second.value_or(QString()));
    second_->setVisible(second.has_value());
}

void ModelPickRow::swapSecond(const QString& second) {
    // isVisibleTo asks whether the line would show with the row, so this also works before the row
    // is on screen.
    if (second_->text() == second && second_->isVisibleTo(this)) return;
    if (second_->text().isEmpty() || !second_->isVisibleTo(this)) return setSecond(second);
    QLTransition::swap(second_, [this, second] { second_->setText(second); }, QLMotion::spring(0.5, 1.0), nullptr);
}

void ModelPickRow::setIcon(QWidget* icon, const QString& key) {
    iconKey_ = key;
    if (!slot_) {
        slot_ = new QWidget(this);
        if (iconSlot_ > 0) slot_->setFixedWidth(iconSlot_);
        auto* slotLayout = new QHBoxLayout(slot_);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        row_->insertWidget(0, slot_, 0, Qt::AlignVCenter);
    }
    // A picture only: nothing in it holds the keyboard.
    delete icon_;
    icon_ = icon;
    // Without an icon the slot stays, and a fixed slot width keeps the title where it was.
    if (!icon_) return;
    slot_->layout()->addWidget(icon_);
    slot_->layout()->setAlignment(icon_, Qt::AlignCenter);
    // In a row already on screen the new icon is shown at once instead of on a later turn of the
    // event loop.
    if (slot_->isVisible()) icon_->show();
}

void ModelPickRow::tint(QLGlyph* glyph, QColor (*colour)()) {
    glyph->setColor(colour());
    new AppearanceWatch(glyph, [glyph, colour] { glyph->setColor(colour()); });
}

void ModelPickRow::usePaper(QWidget* page) {
    const auto paint = [page] {
        // Set only when it differs: setting it sends another palette change.
        if (page->palette().color(QPalette::Window) == Color::paper() && page->palette().color(QPalette::Base) == Color::paper()) return;
        QPalette paper = page->palette();
        paper.setColor(QPalette::Window, Color::paper());
        paper.setColor(QPalette::Base, Color::paper());
        page->setPalette(paper);
    };
    page->setAutoFillBackground(true);
    paint();
    new AppearanceWatch(page, paint);
}

#include "moc_ModelPickRow.cpp"
