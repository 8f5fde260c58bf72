#include "Quorlith/Design/NumbersStrip.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int dividerAir = 16;
constexpr int dividerHeight = 36;

// A vertical hairline 36 high with 16 of air on each side.
class VerticalRule final : public QWidget {
public:
    VerticalRule() {
        setObjectName(QStringLiteral("numbersDivider"));
        setFixedSize(2 * dividerAir + 1, dividerHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(dividerAir, 0, 1, height()), Color::separator());
    }
};

}

NumbersStrip::NumbersStrip(const QList<Item>& items, const std::optional<QString>& footnote, QWidget* parent)
    : QWidget(parent), items_(items), sideBySide_(new QWidget(this)), stacked_(new QWidget(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);

    auto* row = new QHBoxLayout(sideBySide_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QVBoxLayout(stacked_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    build();
    outer->addWidget(sideBySide_);
    outer->addWidget(stacked_);
    stacked_->hide();

    footnote_ = new QLText(QString(), QLFont::caption2(), QLText::Tone::tertiary, 0);
    footnote_->setObjectName(QStringLiteral("numbersFootnote"));
    outer->addWidget(footnote_);
    setFootnote(footnote);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void NumbersStrip::build() {
    auto* row = static_cast<QHBoxLayout*>(sideBySide_->layout());
    auto* column = static_cast<QVBoxLayout*>(stacked_->layout());
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (i > 0) {
            auto* rule = new VerticalRule;
            sideDividers_.append(rule);
            row->addWidget(rule, 0, Qt::AlignTop);
            auto* line = new QLRowDivider(0);
            line->setObjectName(QStringLiteral("numbersDivider"));
            stackedDividers_.append(line);
            column->addWidget(line);
        }
        QWidget* side = makeCell(i, false);
        sideCells_.append(side);
        row->addWidget(side, 1, Qt::AlignTop);
        QWidget* stacked = makeCell(i, true);
        stackedCells_.append(stacked);
        column->addWidget(stacked);
    }
}

void NumbersStrip::setFootnote(const std::optional<QString>& footnote) {
    const bool shows = footnote && !footnote->isEmpty();
    footnote_->setText(shows ? *footnote : QString());
    footnote_->setVisible(shows);
}

void NumbersStrip::setItems(const QList<Item>& items, const std::optional<QString>& footnote) {
    // The same figures (their labels, whether each is read and acts): each cell takes its value in
    // place, so the keyboard and the pointer stay on it.
    bool sameShape = items.size() == items_.size();
    for (qsizetype i = 0; sameShape && i < items.size(); ++i)
        sameShape = items[i].label == items_[i].label && items[i].value.has_value() == items_[i].value.has_value() &&
                    bool(items[i].action) == bool(items_[i].action);
    items_ = items;
    setFootnote(footnote);
    if (sameShape) {
        for (qsizetype i = 0; i < items_.size(); ++i)
            for (QWidget* cell : {sideCells_.at(i), stackedCells_.at(i)}) showCell(cell, items_.at(i));
        updateGeometry();
        return;
    }
    // Other figures: new cells, the one that had the keyboard handing it to the cell in its place.
    const QList<QWidget*> was = cells();
    qsizetype focused = -1;
    for (qsizetype i = 0; i < was.size(); ++i)
        if (QWidget* focus = QApplication::focusWidget(); focus && (was.at(i) == focus || was.at(i)->isAncestorOf(focus))) focused = i;
    const QList<QWidget*> gone = sideCells_ + stackedCells_ + sideDividers_ + stackedDividers_;
    sideCells_.clear();
    stackedCells_.clear();
    sideDividers_.clear();
    stackedDividers_.clear();
    build();
    // Shown now (not when control returns), so the keyboard can go to one of them.
    for (QWidget* widget : sideCells_ + stackedCells_ + sideDividers_ + stackedDividers_) widget->show();
    arrange(width());
    const QList<QWidget*> now = cells();
    QWidget* heir = focused >= 0 && !now.isEmpty() ? now.value(std::min(focused, now.size() - 1)) : nullptr;
    for (QWidget* widget : gone) retireWidget(widget, heir);
    updateGeometry();
}

// A cell shows its item's figure (or "Not read") over its label, and reads as one.
void NumbersStrip::showCell(QWidget* cell, const Item& item) {
    QString spoken;
    if (item.value) {
        auto* figure = cell->findChild<QLText*>(QStringLiteral("numbersValue"));
        figure->setText(*item.value);
        figure->setColor(item.tint);
        spoken = *item.value;
    } else {
        spoken = cell->findChild<QLText*>(QStringLiteral("numbersNotRead"))->text();
    }
    cell->findChild<QLText*>(QStringLiteral("numbersLabel"))->setText(item.label);
    cell->setAccessibleName(spoken + QStringLiteral(", ") + item.label);
}

QWidget* NumbersStrip::makeCell(qsizetype index, bool stacked) {
    const Item& item = items_.at(index);
    auto* cell = new QWidget;
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, stacked ? 10 : 0, 0, stacked ? 10 : 0);
    layout->setSpacing(2);
    if (item.value) {
        auto* figure = new QLText(QString(), QLFont::title2(QFont::DemiBold), QLText::Tone::primary, 1);
        figure->setObjectName(QStringLiteral("numbersValue"));
        // A figure too wide for its cell shrinks to 70 % before it is cut.
        figure->setMinimumScaleFactor(0.7);
        figure->setMinimumHeight(QFontMetrics(figure->textFont()).lineSpacing());
        layout->addWidget(figure);
    } else {
        auto* unread = new QLText(QStringLiteral("Not read"), QLFont::headline(), QLText::Tone::secondary, 1);
        unread->setObjectName(QStringLiteral("numbersNotRead"));
        layout->addWidget(unread);
    }
    auto* label = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 1);
    label->setObjectName(QStringLiteral("numbersLabel"));
    layout->addWidget(label);
    cell->setObjectName(QStringLiteral("numbersCell"));
    showCell(cell, item);
    if (!item.action) return cell;

    auto* button = new QLRowButton(cell);
    button->setObjectName(QStringLiteral("numbersCell"));
    button->setAccessibleName(cell->accessibleName());
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The item's action as it is now (a later setItems may bring another).
    connect(button, &QAbstractButton::clicked, this, [this, index] {
        if (index < items_.size() && items_.at(index).action) items_.at(index).action();
    });
    return button;
}

