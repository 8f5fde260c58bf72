#include "Quorlith/Graph/OrbitQuadtree.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Coincident bodies push through a small offset that differs by body, never a division by zero.
inline std::pair<float, float> coincidentOffset(qsizetype i) { return {float(i % 7) * 0.01f - 0.03f, float(i % 5) * 0.01f - 0.02f}; }

// The push of one body at (dx, dy) from body i, added to (fx, fy).
inline void addPush(qsizetype i, float dx, float dy, float s, float& fx, float& fy) {
    if (dx == 0 && dy == 0) std::tie(dx, dy) = coincidentOffset(i);
    const float f = s / std::max(dx * dx + dy * dy, 1.0f);
    fx += dx * f;
    fy += dy * f;
}

// A split cell's children go on the walk's stack (the caller has checked there is room for four).
inline void pushChildren(const OrbitQuadtree::Cell& c, qint32* st, qsizetype& depth) {
    if (c.c0 >= 0) st[depth++] = c.c0;
    if (c.c1 >= 0) st[depth++] = c.c1;
    if (c.c2 >= 0) st[depth++] = c.c2;
    if (c.c3 >= 0) st[depth++] = c.c3;
}

}  // namespace

OrbitQuadtree::OrbitQuadtree() : stack_(stackSize, 0) {}

void OrbitQuadtree::build(const float* xs, const float* ys, qsizetype count) {
    if (qsizetype(next_.size()) < count) next_.assign(size_t(count), -1);
    if (qsizetype(cells_.size()) < 2 * count + 64) cells_.assign(size_t(4 * count + 256), Cell{});
    // An overflowing build doubles the cells and starts over; the result is the same as a build that
    // had enough from the start.
    while (!insertAll(xs, ys, count)) cells_.assign(cells_.size() * 2, Cell{});
    accumulate(xs, ys);
    collectOrder(count);
}

void OrbitQuadtree::collectOrder(qsizetype count) {
    order_.resize(size_t(count));
    groups_.clear();
    qsizetype out = 0;
    qint32* const st = stack_.data();
    qsizetype depth = 0;
    st[depth++] = 0;
    // The open group: where its bodies began in the order, and the stack's depth below its cell.
    qint32 groupBegin = -1;
    qsizetype groupDepth = -1;
    while (depth > 0) {
        if (groupBegin >= 0 && depth == groupDepth) {
            groups_.push_back({groupBegin, qint32(out)});
            groupBegin = -1;
        }
        const qint32 index = st[--depth];
        const Cell& c = cells_[size_t(index)];
        if (groupBegin < 0 && c.mass > 0 && (c.body >= 0 || c.mass <= groupMass)) {
            groupBegin = qint32(out);
            groupDepth = depth;
        }
        if (c.body >= 0) {
            for (qint32 b = c.body; b >= 0 && out < count; b = next_[size_t(b)]) order_[size_t(out++)] = b;
        } else if (c.body == -2) {
            // At most 31 levels of four children: far inside the stack.
            for (const qint32 k : {c.c3, c.c2, c.c1, c.c0})
                if (k >= 0 && depth < qsizetype(stack_.size())) st[depth++] = k;
        }
    }
    if (groupBegin >= 0) groups_.push_back({groupBegin, qint32(out)});
    // Bodies an overflowed build never placed cannot happen (it rebuilds), but the order stays whole.
    if (out < count) groups_.push_back({qint32(out), qint32(count)});
    for (; out < count; ++out) order_[size_t(out)] = qint32(out);
}

