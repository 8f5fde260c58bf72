#pragma once

#include "Quorlith/Design/Motion.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LowPower;
class QLText;
class QPainter;
class QRectF;
class QWidget;

// The few transitions screens ask for when something on them changes: a row's arrival and leave, a
// line's opacity change, a content swap, a symbol replace, a number's roll and a widget's new size. A
// screen asks for them here instead of running animations of its own.
//
// Every transition takes the motion to run on, built with the kit's rule so reduced motion is already
// in it: QLMotion::animation(kind) for a kind's spring, QLMotion::spring(response, damping) for a
// spring of the screen's own (both become the 0.18 s ease-in-out under reduced motion), or a plain
// curve such as QLMotion::easeInOut(seconds). Then, read when the transition starts:
//  - low power (`power` enabled; null means not known, so off), or a widget not on screen: nothing
//    moves, the end state shows at once;
//  - the desktop's reduce-motion setting: no scale, no offset and no blur, only fades, and a spring
//    given anyway runs as the 0.18 s ease-in-out.
//
// While a transition runs, the widget is drawn through a graphics effect of the kit's (the real widget
// stays where it is and takes input, except a leaving row); once settled the effect goes, so a
// settled widget draws and behaves as if nothing had happened. A widget that carries a graphics effect
// of its own (a shadow) is not given another: it takes the end state at once.
//
// A new transition of the same kind on a widget replaces the one under way and starts from what is
// shown now (an arrival during a leave turns the row back; a replaced leave never calls back). A
// widget deleted mid-way takes its transitions with it.
namespace QLTransition {

// The far end of a row's arrival (where it comes from) or leave (where it goes): always transparent,
// plus whatever is given here.
struct Far {
    // Scaled to this fraction of its size, e.g. 0.85 (1: no scale).
    qreal scale = 1;
    // The point of the row the scale keeps still.
    Qt::Alignment anchor = Qt::AlignCenter;
    // Moved by this many pixels, e.g. {0, 12} for 12 down.
    QPointF offset;
    // Moved in from (or out to) this edge by the row's own size, in addition to `offset`.
    std::optional<Qt::Edge> edge;
    // Blurred by this radius in pixels, sharpening on the way in (0: sharp all the way).
    qreal blur = 0;
};

// A row that has just been made comes in from `from`. Call it once the row is in its layout on a shown
// page: a row still being made has no window yet and would take its end state at once (KeyedRows calls
// its setArrival hook at the right moment).
void arrive(QWidget* row, const Far& from, const QLMotion::Animation& animation, const LowPower* power);
// A row that goes leaves towards `to`; `done` is called from the event loop once it has left (also
// when nothing moved), which is where the caller takes the row out and deletes it. The leaving row
// takes no pointer input.
void leave(QWidget* row, const Far& to, const QLMotion::Animation& animation, const LowPower* power,
           std::function<void()> done);

// Animates the widget's opacity (the whole widget with its children) to `opacity`; at 1 the widget
// draws directly again.
void fadeTo(QWidget* widget, qreal opacity, const QLMotion::Animation& animation, const LowPower* power);
// The opacity asked for last (1 when none was).
[[nodiscard]] qreal opacity(const QWidget* widget);

// Changes what a widget shows with a cross-fade from its old look: the look is taken, `change` is
// called (set the label's text, the widget's content), and the old look fades out as the new one
// fades in.
void swap(QWidget* widget, const std::function<void()>& change, const QLMotion::Animation& animation,
          const LowPower* power);
// How a symbol replace moves besides its scale: in place, or down-up (the old one sinks by half the
// widget's height as it goes, the new one rises into place from there).
enum class SymbolMove { inPlace, downUp };
// As swap(), for a symbol: the old one shrinks and fades out about the centre while the new one grows
// into its place (under reduced motion a cross-fade, in place).
void replaceSymbol(QWidget* widget, const std::function<void()>& change, const QLMotion::Animation& animation,
                   const LowPower* power, SymbolMove move = SymbolMove::inPlace);

// Gives a figure a new text, rolling the characters that changed: lined up from the end (where the ones
// of a count stand), the old ones slide up and out as the new ones rise into their place (the other
// way when `countsDown`); the characters that stay stand still. The text is the new one at once; a
// figure not shown takes it without a roll; under reduced motion the characters cross-fade in place.
void rollTo(QLText* figure, const QString& text, const QLMotion::Animation& animation, const LowPower* power,
            bool countsDown = false);

// Gives a widget a new size on the motion, as a capsule grows when a row comes into it: `change` is
// called (show or hide what the widget holds), then its height, its width or both (`directions`) run
// from the size shown before the change to its new size hint (a widget whose height follows its width
// measured at the width it has), kept within the limits it had. Meanwhile the kit holds that size as
// the widget's fixed size, so the layout it sits in follows each step; once settled the hold goes and
// the widget sizes itself as before. Its own layout lays its rows out in the size shown: rows that
// must keep their size while it grows belong in a widget that places them itself and clips them.
// At once under low power or when the widget is not shown (and when the size does not change); a new
// change mid-way starts from the size shown then. Recorded as `size`; `moves` unless reduced.
void resize(QWidget* widget, const std::function<void()>& change, const QLMotion::Animation& animation,
            const LowPower* power, Qt::Orientations directions = Qt::Vertical);

// What a widget was last asked for, so a screen (and its tests) can tell which motion started.
// `size`: a widget that takes a new size on the motion (a capsule that grows); `glide`: a row that stays
// while others come or go moves to its new place.
enum class Transition { arrival, leave, opacity, swap, symbol, roll, size, glide };

// The number's roll for words a widget paints itself (a button's label, a badge's count): the widget
// keeps one, starts it when its words change (its words are the new ones at once), and draws its words
// through paint(). It rolls as rollTo() rolls a figure, on the same switches, through drive(), so it
// is recorded as the widget's roll; unlike rollTo() it needs no effect, so it rolls inside a widget
// that is itself drawn through one.
class PaintedRoll {
public:
    PaintedRoll();
    ~PaintedRoll();
    PaintedRoll(const PaintedRoll&) = delete;
    PaintedRoll& operator=(const PaintedRoll&) = delete;

