/*
 * Draws the selectable cells of a five-column grid and runs two pickers on top of it, one for
 * shapes and one for colours. A click on a cell calls its picker's setter, which stores the new
 * value, plays selection feedback, rebuilds the grid and then emits the change. A rebuild asks for
 * the choices that go with the current value, so the stored value has to be updated first. The
 * grid's cells are changed only when the list of names differs; the selection is then applied to
 * every cell. Cells are matched to choices by name throughout, and a cell paints itself from its
 * kind, sizing, colour and selection.
 */
#include "Quorlith/BotFace/LookPickers.h"

#include "Quorlith/BotFace/BotShapes.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Platform/Haptics.h"

#include <QAccessible>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int columns = 5;
constexpr int spacing = 10;
constexpr int maxGridWidth = 400;

// Builds the nested layout and returns only the inner grid, whose parent widget is the holder, not
// `owner`. The cells therefore become children of the holder once they are added.
QGridLayout* makeGrid(QWidget* owner, int minColumn, int maxColumn) {
    // The grid keeps to the leading edge and at most 400 wide, inside a frame as wide as it is given.
    auto* outer = new QHBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* holder = new QWidget(owner);
    holder->setMaximumWidth(maxGridWidth);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(spacing);
    grid->setVerticalSpacing(spacing);
    for (int c = 0; c < columns; ++c) {
        grid->setColumnMinimumWidth(c, minColumn);
        grid->setColumnStretch(c, 1);
    }
    // Five columns of `maxColumn` plus four gaps, capped at 400: with 72 that is 5 * 72 + 4 * 10 =
    // 400. A smaller `maxColumn` would narrow the whole grid, as the columns have no maximum of
    // their own.
    holder->setMaximumWidth(std::min(maxGridWidth, columns * maxColumn + (columns - 1) * spacing));
    outer->addWidget(holder, 0, Qt::AlignLeft | Qt::AlignTop);
    outer->addStretch(1);
    return grid;
}

// Brings the grid's cells to `names`, in order: a cell whose name stays is kept (it may be the very
// cell whose click led here, or hold the keyboard), a new name gets a cell from `make(i)`, and a cell
// whose name went leaves the grid at once and is deleted once control returns.
void syncGrid(QGridLayout* grid, QList<BotLookCell*>& cells, const QStringList& names, const std::function<BotLookCell*(int)>& make) {
    QHash<QString, BotLookCell*> byName;
    for (BotLookCell* cell : std::as_const(cells)) byName.insert(cell->name(), cell);
    QList<BotLookCell*> next;
    next.reserve(names.size());
    for (int i = 0; i < int(names.size()); ++i) {
        // Taking the cell out of the hash does two jobs: a name listed twice can't be given the
        // same cell again, and what is left in the hash afterwards is exactly the cells to retire.
        BotLookCell* cell = byName.take(names.at(i));
        next << (cell ? cell : make(i));
    }
    // All cells leave the layout before any is placed, since a kept cell may have a new index and
    // must not hold two grid positions. Removing a widget from a layout neither hides nor deletes
    // it.
    for (BotLookCell* cell : std::as_const(cells)) grid->removeWidget(cell);
    // Fills row by row: index 7 lands in row 1, column 2.
    for (int i = 0; i < int(next.size()); ++i) grid->addWidget(next.at(i), i / columns, i % columns, Qt::AlignCenter);
    for (BotLookCell* gone : std::as_const(byName)) retireWidget(gone, next.isEmpty() ? nullptr : next.first());
    cells = next;
    chainRows(grid->parentWidget(), QList<QWidget*>(cells.cbegin(), cells.cend()));
}

