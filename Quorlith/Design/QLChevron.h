#pragma once

#include "Quorlith/Design/Motion.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVariantAnimation;

// A disclosure chevron: "chevron.right" in the tertiary colour (read as it paints, so it follows a
// change of appearance), turned a quarter clockwise about its centre while open. The turn in degrees
// is its "turn" property. It takes no clicks; the row around it does.
class QLChevron final : public QWidget {
    Q_OBJECT
public:
    explicit QLChevron(int side, QWidget* parent = nullptr);

    // Turns on `animation` (a spring reduces itself under Reduce Motion), or at once without one or
    // while hidden. Turned again while turning, it turns back from where it stands.
    void setOpen(bool open, std::optional<QLMotion::Animation> animation = std::nullopt);
    [[nodiscard]] bool isOpen() const { return open_; }
    [[nodiscard]] qreal turn() const { return property("turn").toReal(); }
    // The turn under way, if any.
    [[nodiscard]] QVariantAnimation* turning() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setTurn(qreal turn);

    bool open_ = false;
    QPointer<QVariantAnimation> turning_;
};