    // Rolls `widget`'s words from `from` to `to` (counting up unless `countsDown`); nothing when they
    // are the same. A roll under way gives way to the new one.
    void start(QWidget* widget, const QString& from, const QString& to, const QLMotion::Animation& animation,
               const LowPower* power, bool countsDown = false);
    // Draws `text` in `box`, placed by `alignment`, in the painter's font and pen colour: while a roll
    // to these words runs, the characters that changed stand where the roll has them; otherwise plainly.
    void paint(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text) const;
    [[nodiscard]] bool rolling() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// For a widget that draws a transition itself (a button that paints its own symbol): runs `step` from
// 0 to 1 on what the switches leave of `animation` (a spring may pass 1 on its way), the last call with
// `done`; at once under low power or when the widget is not shown. Records it as the widget's run and
// answers whether it may scale or move (`moves`, unless reduced or at once). A new drive of the widget
// replaces the one under way, which then never reports `done`.
bool drive(QWidget* widget, Transition transition, const QLMotion::Animation& animation, const LowPower* power, bool moves,
           std::function<void(qreal progress, bool done)> step);

// Where the old and the new symbol of a replace stand at `progress` (0 ... 1): each one's opacity and
// its scale about the symbol's centre. The old one goes in the first part of the change, the new one
// comes in the last; without `moves` they only cross-fade.
struct SymbolShares {
    qreal oldOpacity = 0;
    qreal oldScale = 1;
    qreal newOpacity = 1;
    qreal newScale = 1;
};
[[nodiscard]] SymbolShares symbolShares(qreal progress, bool moves);
// As symbolShares, for a replace that ends in a bounce: the change takes the first half of the run,
// then the new symbol swells by up to `depth` of its size and settles (a spring's overshoot past the
// end squeezes it a little first). Without `moves` a plain cross-fade.
[[nodiscard]] SymbolShares bouncingSymbolShares(qreal progress, bool moves, qreal depth = 0.2);
struct Run {
    Transition transition = Transition::arrival;
    // The curve it runs on: a spring (with its response and damping), the 0.18 s ease-in-out when
    // reduced, or the given curve. Empty (no duration) when it showed its end state at once.
    QLMotion::Animation animation;
    // It scales or moves (false under reduced motion and whenever it fades only).
    bool moves = false;
    // Nothing moved: low power, a widget not on screen or with an effect of its own (or, for a size,
    // one that stays the size it was).
    bool atOnce = false;
};
[[nodiscard]] std::optional<Run> lastRun(const QWidget* widget);
// Some transition of the widget is under way.
[[nodiscard]] bool running(const QWidget* widget);

}
