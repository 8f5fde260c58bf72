#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class LowPower;
class QLText;

// A few key figures: side by side (a 36-high hairline with 16 of air on each side between cells)
// when they fit the width, else stacked one per line (a full-width hairline between, 10 above and
// below each cell); an optional footnote under them. A cell is a large figure over a small label; an
// absent figure reads "Not read", an empty one stays empty. A cell with an action is a row button
// across its whole width.
class NumbersStrip final : public QWidget {
    Q_OBJECT
public:
    struct Item {
        std::optional<QString> value;
        QString label;
        std::optional<QColor> tint;
        std::function<void()> action;
    };
    enum class Arrangement { sideBySide, stacked };

    NumbersStrip(const QList<Item>& items, const std::optional<QString>& footnote, QWidget* parent = nullptr);
    // A lead figure's face at the size and weight of `base`: a rounded face where the desktop has one,
    // with digits of one width (Qt 6.4 cannot ask a font for its tabular figures, so a face whose
    // digits differ in width gives way to one of the common desktop faces whose digits do not).
    [[nodiscard]] static QFont figureFace(QFont base);
    // New figures. A cell is kept by its label and takes its new value in place (read or not); only a
    // new label, or a figure that gains or loses its action, gets a new cell. A cell that goes while it
    // has the keyboard hands it to the cell now in its place.
    void setItems(const QList<Item>& items, const std::optional<QString>& footnote);
    // The computer's power state (the kit's, owned by the caller): while it saves power, a changed figure
    // takes its new value at once instead of rolling. Without one the figures always roll.
    void setLowPower(const LowPower* power) { power_ = power; }

    [[nodiscard]] Arrangement arrangement() const { return arrangement_; }
    // The width the figures need side by side.
    [[nodiscard]] int sideBySideWidth() const;
    // The cells of the arrangement shown now, in order.
    [[nodiscard]] QList<QWidget*> cells() const;
    [[nodiscard]] QList<QWidget*> dividers() const;
    // A changed figure is rolling its digits now.
    [[nodiscard]] bool rolling() const;
    // The footnote (hidden without one).
    [[nodiscard]] QLText* footnoteText() const { return footnote_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void lay();
    QWidget* makeCell(qsizetype index, bool stacked);
    void showCell(QWidget* cell, const Item& item) const;
    void setFootnote(const std::optional<QString>& footnote);
    void arrange(int width);

    QList<Item> items_;
    QWidget* sideBySide_;
    QWidget* stacked_;
    QLText* footnote_ = nullptr;
    QList<QWidget*> sideCells_;
    QList<QWidget*> stackedCells_;
    QList<QWidget*> sideDividers_;
    QList<QWidget*> stackedDividers_;
    Arrangement arrangement_ = Arrangement::sideBySide;
    const LowPower* power_ = nullptr;
};
