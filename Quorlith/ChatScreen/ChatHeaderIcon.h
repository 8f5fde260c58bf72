#pragma once

#include "Quorlith/ChatScreen/ChatButton.h"
#include "Quorlith/Design/SymbolName.h"

#include <QPainterPath>
#include <QRectF>

#include <functional>

class PressScale;

// One round button of the chat header: a glyph in a 22-point frame, moved `nudge` points sideways
// (and "square.and.pencil" 2 points up) inside a 44-point circle that alone takes clicks.
//
//   +----- 44 -----+
//   |   +- 22 -+   |   the glyph frame moves by the nudge; the circle stays
//   |   | glyph|-->|
//   |   +------+   |
//   +--------------+
class ChatHeaderIcon final : public ChatButton {
    Q_OBJECT
public:
    ChatHeaderIcon(SymbolName symbol, const QString& label, const QString& id, qreal nudge, std::function<void()> action,
                   QWidget* parent = nullptr);

    void setNudge(qreal nudge);
    [[nodiscard]] qreal nudge() const { return nudge_; }
    [[nodiscard]] SymbolName symbol() const { return symbol_; }
    // Where the glyph is drawn inside the 44-point button.
    [[nodiscard]] QRectF glyphFrame() const;
    [[nodiscard]] QSize sizeHint() const override { return {side, side}; }

    // The glyph's base point size: 19 for "magnifyingglass" and "macwindow", 20.5 for
    // "square.and.pencil", 18 for any other.
    [[nodiscard]] static qreal glyphSize(SymbolName symbol);
    static constexpr int side = 44;
    static constexpr int frame = 22;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override;

private:
    SymbolName symbol_;
    qreal nudge_;
    PressScale* press_;
};

// The capsule behind the header buttons, narrowed on both sides by an inset of at most a quarter of
// its width.
namespace SideInsetCapsule {
[[nodiscard]] qreal sideInset(qreal inset, qreal width);
[[nodiscard]] QRectF insetRect(const QRectF& rect, qreal inset);
[[nodiscard]] QPainterPath path(const QRectF& rect, qreal inset);
}