bool OrbitQuadtree::insertAll(const float* xs, const float* ys, qsizetype count) {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (count > 0) {
        minX = maxX = xs[0];
        minY = maxY = ys[0];
        for (qsizetype i = 1; i < count; ++i) {
            minX = std::min(minX, xs[i]);
            maxX = std::max(maxX, xs[i]);
            minY = std::min(minY, ys[i]);
            maxY = std::max(maxY, ys[i]);
        }
    }
    const float side = std::max(1.0f, std::max(maxX - minX, maxY - minY)) * 1.001f;
    std::fill_n(next_.begin(), count, -1);

    Cell* const cells = cells_.data();
    const qsizetype capacity = qsizetype(cells_.size());
    cells[0] = Cell{};
    cells[0].size = side;
    cells[0].x0 = minX;
    cells[0].y0 = minY;
    qsizetype j = 1;

    // A new empty cell in quadrant q of `parent`, wired as that child.
    const auto child = [&](qsizetype parent, int q) -> qint32 {
        Cell& p = cells[parent];
        const float half = p.size * 0.5f;
        Cell made{};
        made.size = half;
        made.x0 = p.x0 + ((q & 1) ? half : 0.0f);
        made.y0 = p.y0 + ((q & 2) ? half : 0.0f);
        cells[j] = made;
        (&p.c0)[q] = qint32(j);
        return qint32(j++);
    };
    const auto quadrant = [&](const Cell& c, float x, float y) {
        const float half = c.size * 0.5f;
        return (x >= c.x0 + half ? 1 : 0) + (y >= c.y0 + half ? 2 : 0);
    };

    // Bodies go in in the previous build's leaf order when it is of the same bodies: positions move a
    // little between builds, so each insert walks the cells the one before it just walked.
    const bool reuse = qsizetype(order_.size()) == count;
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype n = reuse ? order_[size_t(k)] : k;
        const float x = xs[n], y = ys[n];
        qsizetype c = 0;
        int depth = 0;
        for (;;) {
            if (j + 2 >= capacity) {
                used_ = j;
                return false;
            }
            Cell& cell = cells[c];
            if (cell.body == -1) {
                cell.body = qint32(n);
                break;
            }
            if (cell.body >= 0) {
                const qint32 b = cell.body;
                if (depth > 30 || (std::fabs(xs[b] - x) < 0.001f && std::fabs(ys[b] - y) < 0.001f)) {
                    next_[size_t(n)] = next_[size_t(b)];
                    next_[size_t(b)] = qint32(n);
                    break;
                }
                // Split: the resident chain moves down one level into its quadrant.
                cells[c].body = -2;
                const qint32 moved = child(c, quadrant(cells[c], xs[b], ys[b]));
                cells[moved].body = b;
            }
            const int q = quadrant(cells[c], x, y);
            qint32 next = (&cells[c].c0)[q];
            if (next == -1) next = child(c, q);
            c = next;
            ++depth;
        }
    }
    used_ = j;
    return true;
}

void OrbitQuadtree::accumulate(const float* xs, const float* ys) {
    Cell* const cells = cells_.data();
    for (qsizetype c = used_ - 1; c >= 0; --c) {
        Cell& cell = cells[c];
        if (cell.body >= 0) {
            float sx = 0, sy = 0, m = 0;
            for (qint32 b = cell.body; b >= 0; b = next_[size_t(b)]) {
                sx += xs[b];
                sy += ys[b];
                m += 1;
            }
            cell.mass = m;
            cell.mx = sx / m;
            cell.my = sy / m;
        } else if (cell.body == -2) {
            float sx = 0, sy = 0, m = 0;
            for (const qint32 k : {cell.c0, cell.c1, cell.c2, cell.c3}) {
                if (k < 0) continue;
                const Cell& ch = cells[k];
                sx += ch.mx * ch.mass;
                sy += ch.my * ch.mass;
                m += ch.mass;
            }
            cell.mass = m;
            cell.mx = m > 0 ? sx / m : 0;
            cell.my = m > 0 ? sy / m : 0;
        } else {
            cell.mass = 0;
        }
    }
}

std::pair<float, float> OrbitQuadtree::force(qsizetype i, const float* xs, const float* ys, float s) {
    return std::as_const(*this).force(i, xs, ys, s, stack_);
}

