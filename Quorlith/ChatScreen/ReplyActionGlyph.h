#pragma once

#include "Quorlith/Design/Glyphs.h"

#include <QAbstractButton>
#include <QString>

#include <functional>

class PressScale;

// The small icon button of every action under a bot's reply: the symbol at 13 points (medium, the
// secondary text colour) centred in a 26 x 24 frame, which takes presses up to 10 beyond it (its row
// hands it those that land outside). Pressed, the symbol dims to 0.85 and shrinks to 0.92. A new
// symbol replaces the old one in place.
class ReplyActionGlyph final : public QAbstractButton {
    Q_OBJECT
public:
    ReplyActionGlyph(const QString& symbol, const QString& label, std::function<void()> action, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setLabel(const QString& label);
    [[nodiscard]] const QString& symbol() const { return symbol_; }
    [[nodiscard]] QSize sizeHint() const override { return {26, 24}; }
    static constexpr int reach = 10;
    // 13 with the footnote size, never above 1.4 times that; medium, no monospaced digits.
    static constexpr QLScaledGlyph glyph{13, QFont::Medium, 1.4, false};

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override;

private:
    QString symbol_;
    std::function<void()> action_;
    PressScale* press_;
};
