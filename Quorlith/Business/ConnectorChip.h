#pragma once

#include "Quorlith/Design/SymbolName.h"

#include <QAbstractButton>

// One group chip of the connectors screen: the group's symbol, its title and how many visible
// connectors it holds, in a capsule 36 high within a 44-high frame. A chosen chip shows paper on ink,
// the others ink on a faint glass. Its count keeps every digit in a cell of one width, so a count that
// changes as a search is typed does not make the chip twitch.
//
//   ( [sym]  Email and chat  12 )   symbol footnote semibold, title subheadline (semibold when
//                                   chosen), count caption semibold at 70 %; 6 apart, 12 inset
class ConnectorChip final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ConnectorChip(QWidget* parent = nullptr);

    void show(const QString& title, std::optional<SymbolName> symbol, int count, bool selected);
    [[nodiscard]] const QString& title() const { return title_; }
    [[nodiscard]] int count() const { return count_; }
    [[nodiscard]] bool selected() const { return isChecked(); }
    // The capsule in widget coordinates.
    [[nodiscard]] QRectF capsuleRect() const;
    // The width of one digit cell of the count.
    [[nodiscard]] static qreal digitCell();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal capsuleHeight = 36;
    static constexpr qreal frameHeight = 44;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override { return rect().contains(position); }

private:
    [[nodiscard]] qreal contentWidth() const;

    QString title_;
    std::optional<SymbolName> symbol_;
    int count_ = 0;
};