std::pair<float, float> OrbitQuadtree::force(qsizetype i, const float* xs, const float* ys, float s, Stack& stack) const {
    const float x = xs[i], y = ys[i];
    const Cell* const cells = cells_.data();
    const qint32* const next = next_.data();
    qint32* const st = stack.data();
    const qsizetype limit = qsizetype(stack.size());
    float fx = 0, fy = 0;
    st[0] = 0;
    qsizetype depth = 1;
    while (depth > 0) {
        const qsizetype noted = depth;
        const Cell& c = cells[st[--depth]];
        if (c.body == -2) {
            const float dx = c.mx - x, dy = c.my - y;
            const float r2 = dx * dx + dy * dy;
            if (r2 > c.size * c.size) {
                // Farther away than it is wide: the cell acts as one body.
                const float f = c.mass * s / std::max(r2, 1.0f);
                fx += dx * f;
                fy += dy * f;
            } else if (noted + 3 < limit) {
                pushChildren(c, st, depth);
            }
        } else if (c.mass == 1) {
            // A leaf of one body: its centre is the body's own position, no trip to the arrays.
            if (c.body != i) addPush(i, c.mx - x, c.my - y, s, fx, fy);
        } else {
            for (qint32 b = c.body; b >= 0; b = next[b]) {
                if (b != i) addPush(i, xs[b] - x, ys[b] - y, s, fx, fy);
            }
        }
    }
    return {fx, fy};
}