int NumbersStrip::sideBySideWidth() const {
    int width = 0;
    for (QWidget* cell : sideCells_) width += cell->sizeHint().width();
    width += int(sideDividers_.size()) * (2 * dividerAir + 1);
    return width;
}

QList<QWidget*> NumbersStrip::cells() const { return arrangement_ == Arrangement::sideBySide ? sideCells_ : stackedCells_; }

QList<QWidget*> NumbersStrip::dividers() const {
    return arrangement_ == Arrangement::sideBySide ? sideDividers_ : stackedDividers_;
}

QSize NumbersStrip::sizeHint() const {
    QSize hint(sideBySideWidth(), sideBySide_->sizeHint().height());
    if (!footnote_->isHidden()) hint.rheight() += 8 + footnote_->heightForWidth(hint.width());
    return hint;
}

QSize NumbersStrip::minimumSizeHint() const {
    int width = 0;
    for (QWidget* cell : stackedCells_) width = qMax(width, cell->minimumSizeHint().width());
    return {width, stacked_->minimumSizeHint().height()};
}

int NumbersStrip::heightForWidth(int width) const {
    const bool fits = sideBySideWidth() <= width;
    int height = fits ? sideBySide_->sizeHint().height() : stacked_->sizeHint().height();
    if (!footnote_->isHidden()) height += 8 + footnote_->heightForWidth(width);
    return height;
}

void NumbersStrip::arrange(int width) {
    const Arrangement wanted = sideBySideWidth() <= width ? Arrangement::sideBySide : Arrangement::stacked;
    if (wanted == arrangement_ && !(sideBySide_->isHidden() && stacked_->isHidden())) return;
    arrangement_ = wanted;
    sideBySide_->setVisible(wanted == Arrangement::sideBySide);
    stacked_->setVisible(wanted == Arrangement::stacked);
    updateGeometry();
}

void NumbersStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(width());
}

#include "moc_NumbersStrip.cpp"
