#include "Quorlith/Design/VirtualColumn.h"

#include "Quorlith/Design/KeyedRows.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <limits>

// The column's motion: the rows that stay gliding to their new places, and its end following its last
// rows (or coming up after rows went from it), so what follows the column on the page moves with it.

int VirtualColumn::viewTop() const {
    return scroll_ ? mapFrom(scroll_->viewport(), QPoint(0, 0)).y() : std::numeric_limits<int>::min() / 2;
}

int VirtualColumn::shownTop(qsizetype index) const {
    const auto glided = glides_.constFind(keys_.at(index));
    return glided != glides_.cend() ? glided->at() : tops_.at(index);
}

void VirtualColumn::startGlides(const QHash<QString, int>& was, int viewTopBefore) {
    // The view's stretch now, and how far it moved since `was` (following the rows above it).
    const int top = viewTop();
    const int bottom = scroll_ ? top + scroll_->viewport()->height() : std::numeric_limits<int>::max() / 2;
    const int moved = scroll_ ? top - viewTopBefore : 0;
    const QPointer<VirtualColumn> self(this);
    for (auto it = was.cbegin(); it != was.cend(); ++it) {
        const QString& key = it.key();
        QWidget* row = made_.value(key);
        const qsizetype index = index_.value(key, -1);
        if (!row || index < 0 || hidden_.contains(key)) continue;
        const int to = tops_.at(index);
        // Where it showed, in the column as the view stands now.
        const int from = it.value() + moved;
        if (from == to) continue;
        const int height = heights_.at(index);
        const Glide glide{{from, to, 0}, row};
        if (!glide.seen(height, top, bottom) || personAtRow(row) || !openPopupsOf(row).isEmpty()) {
            glides_.remove(key);
            row->move(0, to);
            continue;
        }
        glides_.insert(key, glide);
        row->move(0, from);
        const QPointer<QWidget> alive(row);
        glide_(row, [self, key, alive](qreal progress, bool done) {
            if (!self) return;
            const auto glided = self->glides_.find(key);
            if (glided == self->glides_.end() || glided->row != alive) return;
            glided->progress = done ? 1.0 : progress;
            if (alive) alive->move(0, glided->at());
            if (done) self->glides_.erase(glided);
            // The column's end goes with its last rows, and what follows it on the page with it.
            if (self->sizeHint().height() != self->height()) self->updateGeometry();
            // The hairlines go with the rows.
            self->update();
        });
    }
    if (sizeHint().height() != height()) updateGeometry();
}

void VirtualColumn::closeEnd(int from) {
    // Rows that went from the column's end fade where they stood while the end comes up to where the
    // rows now end, on the rows' motion, so what follows the column moves with it (not at once, with
    // the going rows cut off). Without a glide, or when the end does not come up, it stands at once.
    end_.running = false;
    if (!glide_ || from <= shownExtent()) return;
    end_ = {from, 0, true};
    const QPointer<VirtualColumn> self(this);
    glide_(this, [self](qreal progress, bool done) {
        if (!self) return;
        self->end_.progress = done ? 1.0 : progress;
        if (done) self->end_.running = false;
        if (self->sizeHint().height() != self->height()) self->updateGeometry();
    });
    if (sizeHint().height() != height()) updateGeometry();
}

int VirtualColumn::shownExtent() const {
    const int rows = rowsExtent();
    if (!end_.running) return rows;
    // A spring passing its end never takes the column above its rows.
    return std::max(rows, end_.from + qRound((rows - end_.from) * end_.progress));
}

int VirtualColumn::rowsExtent() const {
    if (glides_.isEmpty()) return total_;
    // The last shown row's bottom where its glide has it, and no gliding row's below it cut off.
    int extent = total_;
    for (qsizetype i = keys_.size() - 1; i >= 0; --i) {
        if (hidden_.contains(keys_.at(i))) continue;
        if (const auto glided = glides_.constFind(keys_.at(i)); glided != glides_.cend()) extent = glided->at() + heights_.at(i);
        break;
    }
    for (auto it = glides_.cbegin(); it != glides_.cend(); ++it) extent = std::max(extent, it->at() + heights_.value(index_.value(it.key())));
    return extent;
}
