#include "Quorlith/Graph/OrbitQuadtree.h"

#include <algorithm>
#include <cmath>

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
    qsizetype out = 0;
    qint32* const st = stack_.data();
    qsizetype depth = 0;
    st[depth++] = 0;
    while (depth > 0) {
        const Cell& c = cells_[size_t(st[--depth])];
        if (c.body >= 0) {
            for (qint32 b = c.body; b >= 0 && out < count; b = next_[size_t(b)]) order_[size_t(out++)] = b;
        } else if (c.body == -2) {
            // At most 31 levels of four children: far inside the stack.
            for (const qint32 k : {c.c3, c.c2, c.c1, c.c0})
                if (k >= 0 && depth < qsizetype(stack_.size())) st[depth++] = k;
        }
    }
    // Bodies an overflowed build never placed cannot happen (it rebuilds), but the order stays whole.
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
                if (c.c0 >= 0) st[depth++] = c.c0;
                if (c.c1 >= 0) st[depth++] = c.c1;
                if (c.c2 >= 0) st[depth++] = c.c2;
                if (c.c3 >= 0) st[depth++] = c.c3;
            }
        } else if (c.mass == 1) {
            // A leaf of one body: its centre is the body's own position, no trip to the arrays.
            if (c.body == i) continue;
            float dx = c.mx - x, dy = c.my - y;
            if (dx == 0 && dy == 0) {
                dx = float(i % 7) * 0.01f - 0.03f;
                dy = float(i % 5) * 0.01f - 0.02f;
            }
            const float f = s / std::max(dx * dx + dy * dy, 1.0f);
            fx += dx * f;
            fy += dy * f;
        } else {
            for (qint32 b = c.body; b >= 0; b = next[b]) {
                if (b == i) continue;
                float dx = xs[b] - x, dy = ys[b] - y;
                if (dx == 0 && dy == 0) {
                    // Coincident: a small push that differs by body, never a division by zero.
                    dx = float(i % 7) * 0.01f - 0.03f;
                    dy = float(i % 5) * 0.01f - 0.02f;
                }
                const float f = s / std::max(dx * dx + dy * dy, 1.0f);
                fx += dx * f;
                fy += dy * f;
            }
        }
    }
    return {fx, fy};
}
