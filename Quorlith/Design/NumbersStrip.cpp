#include "Quorlith/Design/NumbersStrip.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"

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
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) {
            auto* rule = new VerticalRule;
            sideDividers_.append(rule);
            row->addWidget(rule, 0, Qt::AlignTop);
            auto* line = new QLRowDivider(0);
            line->setObjectName(QStringLiteral("numbersDivider"));
            stackedDividers_.append(line);
            column->addWidget(line);
        }
        QWidget* side = makeCell(items[i], false);
        sideCells_.append(side);
        row->addWidget(side, 1, Qt::AlignTop);
        QWidget* stacked = makeCell(items[i], true);
        stackedCells_.append(stacked);
        column->addWidget(stacked);
    }
    outer->addWidget(sideBySide_);
    outer->addWidget(stacked_);
    stacked_->hide();

    if (footnote && !footnote->isEmpty()) {
        footnote_ = new QLText(*footnote, QLFont::caption2(), QLText::Tone::tertiary, 0);
        footnote_->setObjectName(QStringLiteral("numbersFootnote"));
        outer->addWidget(footnote_);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QWidget* NumbersStrip::makeCell(const Item& item, bool stacked) {
    auto* cell = new QWidget;
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, stacked ? 10 : 0, 0, stacked ? 10 : 0);
    layout->setSpacing(2);
    QString spoken;
    if (item.value) {
        auto* figure = new QLText(*item.value, QLFont::title2(QFont::DemiBold), QLText::Tone::primary, 1);
        figure->setObjectName(QStringLiteral("numbersValue"));
        figure->setColor(item.tint);
        // A figure too wide for its cell shrinks to 70 % before it is cut.
        figure->setMinimumScaleFactor(0.7);
        figure->setMinimumHeight(QFontMetrics(figure->textFont()).lineSpacing());
        layout->addWidget(figure);
        spoken = *item.value;
    } else {
        auto* unread = new QLText(QStringLiteral("Not read"), QLFont::headline(), QLText::Tone::secondary, 1);
        unread->setObjectName(QStringLiteral("numbersNotRead"));
        layout->addWidget(unread);
        spoken = unread->text();
    }
    auto* label = new QLText(item.label, QLFont::caption(), QLText::Tone::secondary, 1);
    label->setObjectName(QStringLiteral("numbersLabel"));
    layout->addWidget(label);
    // The figure and its label read as one.
    cell->setAccessibleName(spoken + QStringLiteral(", ") + item.label);
    cell->setObjectName(QStringLiteral("numbersCell"));
    if (!item.action) return cell;

    auto* button = new QLRowButton(cell);
    button->setObjectName(QStringLiteral("numbersCell"));
    button->setAccessibleName(cell->accessibleName());
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const auto action = item.action;
    connect(button, &QAbstractButton::clicked, button, [action] { action(); });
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
    if (footnote_) hint.rheight() += 8 + footnote_->heightForWidth(hint.width());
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
    if (footnote_) height += 8 + footnote_->heightForWidth(width);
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