QString capitalised(const QString& name) { return name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cell

BotLookCell::BotLookCell(Kind kind, const QString& name, QWidget* parent) : QAbstractButton(parent), kind_(kind), name_(name) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BotLookCell::setShape(BotShapeKind shape, const QString& hex) {
    shape_ = shape;
    hex_ = hex;
    setObjectName(QStringLiteral("look.face.") + name_);
    setAccessibleName(botShapeTitle(shape));
    update();
}

void BotLookCell::setSwatch(const QString& hex) {
    hex_ = hex;
    setObjectName(QStringLiteral("look.color.") + name_);
    setAccessibleName(capitalised(name_));
    update();
}

void BotLookCell::setSizing(Sizing sizing) {
    sizing_ = sizing;
    // Compact cells are drawn without the growth, so the scale goes back to rest.
    if (sizing_ == Sizing::compact) scale_ = 1;
    // The size hint depends on the sizing, so the layout has to be told to ask for it again.
    updateGeometry();
    update();
}

void BotLookCell::setSelected(bool selected, bool animated) {
    // Compared before `selected_` is overwritten. A picker calls this on every cell after each
    // choice, and only the cells whose state really changed should spring.
    const bool changed = selected != selected_;
    selected_ = selected;
    // A button ignores setChecked() while it is not checkable, so this comes first.
    setCheckable(true);
    setChecked(selected);  // the selected trait for assistive technologies
    const double target = kind_ == Kind::shape && selected && sizing_ == Sizing::picker ? 1.04 : 1.0;
    // A spring still running would go on writing `scale_` over the value chosen below. The new one
    // starts from the current scale, so a cell caught at 1.02 while growing shrinks from 1.02
    // without a jump.
    if (animation_) animation_->stop();
    if (changed && animated && kind_ == Kind::shape) {
        animation_ = QLMotion::run(this, scale_, target, QLMotion::spring(0.2, 0.85), [this](const QVariant& v) {
            scale_ = v.toDouble();
            update();
        });
    } else {
        scale_ = target;
    }
    update();
}

double BotLookCell::ringOpacity() const {
    if (kind_ != Kind::shape || sizing_ != Sizing::picker) return selected_ ? 1 : 0;
    return std::clamp((scale_ - 1) / 0.04, 0.0, 1.0);
}

QSize BotLookCell::sizeHint() const {
    if (sizing_ == Sizing::compact) return {44, 44};
    return kind_ == Kind::shape ? QSize(58, 58) : QSize(40, 40);
}
// Equal to the size hint, so a layout does not squeeze a cell below the size its drawing is laid
// out for.
QSize BotLookCell::minimumSizeHint() const { return sizeHint(); }

void BotLookCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    if (sizing_ == Sizing::compact) {
        const QRectF frame(centre - QPointF(22, 22), QSizeF(44, 44));
        if (kind_ == Kind::shape) {
            painter.save();
            painter.translate(centre - QPointF(15, 15));
            BotView::paintPose(painter, BotLook{shape_, hex_, std::nullopt}, 30, BotPose{});
            painter.restore();
            if (selected_) {
                painter.setPen(QPen(adaptiveLabel(), 2));
                painter.setBrush(Qt::NoBrush);
                // Stroked inside the frame's edge: the path runs 1 inside it.
                painter.drawPath(continuousRoundedRect(frame.adjusted(1, 1, -1, -1), 13));
            }
        } else {
            QPainterPath swatch;
            swatch.addEllipse(centre, 14, 14);
            painter.fillPath(swatch, colorFromHex(hex_));
            if (selected_) {
                // 4 outside the swatch, stroked inside that circle's edge.
                painter.setPen(QPen(adaptiveLabel(), 2));
                painter.setBrush(Qt::NoBrush);
                // A pen 2 wide on radius 17 covers 16 to 18, which leaves a gap of 2 around the
                // swatch of radius 14.
                painter.drawEllipse(centre, 17, 17);
            }
        }
        if (FocusRing::shows(this)) {
            QPainterPath ring;
            if (kind_ == Kind::shape) ring.addRoundedRect(frame, 14, 14);
            else ring.addEllipse(frame);
            FocusRing::paint(painter, ring, palette());
        }
        return;
    }
    if (kind_ == Kind::shape) {
        painter.translate(centre);
        painter.scale(scale_, scale_);
        painter.translate(-29, -29);  // the 58 × 58 frame, centred
        // The still bot of this shape (no face), 42 across in the middle of the frame.
        painter.save();
        // (58 - 42) / 2 = 8 on each side.
        painter.translate(8, 8);
        BotView::paintPose(painter, BotLook{shape_, hex_, std::nullopt}, 42, BotPose{});
        painter.restore();
        if (const double opacity = ringOpacity(); opacity > 0) {
            // The ring comes and goes with the cell's growth, on the same spring.
            painter.setOpacity(opacity);
            QPen pen(adaptiveLabel(), 2);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // Stroked inside the edge: the path runs 1 inside the frame.
            painter.drawPath(continuousRoundedRect(QRectF(1, 1, 56, 56), 15));
            painter.setOpacity(1);
        }
    } else {
        QPainterPath swatch;
        swatch.addEllipse(centre, 15, 15);
        painter.fillPath(swatch, colorFromHex(hex_));
        if (selected_) {
            painter.setPen(QPen(Color::primary(), 2.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, 19, 19);
        }
    }
    if (FocusRing::shows(this)) {
        // A shape cell has moved and scaled the painter by now, while the focus ring is laid out
        // in the widget's own coordinates and must not grow with the cell.
        painter.resetTransform();
        QPainterPath ring;
        if (kind_ == Kind::shape) ring.addRoundedRect(QRectF(rect()), 15, 15);
        else ring.addEllipse(QRectF(rect()));
        FocusRing::paint(painter, ring, palette());
    }
}

void BotLookCell::keyPressEvent(QKeyEvent* event) {
    // Keys that the focus helper does not take go on to the button, which handles Space itself.
    if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Shape picker

BotShapePicker::BotShapePicker(Haptics& haptics, const QString& shape, const QString& hex, QWidget* parent)
    : QWidget(parent), haptics_(haptics), shape_(shape), hex_(hex), grid_(makeGrid(this, 52, 72)) {
    // Fills the grid and marks the starting shape without feedback, animation or signal.
    rebuild(false);
}

void BotShapePicker::setShape(const QString& shape) {
    // Choosing the current shape again does nothing, which also ends the loop when a listener of
    // shapeChanged() sets the same value back.
    if (shape == shape_) return;
    shape_ = shape;
    haptics_.selection();
    rebuild(true);
    // Emitted last, so listeners find the grid already showing the new shape.
    Q_EMIT shapeChanged(shape_);
}

// Recolours the cells in place, with no feedback and no signal. Cells made later pick up the
// stored value in rebuild().
void BotShapePicker::setHex(const QString& hex) {
    if (hex == hex_) return;
    hex_ = hex;
    for (BotLookCell* cell : cells_)
        if (auto shape = botShapeKindFromString(cell->name())) cell->setShape(*shape, hex_);
}

void BotShapePicker::rebuild(bool animated) {
    const QList<BotShapeKind> choices = botPickerShapes(shape_);
    QStringList names;
    for (BotShapeKind choice : choices) names << toString(choice);
    bool same = names.size() == cells_.size();
    for (int i = 0; same && i < int(names.size()); ++i) same = cells_[i]->name() == names[i];
    if (!same) {
        // The references captured here are used only while syncGrid() runs. The click handler
        // below outlives this call, so it holds its own copy of the name.
        syncGrid(grid_, cells_, names, [this, &choices, &names](int i) {
            const QString name = names.at(i);
            auto* cell = new BotLookCell(BotLookCell::Kind::shape, name);
            cell->setShape(choices[i], hex_);
            connect(cell, &QAbstractButton::clicked, this, [this, name] { setShape(name); });
            return cell;
        });
        // When the set of cells changed, the selection is applied at once instead of springing.
        animated = false;
    }
    for (BotLookCell* cell : cells_) cell->setSelected(cell->name() == shape_, animated);
}

// ---------------------------------------------------------------------------------------------
// Colour picker

BotColorPicker::BotColorPicker(Haptics& haptics, const QString& color, QWidget* parent)
    : QWidget(parent), haptics_(haptics), color_(color), grid_(makeGrid(this, 40, 72)) {
    rebuild();
}

void BotColorPicker::setColor(const QString& color) {
    if (color == color_) return;
    color_ = color;
    haptics_.selection();
    rebuild();
    Q_EMIT colorChanged(color_);
}

// Works like the shape picker's rebuild, but the selection is never animated, because a swatch has
// no growth and its ring is either there or not.
void BotColorPicker::rebuild() {
    const QList<BotPaletteEntry> choices = BotLook::pickerColors(color_);
    QStringList names;
    for (const BotPaletteEntry& choice : choices) names << choice.name;
    bool same = names.size() == cells_.size();
    for (int i = 0; same && i < int(names.size()); ++i) same = cells_[i]->name() == names[i];
    if (!same) {
        syncGrid(grid_, cells_, names, [this, &choices](int i) {
            const QString name = choices[i].name;
            auto* cell = new BotLookCell(BotLookCell::Kind::color, name);
            cell->setSwatch(choices[i].hex);
            connect(cell, &QAbstractButton::clicked, this, [this, name] { setColor(name); });
            return cell;
        });
    }
    for (BotLookCell* cell : cells_) cell->setSelected(cell->name() == color_, false);
}
