#include "Quorlith/Models/ModelPickRow.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ModelPickRow::ModelPickRow(QWidget* icon, int iconSlot, const QString& title, const std::optional<QString>& second,
                           bool muted, int minimumHeight, QWidget* parent)
    : QWidget(parent),
      row_(new QHBoxLayout(this)),
      iconSlot_(iconSlot),
      title_(new QLText(title, QLFont::body(), muted ? QLText::Tone::secondary : QLText::Tone::primary, 1)),
      second_(new QLText(second.value_or(QString()), QLFont::footnote(), QLText::Tone::secondary, 1)),
      check_(new QLGlyph("checkmark", 15, false)) {
    setMinimumHeight(minimumHeight);
    row_->setContentsMargins(0, 6, 0, 6);
    row_->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addStretch(1);  // the texts sit in the middle of the row
    title_->setObjectName(QStringLiteral("title"));
    texts->addWidget(title_);
    // Hidden while there is none: a hidden line takes no room and says nothing. (Only ever hidden
    // here: shown before the row takes it as its child, it would open as a window of its own.)
    second_->setObjectName(QStringLiteral("second"));
    if (!second) second_->hide();
    texts->addWidget(second_);
    texts->addStretch(1);
    row_->addLayout(texts, 1);
    row_->addSpacing(8);
    check_->setObjectName(QStringLiteral("checkmark"));
    check_->setColor(Color::ink());
    check_->setVisible(false);
    row_->addWidget(check_, 0, Qt::AlignVCenter);
    if (icon) setIcon(icon);
}

void ModelPickRow::addTrailing(QWidget* widget, bool afterCheckmark) {
    if (afterCheckmark) row_->addWidget(widget, 0, Qt::AlignVCenter);
    else row_->insertWidget(row_->indexOf(check_), widget, 0, Qt::AlignVCenter);
}

void ModelPickRow::setChecked(bool checked) {
    check_->setVisible(checked);
    setAccessibleDescription(checked ? QStringLiteral("selected") : QString());
}

bool ModelPickRow::checked() const { return !check_->isHidden(); }

void ModelPickRow::setTitle(const QString& title, bool muted) {
    title_->setText(title);
    title_->setTone(muted ? QLText::Tone::secondary : QLText::Tone::primary);
}

void ModelPickRow::setSecond(const std::optional<QString>& second) {
    second_->setText(second.value_or(QString()));
    second_->setVisible(second.has_value());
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
    if (!icon_) return;
    slot_->layout()->addWidget(icon_);
    slot_->layout()->setAlignment(icon_, Qt::AlignCenter);
    if (slot_->isVisible()) icon_->show();
}

#include "moc_ModelPickRow.cpp"
