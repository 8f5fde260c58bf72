#include "Quorlith/Design/NumbersStrip.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"

#include <QHash>
#include <QHBoxLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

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

// The figures' face: title 2, semibold, rounded where the desktop has it, digits of one width.
QFont figureFont() { return NumbersStrip::figureFace(QLFont::title2(QFont::DemiBold)); }

}

QFont NumbersStrip::figureFace(QFont base) {
    static const QStringList rounded{QStringLiteral("SF Pro Rounded"), QStringLiteral("Nunito"), QStringLiteral("M PLUS Rounded 1c"),
                                     QStringLiteral("Varela Round"), QStringLiteral("Quicksand"), QStringLiteral("Comfortaa")};
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : rounded) {
        if (!installed.contains(family)) continue;
        QFont font = base;
        font.setFamilies({family});
        if (QLFont::hasEqualWidthDigits(font)) return font;
    }
    return QLFont::monospacedDigits(base);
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
    for (qsizetype i = 0; i < items_.size(); ++i) {
        sideCells_.append(makeCell(i, false));
        stackedCells_.append(makeCell(i, true));
    }
    lay();
}

namespace {

// Puts `widget` at `index` of the layout unless it stands there already: only what is out of place moves.
void place(QBoxLayout* layout, int index, QWidget* widget, int stretch, Qt::Alignment alignment) {
    if (layout->indexOf(widget) == index) return;
    layout->removeWidget(widget);
    layout->insertWidget(index, widget, stretch, alignment);
}

// Takes out of the layout whatever stands after its first `count` items (cells and rules that went).
void keepFirst(QBoxLayout* layout, int count) {
    while (layout->count() > count) {
        QWidget* widget = layout->itemAt(count)->widget();
        if (!widget) break;
        layout->removeWidget(widget);
    }
}

}

// Puts the cells in their order into both arrangements, a hairline between neighbours (the rules are
// alike, so the ones there are kept and only the count changes). Cells and rules already in place stay.
void NumbersStrip::lay() {
    auto* row = static_cast<QBoxLayout*>(sideBySide_->layout());
    auto* column = static_cast<QBoxLayout*>(stacked_->layout());
    const qsizetype rules = std::max<qsizetype>(0, sideCells_.size() - 1);
    while (sideDividers_.size() > rules) {
        QWidget* rule = sideDividers_.takeLast();
        row->removeWidget(rule);
        retireWidget(rule);
    }
    while (stackedDividers_.size() > rules) {
        QWidget* rule = stackedDividers_.takeLast();
        column->removeWidget(rule);
        retireWidget(rule);
    }
    while (sideDividers_.size() < rules) sideDividers_.append(new VerticalRule);
    while (stackedDividers_.size() < rules) {
        auto* line = new QLRowDivider(0);
        line->setObjectName(QStringLiteral("numbersDivider"));
        stackedDividers_.append(line);
    }
    int at = 0;
    for (qsizetype i = 0; i < sideCells_.size(); ++i, ++at) {
        if (i > 0) {
            place(row, at, sideDividers_.at(i - 1), 0, Qt::AlignTop);
            place(column, at, stackedDividers_.at(i - 1), 0, {});
            ++at;
        }
        place(row, at, sideCells_.at(i), 1, Qt::AlignTop);
        place(column, at, stackedCells_.at(i), 0, {});
    }
    keepFirst(row, at);
    keepFirst(column, at);
    chainRows(sideBySide_, sideCells_);
    chainRows(stacked_, stackedCells_);
}

void NumbersStrip::setFootnote(const std::optional<QString>& footnote) {
    const bool shows = footnote && !footnote->isEmpty();
    footnote_->setText(shows ? *footnote : QString());
    footnote_->setVisible(shows);
}

