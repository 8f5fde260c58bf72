#pragma once

#include <QWidget>

// The small crown that marks the workspace's main bot beside its name. The caller decides whether the
// bot is the main bot and how large the crown is; the badge only draws: "crown.fill", semibold, in
// the text colour, at its base size scaled with the text size but never above 1.6 times the base.
// It has no wiggle of its own (nothing would start one), so it is drawn still.
class MainBotBadge final : public QWidget {
    Q_OBJECT
public:
    // `still` is accepted with the size; the badge does not need it.
    MainBotBadge(qreal size, bool still, QWidget* parent = nullptr);

    // The point size the crown is drawn at for a text scale (1 = the standard size).
    [[nodiscard]] qreal pointSize(qreal textScale = 1.0) const;
    [[nodiscard]] qreal baseSize() const { return size_; }
    [[nodiscard]] QSize sizeHint() const override;

    static constexpr qreal cap = 1.6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal size_;
};