void OrbitQuadtree::forces(const Group& group, const float* xs, const float* ys, float s, Scratch& scratch, float* rx, float* ry) const {
    const qint32* const members = order_.data();
    if (group.end <= group.begin) return;
    float bx0 = xs[members[group.begin]], bx1 = bx0, by0 = ys[members[group.begin]], by1 = by0;
    for (qint32 k = group.begin + 1; k < group.end; ++k) {
        const qint32 b = members[k];
        bx0 = std::min(bx0, xs[b]);
        bx1 = std::max(bx1, xs[b]);
        by0 = std::min(by0, ys[b]);
        by1 = std::max(by1, ys[b]);
    }

    // The walk: far cells and near bodies for the whole group.
    scratch.farX.clear();
    scratch.farY.clear();
    scratch.farM.clear();
    scratch.nearX.clear();
    scratch.nearY.clear();
    scratch.nearI.clear();
    const Cell* const cells = cells_.data();
    const qint32* const next = next_.data();
    qint32* const st = scratch.stack.data();
    const qsizetype limit = qsizetype(scratch.stack.size());
    st[0] = 0;
    qsizetype depth = 1;
    while (depth > 0) {
        const qsizetype noted = depth;
        const Cell& c = cells[st[--depth]];
        if (c.body == -2) {
            // The nearest point of the group's box to the cell's centre of mass.
            const float ex = std::max({bx0 - c.mx, 0.0f, c.mx - bx1}), ey = std::max({by0 - c.my, 0.0f, c.my - by1});
            if (ex * ex + ey * ey > c.size * c.size) {
                scratch.farX.push_back(c.mx);
                scratch.farY.push_back(c.my);
                scratch.farM.push_back(c.mass);
            } else if (noted + 3 < limit) {
                pushChildren(c, st, depth);
            }
        } else if (c.mass == 1) {
            scratch.nearX.push_back(c.mx);
            scratch.nearY.push_back(c.my);
            scratch.nearI.push_back(c.body);
        } else {
            for (qint32 b = c.body; b >= 0; b = next[b]) {
                scratch.nearX.push_back(xs[b]);
                scratch.nearY.push_back(ys[b]);
                scratch.nearI.push_back(b);
            }
        }
    }

    // The far cells padded to whole vectors with empty ones (no mass, no push).
    while (scratch.farX.size() % 4 != 0) {
        scratch.farX.push_back(0);
        scratch.farY.push_back(0);
        scratch.farM.push_back(0);
    }
    const qsizetype farCount = qsizetype(scratch.farX.size()), nearCount = qsizetype(scratch.nearX.size());
    const float* const fX = scratch.farX.data();
    const float* const fY = scratch.farY.data();
    const float* const fM = scratch.farM.data();
    const float* const nX = scratch.nearX.data();
    const float* const nY = scratch.nearY.data();
    const qint32* const nI = scratch.nearI.data();
    for (qint32 k = group.begin; k < group.end; ++k) {
        const qint32 i = members[k];
        const float x = xs[i], y = ys[i];
        // Coincident bodies push through a small offset that differs by body, never a division by zero;
        // the body itself is left out.
        const auto [jx, jy] = coincidentOffset(i);
        float fx = 0, fy = 0;
        qsizetype j = 0, m = 0;
#if defined(__SSE2__)
        // Four at a time: the sums are most of the layout's time.
        const __m128 vx = _mm_set1_ps(x), vy = _mm_set1_ps(y), vs = _mm_set1_ps(s), one = _mm_set1_ps(1.0f);
        __m128 ax = _mm_setzero_ps(), ay = _mm_setzero_ps();
        for (; j < farCount; j += 4) {
            const __m128 dx = _mm_sub_ps(_mm_loadu_ps(fX + j), vx), dy = _mm_sub_ps(_mm_loadu_ps(fY + j), vy);
            const __m128 r2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
            const __m128 f = _mm_div_ps(_mm_mul_ps(_mm_loadu_ps(fM + j), vs), _mm_max_ps(r2, one));
            ax = _mm_add_ps(ax, _mm_mul_ps(dx, f));
            ay = _mm_add_ps(ay, _mm_mul_ps(dy, f));
        }
        const __m128 vjx = _mm_set1_ps(jx), vjy = _mm_set1_ps(jy), zero = _mm_setzero_ps();
        const __m128i vi = _mm_set1_epi32(i);
        for (; m + 4 <= nearCount; m += 4) {
            __m128 dx = _mm_sub_ps(_mm_loadu_ps(nX + m), vx), dy = _mm_sub_ps(_mm_loadu_ps(nY + m), vy);
            const __m128 same = _mm_and_ps(_mm_cmpeq_ps(dx, zero), _mm_cmpeq_ps(dy, zero));
            dx = _mm_or_ps(_mm_and_ps(same, vjx), _mm_andnot_ps(same, dx));
            dy = _mm_or_ps(_mm_and_ps(same, vjy), _mm_andnot_ps(same, dy));
            const __m128 self = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(nI + m)), vi));
            const __m128 r2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
            const __m128 f = _mm_andnot_ps(self, _mm_div_ps(vs, _mm_max_ps(r2, one)));
            ax = _mm_add_ps(ax, _mm_mul_ps(dx, f));
            ay = _mm_add_ps(ay, _mm_mul_ps(dy, f));
        }
        alignas(16) float lx[4], ly[4];
        _mm_store_ps(lx, ax);
        _mm_store_ps(ly, ay);
        fx = (lx[0] + lx[1]) + (lx[2] + lx[3]);
        fy = (ly[0] + ly[1]) + (ly[2] + ly[3]);
#endif
        for (; j < farCount; ++j) {
            const float dx = fX[j] - x, dy = fY[j] - y;
            const float f = fM[j] * s / std::max(dx * dx + dy * dy, 1.0f);
            fx += dx * f;
            fy += dy * f;
        }
        for (; m < nearCount; ++m) {
            if (nI[m] == i) continue;
            float dx = nX[m] - x, dy = nY[m] - y;
            if (dx == 0 && dy == 0) {
                dx = jx;
                dy = jy;
            }
            const float f = s / std::max(dx * dx + dy * dy, 1.0f);
            fx += dx * f;
            fy += dy * f;
        }
        rx[i] = fx;
        ry[i] = fy;
    }
}
