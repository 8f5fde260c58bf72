#pragma once

#include <QDialog>
#include <QStringList>

class Haptics;
class QToolButton;

// The icon and colour of a new automation: a grid of symbols (each cell at least 52 wide, as many
// columns as the sheet's width allows) above the bot colour picker. Every choice reaches the form at
// once through `iconChanged` / `colorChanged`; the sheet keeps nothing and closes the usual way.
class IconPickerSheet final : public QDialog {
    Q_OBJECT
public:
    IconPickerSheet(Haptics& haptics, QString icon, QString color, QStringList symbols, QWidget* parent = nullptr);

    [[nodiscard]] const QString& icon() const { return icon_; }
    [[nodiscard]] const QString& color() const { return color_; }
    void setIcon(const QString& icon);
    [[nodiscard]] QToolButton* cell(const QString& symbol) const;

Q_SIGNALS:
    void iconChanged(const QString& icon);
    void colorChanged(const QString& color);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCells();

    Haptics& haptics_;
    QString icon_;
    QString color_;
    QStringList symbols_;
    QList<QToolButton*> cells_;
    QWidget* grid_;
};
