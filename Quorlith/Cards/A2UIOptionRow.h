#pragma once

#include <QAbstractButton>
#include <functional>
#include <optional>

class QLGlyph;
class QLText;

// One option of a card's choice list: its label and optional detail, and a check mark ("checkmark.
// circle.fill" in ink when selected, "circle" in the tertiary colour otherwise). 12 above and below,
// at least 52 high, the whole row clickable.
class A2UIOptionRow final : public QAbstractButton {
    Q_OBJECT
public:
    A2UIOptionRow(const QString& label, const std::optional<QString>& detail, bool selected, bool enabled,
                  const QString& identifier, std::function<void()> tap, QWidget* parent = nullptr);
    // `animated`: the person's pick changed it, and the check mark's new symbol replaces the old one
    // on the pick's spring (0.24 s, damping 0.82; the 0.18 s curve under Reduce Motion).
    void setSelected(bool selected, bool animated = false);
    [[nodiscard]] bool isSelected() const { return selected_; }
    [[nodiscard]] QLText* labelText() const { return label_; }
    [[nodiscard]] QLText* detailText() const { return detail_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The check follows the card's data (`setSelected`), never the press itself.
    void nextCheckState() override {}
    [[nodiscard]] bool hitButton(const QPoint& position) const override { return rect().contains(position); }

private:
    QLText* label_;
    QLText* detail_ = nullptr;
    QLGlyph* check_;
    void showCheck();
    bool selected_ = false;
};
