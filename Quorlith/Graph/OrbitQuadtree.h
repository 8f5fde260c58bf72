#pragma once

#include <QtGlobal>
#include <utility>
#include <vector>

// The Barnes-Hut tree of the orbit layout: repulsion between all pairs of nodes in O(n log n). A flat
// array of square cells addressed by 32-bit index (the root is cell 0, children always come after
// their parent), bodies on (nearly) the same point chained in one leaf through `next`, and a traversal
// over an explicit stack. It holds only indices into the caller's position arrays; rebuilding reuses
// its arrays, so a steady-state build allocates nothing.
//
// The whole pass asks by group (`groups`, `forces`): the bodies of a small cell walk the tree once
// together, with the acceptance test made against their bounding box (a cell far enough from every
// body of the group), into a list of far cells and near bodies that each body then sums in a flat,
// branch-free loop. Any cell the group accepts each of its bodies would accept alone, so the sums are
// at least as close to the exact ones as the per-body walk's.
class OrbitQuadtree {
public:
    struct Cell {
        float mx = 0, my = 0;  // centre of mass of the bodies beneath
        float mass = 0;        // number of bodies beneath
        float size = 0;        // side of the square
        float x0 = 0, y0 = 0;  // corner with the smallest coordinates
        qint32 body = -1;      // -1 empty leaf, -2 internal, >= 0 the first body of a leaf's chain
        qint32 c0 = -1, c1 = -1, c2 = -1, c3 = -1;  // children: low x low y, high x low y, low x high y, high x high y
    };
    static constexpr int stackSize = 512;
    using Stack = std::vector<qint32>;
    // Bodies order()[begin, end) lie in one cell of at most `groupMass` bodies (or one leaf's chain).
    struct Group {
        qint32 begin = 0, end = 0;
    };
    static constexpr float groupMass = 64;
    // A walker's working lists, kept between passes (one per thread).
    struct Scratch {
        Stack stack = Stack(stackSize, 0);
        std::vector<float> farX, farY, farM;
        std::vector<float> nearX, nearY;
        std::vector<qint32> nearI;
    };

    OrbitQuadtree();

    // Rebuilds from the first `count` bodies (body i at xs[i], ys[i]).
    void build(const float* xs, const float* ys, qsizetype count);
    // The summed repulsion on body i with strength s (negative pushes apart), from the tree as last
    // built. Call only when `used() > 0`. The second form walks on a stack of the caller's own (a
    // worker's), so several bodies can be asked for at once from several threads.
    [[nodiscard]] std::pair<float, float> force(qsizetype i, const float* xs, const float* ys, float s);
    [[nodiscard]] std::pair<float, float> force(qsizetype i, const float* xs, const float* ys, float s, Stack& stack) const;

    // The repulsion with strength s on every body of `group`, written to rx[i], ry[i].
    void forces(const Group& group, const float* xs, const float* ys, float s, Scratch& scratch, float* rx, float* ry) const;
    [[nodiscard]] const std::vector<Group>& groups() const { return groups_; }

    [[nodiscard]] qsizetype used() const { return used_; }
    [[nodiscard]] const std::vector<Cell>& cells() const { return cells_; }
    [[nodiscard]] const std::vector<qint32>& next() const { return next_; }
    // The bodies in the order of the tree's leaves (neighbours in the plane next to each other): asking
    // for forces in this order walks the same cells one body after another, which keeps them in cache.
    [[nodiscard]] const std::vector<qint32>& order() const { return order_; }

private:
    bool insertAll(const float* xs, const float* ys, qsizetype count);
    void accumulate(const float* xs, const float* ys);
    void collectOrder(qsizetype count);

    std::vector<Cell> cells_;
    qsizetype used_ = 0;
    std::vector<qint32> next_;
    std::vector<qint32> order_;
    std::vector<Group> groups_;
    Stack stack_;
};