void NumbersStrip::setItems(const QList<Item>& items, const std::optional<QString>& footnote) {
    // A cell is kept by its label, the figure's identity: a kept cell takes its new value in place
    // (also a figure read for the first time, or no longer read), so the keyboard and the pointer stay
    // on it and a changed figure rolls. Only a cell that gains or loses its action is made again (a
    // figure without one is no button), as is the cell of a new label.
    QHash<QString, qsizetype> was;
    for (qsizetype i = items_.size() - 1; i >= 0; --i) was.insert(items_.at(i).label, i);
    const QList<QWidget*> oldShown = cells();
    const QList<QWidget*> oldSide = sideCells_;
    const QList<QWidget*> oldStacked = stackedCells_;
    const QList<Item> oldItems = items_;
    items_ = items;
    setFootnote(footnote);

    QList<QWidget*> side;
    QList<QWidget*> stacked;
    QSet<qsizetype> kept;
    bool moved = items_.size() != oldItems.size();
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const qsizetype old = was.value(items_.at(i).label, -1);
        if (old >= 0 && !kept.contains(old) && bool(oldItems.at(old).action) == bool(items_.at(i).action)) {
            kept.insert(old);
            moved = moved || old != i;
            side.append(oldSide.at(old));
            stacked.append(oldStacked.at(old));
            showCell(side.last(), items_.at(i));
            showCell(stacked.last(), items_.at(i));
            continue;
        }
        moved = true;
        side.append(makeCell(i, false));
        stacked.append(makeCell(i, true));
    }
    if (!moved) {
        updateGeometry();
        return;
    }
    sideCells_ = side;
    stackedCells_ = stacked;
    lay();
    // Shown now (not when control returns), so the keyboard can go to one of them.
    for (QWidget* widget : sideCells_ + stackedCells_ + sideDividers_ + stackedDividers_) widget->show();
    arrange(width());
    // A cell that goes while it has the keyboard hands it to the cell now in its place.
    const QList<QWidget*> now = cells();
    for (qsizetype old = 0; old < oldItems.size(); ++old) {
        if (kept.contains(old)) continue;
        QWidget* heir = now.isEmpty() ? nullptr : now.value(std::min(old, now.size() - 1));
        for (QWidget* gone : {oldSide.at(old), oldStacked.at(old)})
            retireWidget(gone, gone == oldShown.value(old) ? heir : nullptr);
    }
    updateGeometry();
}

// A cell shows its item's figure (or "Not read") over its label, and reads as one.
void NumbersStrip::showCell(QWidget* cell, const Item& item) const {
    auto* figure = cell->findChild<QLText*>(QStringLiteral("numbersValue"));
    auto* unread = cell->findChild<QLText*>(QStringLiteral("numbersNotRead"));
    QString spoken;
    if (item.value) {
        // A figure on screen that changes rolls its digits; one read for the first time simply shows.
        QLTransition::rollTo(figure, *item.value, QLMotion::animation(QLMotion::Kind::listInsert), power_);
        figure->setColor(item.tint);
        spoken = *item.value;
    } else {
        spoken = unread->text();
    }
    figure->setVisible(item.value.has_value());
    unread->setVisible(!item.value.has_value());
    cell->findChild<QLText*>(QStringLiteral("numbersLabel"))->setText(item.label);
    cell->setAccessibleName(spoken + QStringLiteral(", ") + item.label);
    if (auto* button = qobject_cast<QLRowButton*>(cell)) button->content()->setAccessibleName(cell->accessibleName());
}

QWidget* NumbersStrip::makeCell(qsizetype index, bool stacked) {
    const Item& item = items_.at(index);
    auto* cell = new QWidget;
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, stacked ? 10 : 0, 0, stacked ? 10 : 0);
    layout->setSpacing(2);
    // Both the figure and "Not read" are there from the start, one of them shown, so a figure read
    // later lands in the same cell.
    auto* figure = new QLText(QString(), figureFont(), QLText::Tone::primary, 1);
    figure->setObjectName(QStringLiteral("numbersValue"));
    // A figure too wide for its cell shrinks to 70 % before it is cut.
    figure->setMinimumScaleFactor(0.7);
    figure->setMinimumHeight(QFontMetrics(figure->textFont()).lineSpacing());
    layout->addWidget(figure);
    auto* unread = new QLText(QStringLiteral("Not read"), QLFont::headline(), QLText::Tone::secondary, 1);
    unread->setObjectName(QStringLiteral("numbersNotRead"));
    layout->addWidget(unread);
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
    // The action of the item the cell shows now (a later setItems may bring another, or move the cell).
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        qsizetype at = sideCells_.indexOf(button);
        if (at < 0) at = stackedCells_.indexOf(button);
        if (at >= 0 && at < items_.size() && items_.at(at).action) items_.at(at).action();
    });
    return button;
}

bool NumbersStrip::rolling() const {
    for (const QLText* figure : findChildren<QLText*>(QStringLiteral("numbersValue")))
        if (QLTransition::running(figure)) return true;
    return false;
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
