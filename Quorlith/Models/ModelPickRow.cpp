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
      title_(new QLText(title, QLFont::body(), muted ? QLText::Tone::secondary : QLText::Tone::primary, 1)),
      check_(new QLGlyph("checkmark", 15, false)) {
    setMinimumHeight(minimumHeight);
    row_->setContentsMargins(0, 6, 0, 6);
    row_->setSpacing(12);
    if (icon) {
        auto* slot = new QWidget;
        if (iconSlot > 0) slot->setFixedWidth(iconSlot);
        auto* slotLayout = new QHBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        slotLayout->addWidget(icon, 0, Qt::AlignCenter);
        row_->addWidget(slot, 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addStretch(1);  // the texts sit in the middle of the row
    title_->setObjectName(QStringLiteral("title"));
    texts->addWidget(title_);
    if (second) {
        second_ = new QLText(*second, QLFont::footnote(), QLText::Tone::secondary, 1);
        second_->setObjectName(QStringLiteral("second"));
        texts->addWidget(second_);
    }
    texts->addStretch(1);
    row_->addLayout(texts, 1);
    row_->addSpacing(8);
    check_->setObjectName(QStringLiteral("checkmark"));
    check_->setColor(Color::ink());
    check_->setVisible(false);
    row_->addWidget(check_, 0, Qt::AlignVCenter);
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

#include "moc_ModelPickRow.cpp"
