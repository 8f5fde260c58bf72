#pragma once

#include "Quorlith/Design/Glyphs.h"

#include <QAbstractButton>

#include <functional>

class PressScale;

// The Inbox's floating round button: a 56 x 56 glass circle holding the "plus" at 22 points, semibold,
// following the third title size (up to 1.3 times), in ink. Pressed, the whole button shrinks to 0.92
// and dims to 0.85 as icon buttons do; reached by Tab and pressed with Return or Space.
class InboxAddButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 56;
    static constexpr QLScaledGlyph glyph{22, QFont::DemiBold, 1.3, false};

    InboxAddButton(const QString& label, std::function<void()> action, QWidget* parent = nullptr);

    [[nodiscard]] qreal symbolPointSize() const { return glyph.size(); }
    [[nodiscard]] PressScale* press() const { return press_; }
    [[nodiscard]] QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> action_;
    PressScale* press_;
};
