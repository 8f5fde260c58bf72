#pragma once

#include "Quorlith/Design/SymbolName.h"

#include <QToolButton>

#include <optional>

class QMenu;

// A tool button that opens a popup menu under itself when pressed (click, Space or Return). While the
// menu shows, a screen reader finds its items under the button: a popup is no window of the
// application's own in the accessible tree, so without this its items could not be reached.
//
// Its face is the desktop's tool button, or one of the kit's own, drawn in the label colour read while
// painting (so it follows a change of appearance):
//   glassCircle    the symbol (or icon) alone, centred on a glass disc 36 across
//   glassCapsule   icon, text and a trailing "chevron.down" (caption-2, bold), 6 apart, 12 at each side,
//                  36 high, on a glass capsule
//   dashedCapsule  symbol and text, 6 apart, 16 at each side and 10 above and below, inside a capsule
//                  outline 1.5 wide, dashed 5 on and 4 off, in the secondary colour
// The glass is the kit's stand-in for it: a faint fill in the label colour and a hairline.
class QLMenuButton final : public QToolButton {
    Q_OBJECT
public:
    enum class Face { tool, glassCircle, glassCapsule, dashedCapsule };

    explicit QLMenuButton(QWidget* parent = nullptr);

    // The menu it opens; owned by its parent (usually the button).
    void setPopup(QMenu* menu);
    [[nodiscard]] QMenu* popup() const { return popup_; }

    void setFace(Face face);
    [[nodiscard]] Face face() const { return face_; }
    // A symbol drawn in the label colour in place of the icon, `side` across (kit faces only).
    void setSymbol(std::optional<SymbolName> symbol, qreal side);
    [[nodiscard]] std::optional<SymbolName> symbol() const { return symbol_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QSizeF markSize() const;

    QMenu* popup_ = nullptr;
    Face face_ = Face::tool;
    std::optional<SymbolName> symbol_;
    qreal symbolSide_ = 16;
};
