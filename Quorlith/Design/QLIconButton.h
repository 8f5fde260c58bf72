#pragma once

#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/SymbolName.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

class PressScale;
class QLSpinner;

enum class QLIconSize { small, regular };

// A label-less button: one symbol in a 44 x 44 click area, with the work phase of its caller.
//
//   size     base point size   bot mark size   glyph frame
//   regular  20                22              28 x 28
//   small    16                18              24 x 24
//
// The symbol is drawn at base x its optical factor (magnifyingglass 0.894, gearshape(.fill) 0.94,
// xmark 0.8, plus 0.86, ellipsis 0.9, others 1), magnifyingglass 1.5 lower. Loading shows the small
// spinner, success a checkmark, failure looks idle; a change of the symbol shown (to the checkmark and
// back) is the kit's symbol replace. A click runs the action in every phase: callers
// that must not run twice guard it themselves. Press: 0.92 scale and 0.85 opacity of the symbol only;
// the glass circle keeps its size. Its accessible name is its tooltip, and follows a new tooltip
// unless the caller named it otherwise.
class QLIconButton final : public QAbstractButton {
    Q_OBJECT
public:
    QLIconButton(SymbolName systemName, const QString& label, QLIconSize size, bool glass, QLButtonPhase phase,
                 std::optional<QColor> tint, std::function<void()> action, QWidget* parent = nullptr);

    void setSystemName(SymbolName name);
    void setPhase(QLButtonPhase phase);
    void setTint(std::optional<QColor> tint);
    void setAction(std::function<void()> action);
    // A change of the symbol shown runs on `animation` and ends in a bounce (a tick that takes its
    // mark); none: the kit's plain symbol replace on the tap spring.
    // Presses count only inside the circle the frame holds (off: the whole square).
    void setRoundHit(bool round) { roundHit_ = round; }
    void setReplaceBounce(std::optional<QLMotion::Animation> animation) { bounce_ = std::move(animation); }
    // The symbol at a text style's size (a plain back chevron in the body size) instead of its size's
    // base point size; the click area and glyph frame stay the size's. None: the size's base.
    void setSymbolBase(std::optional<qreal> base) {
        symbolBase_ = base;
        update();
    }

    [[nodiscard]] const QLButtonPhase& phase() const { return phase_; }
    [[nodiscard]] SymbolName systemName() const { return systemName_; }
    // The symbol shown now ("checkmark" in success), its point size and its frame.
    [[nodiscard]] SymbolName shownName() const;
    [[nodiscard]] qreal symbolPointSize() const;
    [[nodiscard]] QRectF glyphFrame() const;
    [[nodiscard]] bool glass() const { return glass_; }
    [[nodiscard]] QColor symbolColor() const;
    [[nodiscard]] bool spinnerShown() const;
    [[nodiscard]] PressScale* press() const { return press_; }

    [[nodiscard]] static qreal opticalScale(SymbolName name);
    [[nodiscard]] static qreal basePointSize(QLIconSize size) { return size == QLIconSize::regular ? 20 : 16; }
    [[nodiscard]] static qreal botMarkSize(QLIconSize size) { return size == QLIconSize::regular ? 22 : 18; }
    [[nodiscard]] static QSizeF frameSize(QLIconSize size) { return size == QLIconSize::regular ? QSizeF(28, 28) : QSizeF(24, 24); }
    static constexpr int side = 44;

    [[nodiscard]] QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override;

private:
    void placeSpinner();
    // The shown symbol changed from `before`: the old one gives way to the new one.
    void replaceFrom(SymbolName before, bool wasBusy);
    void paintSymbol(QPainter& painter, SymbolName name, qreal opacity, qreal scale) const;

    SymbolName systemName_;
    QLIconSize size_;
    bool glass_;
    QLButtonPhase phase_;
    std::optional<QColor> tint_;
    std::function<void()> action_;
    PressScale* press_;
    QLSpinner* spinner_;
    QString namedAfter_;  // the tooltip the accessible name was last taken from
    // The symbol on its way out while a replace runs, how far it has gone and whether it may scale.
    std::optional<SymbolName> replaced_;
    qreal replaceProgress_ = 1;
    bool replaceMoves_ = false;
    std::optional<QLMotion::Animation> bounce_;
    std::optional<qreal> symbolBase_;
    bool roundHit_ = false;
};
