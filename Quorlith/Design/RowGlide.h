#pragma once

#include <QtGlobal>

// A row that stays on its way from where it showed to its new place (tops in its column), as keyed rows
// and the virtual column glide them.
struct RowGlide {
    int from = 0;
    int to = 0;
    qreal progress = 0;
    // Where the row stands now.
    [[nodiscard]] int at() const { return from + qRound((to - from) * progress); }
    // Whether a row of `height` is seen in the stretch top ... bottom where it stood or where it goes:
    // only then is it worth moving.
    [[nodiscard]] bool seen(int height, int top, int bottom) const {
        return (from < bottom && from + height > top) || (to < bottom && to + height > top);
    }
};
