#pragma once

#include "Quorlith/BotFace/BotLook.h"

#include <QPointer>
#include <QAbstractButton>
#include <QList>
#include <QWidget>

class Haptics;
class QGridLayout;
class QVariantAnimation;

// One choice of a look picker: a still bot of a shape, or a colour swatch. Selected cells show a ring
// (and shape cells grow by 4 %). With the keyboard, the arrows move between cells and Space or Return
// chooses one.
class BotLookCell final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { shape, color };
    // The picker's cells (58 / 40 across, 42 bot, 30 swatch), or the first run's compact ones: a 30
    // bot in a 44 frame ringed at radius 14, a 28 swatch ringed 4 outside it in a 44 frame; their rings
    // 2 wide inside their edge in ink, and a chosen shape does not grow.
    enum class Sizing { picker, compact };
    BotLookCell(Kind kind, const QString& name, QWidget* parent = nullptr);

    void setSizing(Sizing sizing);
    [[nodiscard]] Sizing sizing() const { return sizing_; }

    void setShape(BotShapeKind shape, const QString& hex);
    void setSwatch(const QString& hex);
    void setSelected(bool selected, bool animated);
    [[nodiscard]] bool isSelected() const { return selected_; }
    [[nodiscard]] const QString& name() const { return name_; }
    // The scale the cell draws at now (1.04 selected shape cell, 1 otherwise; animated between).
    [[nodiscard]] double selectionScale() const { return scale_; }
    // How strongly the selection ring shows now: a shape cell's ring fades in and out with its growth.
    [[nodiscard]] double ringOpacity() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The picker decides the selection; a click never toggles it by itself.
    void nextCheckState() override {}

private:
    Kind kind_;
    QString name_;
    BotShapeKind shape_ = BotShapeKind::circle;
    QString hex_;
    Sizing sizing_ = Sizing::picker;
    bool selected_ = false;
    double scale_ = 1;
    // Guarded: the running animation deletes itself when it ends.
    QPointer<QVariantAnimation> animation_;
};

// A grid of body shapes drawn as still bots in the bound colour. The bound text is a shape's raw
// name; the caller owns it and listens to shapeChanged.
class BotShapePicker final : public QWidget {
    Q_OBJECT
public:
    explicit BotShapePicker(Haptics& haptics, const QString& shape = {}, const QString& hex = {}, QWidget* parent = nullptr);

    [[nodiscard]] QString shape() const { return shape_; }
    void setShape(const QString& shape);
    void setHex(const QString& hex);
    [[nodiscard]] QList<BotLookCell*> cells() const { return cells_; }

Q_SIGNALS:
    void shapeChanged(const QString& shape);

private:
    void rebuild(bool animated);
    Haptics& haptics_;
    QString shape_;
    QString hex_;
    QGridLayout* grid_;
    QList<BotLookCell*> cells_;
};

// A grid of palette colours. The bound text is a palette name (a colour text shows its entry among
// the choices without selecting it).
class BotColorPicker final : public QWidget {
    Q_OBJECT
public:
    explicit BotColorPicker(Haptics& haptics, const QString& color = {}, QWidget* parent = nullptr);

    [[nodiscard]] QString color() const { return color_; }
    void setColor(const QString& color);
    [[nodiscard]] QList<BotLookCell*> cells() const { return cells_; }

Q_SIGNALS:
    void colorChanged(const QString& color);

private:
    void rebuild();
    Haptics& haptics_;
    QString color_;
    QGridLayout* grid_;
    QList<BotLookCell*> cells_;
};
