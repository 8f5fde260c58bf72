/*
 * Shows a grid of checkable symbol cells above a bot colour picker and passes each new choice on
 * by signal at once, with no confirming step. A click on a cell goes through setIcon, which moves
 * the ring and, for a different icon, gives the selection haptic and emits; a colour from the
 * embedded picker is passed on when it differs from the one held. cells_ and symbols_ run in step
 * by index, which cell() and setIcon rely on. The cells are placed again at each resize.
 */
#include "Quorlith/Automations/IconPickerSheet.h"

#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/BotFace/LookPickers.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/ScrollColumn.h"

#include <QGridLayout>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A symbol cell: the symbol centred in 52 x 52, a ring in ink around the chosen one.
class SymbolCell final : public QToolButton {
public:
    SymbolCell(const QString& symbol, QWidget* parent) : QToolButton(parent), symbol_(symbol) {
        setFixedSize(52, 52);
        setAccessibleName(symbol);
        setToolTip(symbol);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The symbol in the title-3 size; the chosen cell's ring of 2 inside its edge, corners of 14.
        const qreal side = QLFont::title3(QFont::DemiBold).pixelSize();
        // A symbol name that find does not know leaves the cell without a picture, yet it can
        // still be chosen and ringed.
        if (const std::optional<SymbolName> name = SymbolName::find(symbol_))
            Glyphs::paint(painter, QRectF(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side)), *name, Color::ink());
        if (isChecked() || hasFocus()) {
            // Focus alone draws the ring in the secondary colour; on the chosen cell the label
            // colour wins, focused or not.
            QPen pen(isChecked() ? adaptiveLabel() : Color::secondary(), 2);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // The path runs 1 inside the edge, half the pen's width, so the stroke is not cut off;
            // its radius of 13 plus that 1 gives the outer corner of 14.
            painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13));
        }
    }

private:
    QString symbol_;
};
}  // namespace

IconPickerSheet::IconPickerSheet(Haptics& haptics, QString icon, QString color, QStringList symbols, QWidget* parent)
    : QDialog(parent), haptics_(haptics), icon_(std::move(icon)), color_(std::move(color)), symbols_(std::move(symbols)) {
    setObjectName(QStringLiteral("iconPicker"));
    setWindowTitle(QStringLiteral("Icon and color"));
    setAccessibleName(QStringLiteral("Icon and color"));
    resize(420, 380);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const ScrollColumn scrolled = makeScrollColumn(this, {.margins = {20, 20, 20, 20}, .spacing = 16, .takesFocus = true});
    QWidget* body = scrolled.content;
    QVBoxLayout* column = scrolled.column;
    grid_ = new QWidget(body);
    new QGridLayout(grid_);
    for (const QString& symbol : symbols_) {
        auto* cell = new SymbolCell(symbol, grid_);
        cell->setObjectName(QStringLiteral("iconPicker.") + symbol);
        cell->setChecked(symbol == icon_);
        connect(cell, &QToolButton::clicked, this, [this, symbol] { setIcon(symbol); });
        cells_.append(cell);
    }
    column->addWidget(grid_);
    auto* colors = new BotColorPicker(haptics_, color_, body);
    connect(colors, &BotColorPicker::colorChanged, this, [this](const QString& name) {
        if (name == color_) return;
        color_ = name;
        Q_EMIT colorChanged(name);
    });
    column->addWidget(colors);
    column->addStretch(1);
    outer->addWidget(scrolled.area);
    layoutCells();
}

QToolButton* IconPickerSheet::cell(const QString& symbol) const {
    const qsizetype at = symbols_.indexOf(symbol);
    return at < 0 ? nullptr : cells_[at];
}

void IconPickerSheet::setIcon(const QString& icon) {
    // Runs even for the icon already held: a click on the chosen cell has just unchecked it, and
    // this puts the ring back before the early return.
    for (qsizetype i = 0; i < cells_.size(); ++i) cells_[i]->setChecked(symbols_[i] == icon);
    if (icon == icon_) return;
    icon_ = icon;
    haptics_.selection();
    Q_EMIT iconChanged(icon);
}

void IconPickerSheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutCells();
}

void IconPickerSheet::layoutCells() {
    // As many columns of at least 52 (10 apart) as the width holds.
    auto* grid = static_cast<QGridLayout*>(grid_->layout());
    grid->setSpacing(10);
    grid->setContentsMargins(0, 0, 0, 0);
    const int room = qMax(52, width() - 40);
    // A column takes 62, a cell and its gap, and the last needs no gap, hence the added 10: a
    // width of 420 leaves 380, and 390 / 62 gives 6 columns, so cell 7 stands in row 1, column 1.
    const int columns = qMax(1, (room + 10) / 62);
    for (QToolButton* cell : std::as_const(cells_)) grid->removeWidget(cell);
    for (qsizetype i = 0; i < cells_.size(); ++i) grid->addWidget(cells_[i], int(i / columns), int(i % columns), Qt::AlignCenter);
}

#include "moc_IconPickerSheet.cpp"
