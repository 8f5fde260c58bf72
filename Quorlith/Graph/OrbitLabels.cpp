/*
 * Chooses, measures, lays out and draws the names and pulse rings over a graph. A paint draws the
 * rings, asks for the current choice, fetches one prepared text per chosen node and places it at
 * the node's present screen position. The choice, the sizes and the texts are cached separately:
 * sizes by node position, texts by slug, so a reset has to drop them together. Choosing is
 * throttled by the clock, while positions are computed afresh in each paint, so names follow the
 * camera between choices.
 */
#include "Quorlith/Graph/OrbitLabels.h"

#include "Quorlith/Graph/OrbitCamera.h"
#include "Quorlith/Graph/OrbitEngine.h"
#include "Quorlith/Wire/ServerText.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

QColor labelGrey(double level, double alpha = 1) { return QColor::fromRgbF(float(level), float(level), float(level), float(alpha)); }

}

OrbitLabels::OrbitLabels() {
    // The styles are sized in pixels, as the rest of the kit's text is.
    nameFont_ = QGuiApplication::font();
    // These sizes and weights must match the ones written into the styles in textFor: labelSize
    // measures with these fonts, and the laid-out text is given the measured width.
    nameFont_.setPixelSize(11);
    nameFont_.setWeight(QFont::Medium);
    detailFont_ = QGuiApplication::font();
    detailFont_.setPixelSize(10);
    detailFont_.setWeight(QFont::Normal);
}

void OrbitLabels::reset() {
    items_.clear();
    sizes_.clear();
    detailSizes_.clear();
    // Makes the next choose run whatever the clock says, since the list it would otherwise return
    // has just been emptied.
    stale_ = true;
    // Node indices are renumbered by every load; texts are kept by slug, but a renamed node must not
    // keep its old name either.
    pool_.clear();
}

QString OrbitLabels::linkLine(qsizetype links) {
    if (links == 0) return QStringLiteral("No links yet");
    if (links == 1) return QStringLiteral("1 link");
    return QStringLiteral("%1 links").arg(links);
}

QStringList OrbitLabels::detailLines(const OrbitEngine& engine, int i) {
    const OrbitGraph* graph = engine.graph();
    const auto& ix = engine.index();
    // A missing graph or index, or a position out of range, gives no lines at all, not even the
    // one for the links.
    if (!graph || !ix || i < 0 || i >= graph->nodes.size()) return {};
    const OrbitGraph::Node& node = graph->nodes.at(i);
    QStringList lines;
    const QString preview = node.preview.value_or(QString()).trimmed();
    if (!preview.isEmpty()) {
        // A preview of 48 graphemes passes whole; one of 49 becomes 48 and an ellipsis. Counting
        // graphemes keeps a cut from splitting a composed character.
        lines.append(graphemeCount(preview) >= 49 ? graphemePrefix(preview, 48) + QChar(0x2026) : preview);
    } else if (node.community) {
        // Reached also when the preview holds nothing but white space. A community without a label
        // adds no line, which leaves the links line alone.
        if (const auto label = graph->communityLabel(node.community)) lines.append(*label);
    }
    lines.append(linkLine(ix->neighbors.value(i).size()));
    return lines;
}

QSizeF OrbitLabels::labelSize(const OrbitEngine& engine, int i, bool detail) {
    // The same node has two sizes, with and without its detail lines, so each form has its own
    // cache. Entries are keyed by position and hold only until the next reset.
    auto& cache = detail ? detailSizes_ : sizes_;
    if (const auto found = cache.constFind(i); found != cache.constEnd()) return *found;
    const OrbitGraph* graph = engine.graph();
    const QString name = graph && i >= 0 && i < graph->nodes.size() ? graph->nodes.at(i).name : QString();
    const QFontMetricsF names(nameFont_);
    // Rounded up, then capped: a name 87.3 wide takes 88, one 300 wide takes 220. textFor elides
    // at the same cap, so the text fits the size reported here.
    double w = std::min(std::ceil(names.horizontalAdvance(name)), maxWidth);
    double h = std::ceil(names.height());
    if (detail) {
        const QFontMetricsF details(detailFont_);
        for (const QString& line : detailLines(engine, i)) {
            w = std::max(w, std::min(std::ceil(details.horizontalAdvance(line)), maxWidth));
            h += std::ceil(details.height());
        }
    }
    const QSizeF size(w, h);
    cache.insert(i, size);
    return size;
}

const QList<OrbitLabels::Item>& OrbitLabels::choose(const OrbitEngine& engine, double now) {
    if (!stale_ && now - chosenAt_ < 0.1) return items_;
    const auto& ix = engine.index();
    // Leaves stale_ set, so the first call that finds a graph chooses at once instead of waiting
    // out the interval.
    if (!engine.graph() || !ix) return items_;
    stale_ = false;
    chosenAt_ = now;

    QList<int> candidates;
    QSet<int> focus;
    // May list a node twice, for instance a neighbour shared by the selected and the hovered node;
    // the seen set below drops the repeats.
    const auto addFocus = [&](int n) {
        if (n < 0 || n >= ix->neighbors.size()) return;
        candidates.append(n);
        focus.insert(n);
        for (const qint32 other : ix->neighbors.at(n)) {
            candidates.append(other);
            focus.insert(other);
        }
    };
    if (engine.selected()) addFocus(*engine.selected());
    if (engine.hover() && engine.hover() != engine.selected()) addFocus(*engine.hover());

    const OrbitCamera& camera = engine.camera();
    // Fades the other names in with the zoom: 0 up to zoom 2, 0.5 at 2.75, and 1 from 3.5 on. At 0
    // they are not even candidates.
    const double z = std::clamp((camera.zoom - 2.0) / 1.5, 0.0, 1.0);
    // Appended after the focus nodes, so those take their places and their share of maxItems
    // first.
    if (z > 0) candidates.append(QList<int>(engine.byDegree().begin(), engine.byDegree().end()));

    const QRectF area = QRectF(QPointF(0, 0), engine.size).adjusted(4, 4, -4, -4);
    const double k = engine.k();
    QList<Item> placedItems;
    QList<QRectF> placed;
    QSet<int> seen;
    for (const int i : candidates) {
        if (seen.contains(i)) continue;
        seen.insert(i);
        if (!engine.shown(i)) continue;
        const QPointF p = engine.screenPoint(i);
        const double r = std::max(0.9, k * double(engine.radius()[size_t(i)]));
        // The centre may lie up to one radius outside the area, so a node that is partly in view
        // still qualifies.
        if (!area.adjusted(-r, -r, r, r).contains(p)) continue;
        const bool isFocus = focus.contains(i);
        double alpha = 1;
        if (!isFocus) {
            // Radius 4 gives 0, 5.5 gives 0.5 and 7 gives 1, multiplied by the zoom's share:
            // radius 5.5 at zoom 2.75 ends at 0.25.
            alpha = std::clamp((r - 4) / 3, 0.0, 1.0) * z;
            if (alpha <= 0.02) {
                // Ending the loop loses no focus node, because they all stand earlier in the list.
                // From radius 4 up the low alpha may come from the zoom, so only this node is
                // passed over.
                if (r < 4) break;  // sorted by degree: every later node is as small
                continue;
            }
        }
        const bool detail = r >= 16 && ix->marks.value(i) != OrbitGraph::Mark::bot;
        const QSizeF size = labelSize(engine, i, detail);
        // Slides the label sideways to stay in the area. One wider than the area ends up left of
        // it and fails the containment test below, as does a label reaching past the bottom, which
        // is not moved; focus nodes are no exception.
        double x = std::max(p.x() - size.width() / 2, area.left());
        x = std::min(x, area.right() - size.width());
        const QRectF rect(x, p.y() + r + 3, size.width(), size.height());
        if (!area.contains(rect)) continue;
        if (!isFocus) {
            // Keeps 8 pixels free at the sides and 4 above and below. Focus labels skip this test
            // and may overlap one another, but their rectangles are recorded, so later names avoid
            // them.
            const QRectF clear = rect.adjusted(-8, -4, 8, 4);
            if (std::any_of(placed.cbegin(), placed.cend(), [&clear](const QRectF& other) { return clear.intersects(other); }))
                continue;
        }
        placed.append(rect);
        placedItems.append({i, alpha, detail, size});
        if (placedItems.size() == maxItems) break;
    }
    items_ = std::move(placedItems);
    return items_;
}

// Needs a graph and a valid position, which paint checks before calling. The reference points into
// pool_, so use it before the next call, which may insert and move entries. A slug has one entry:
// switching between plain and detail replaces it.
OrbitLabels::Text& OrbitLabels::textFor(const OrbitEngine& engine, int i, bool detail, QSizeF size) {
    const OrbitGraph::Node& node = engine.graph()->nodes.at(i);
    auto found = pool_.find(node.slug);
    if (found != pool_.end() && found->detail == detail) return *found;
    // One static text of centred lines: the name, then (for a detail label) the detail lines.
    const QFontMetricsF names(nameFont_);
    // The colours become part of the stored text, which is why paint empties the pool when the
    // dark setting changes.
    const bool dark = engine.dark;
    // Names are plain text inside rich text, so an ampersand or angle bracket must be escaped.
    // Eliding comes first; cutting afterwards could split an escape sequence and would measure the
    // wrong characters.
    const auto html = [](const QString& text) { return text.toHtmlEscaped(); };
    QString rich = QStringLiteral("<div align=\"center\" style=\"color:%1;font-size:11px;font-weight:500\">%2</div>")
                       .arg(labelGrey(dark ? 0.92 : 0.1).name(), html(names.elidedText(node.name, Qt::ElideRight, maxWidth)));
    if (detail) {
        const QFontMetricsF details(detailFont_);
        for (const QString& line : detailLines(engine, i))
            rich += QStringLiteral("<div align=\"center\" style=\"color:%1;font-size:10px;font-weight:400\">%2</div>")
                        .arg(labelGrey(dark ? 0.7 : 0.35).name(), html(details.elidedText(line, Qt::ElideRight, maxWidth)));
    }
    Text text;
    text.detail = detail;
    text.text.setTextFormat(Qt::RichText);
    text.text.setText(rich);
    // The centred lines need a width to be centred in; this is the one labelSize measured, so the
    // text fills the rectangle chosen for it.
    text.text.setTextWidth(size.width());
    text.text.prepare(QTransform(), nameFont_);
    return *pool_.insert(node.slug, std::move(text));
}

QList<OrbitLabels::Ring> OrbitLabels::rings(const OrbitEngine& engine, double reference) {
    QList<Ring> rings;
    for (auto it = engine.pulses().cbegin(); it != engine.pulses().cend(); ++it) {
        // Age as a fraction of the pulse's life: 0.45 seconds gives 0.5, hence radius 15 and
        // strength 0.5. Pulses that start after the reference or have run their life are left out.
        const double l = (reference - it.value()) / pulseLife;
        if (l < 0 || l >= 1 || it.key() >= engine.count()) continue;
        rings.append({engine.screenPoint(it.key()), 6 + 18 * l, 1 - l});
    }
    return rings;
}

bool OrbitLabels::paint(QPainter& painter, OrbitEngine& engine, const QRectF& bounds, double now, double reference) {
    if (!engine.graph() || !engine.index()) return false;
    if (dark_ != engine.dark) {
        pool_.clear();
        dark_ = engine.dark;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // The rings lie under the names.
    const QList<Ring> alive = rings(engine, reference);
    // All rings are stroked as one path at the strongest ring's strength. A living ring has a
    // strength above 0, so 0 here means none is alive, which the return value relies on.
    double strength = 0;
    QPainterPath path;
    for (const Ring& ring : alive) {
        path.addEllipse(ring.centre, ring.radius, ring.radius);
        strength = std::max(strength, ring.strength);
    }
    if (strength > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(labelGrey(engine.dark ? 0.92 : 0.1, 0.7 * strength), 1.2));
        painter.drawPath(path);
    }

    const QList<Item>& chosen = choose(engine, now);
    const auto& lit = engine.litNodes();
    const QRectF inner = bounds.adjusted(4, 4, -4, -4);
    // Text drawn at an opacity leaves the raster engine's glyph blits for single-pixel spans handed to
    // its thread pool, some hundred times slower: a fading or dimmed name is drawn at full strength
    // into a scratch image and laid on at its opacity, where the painter reaches the pixels 1:1.
    const QTransform device = painter.deviceTransform();
    // paintFaded takes m11 as the scale for both axes and works in device pixels, so it is used
    // only under a translation or an equal positive scale. Otherwise the text is drawn directly at
    // its opacity.
    const bool scratch = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster && !painter.hasClipping() &&
                         device.type() <= QTransform::TxScale && device.m11() > 0 && device.m11() == device.m22();
    QSet<QString> seen;
    for (const Item& item : chosen) {
        if (item.i >= engine.count()) continue;
        const QString& slug = engine.graph()->nodes.at(item.i).slug;
        seen.insert(slug);
        Text& text = textFor(engine, item.i, item.detail, item.size);
        const QPointF p = engine.screenPoint(item.i);
        const double r = engine.screenRadius(item.i).first;
        // Clamped again because the camera may have moved since the choice; size and alpha still
        // come from the chosen item.
        double x = std::max(p.x() - item.size.width() / 2, inner.left());
        x = std::min(x, inner.right() - item.size.width());
        // Dimming multiplies the fade: alpha 0.5 on a node outside the lit set gives 0.06.
        const double opacity = item.alpha * (lit && !lit->contains(item.i) ? 0.12 : 1.0);
        const QPointF at(x, p.y() + r + 3);
        if (scratch && opacity < 1) {
            paintFaded(painter, device, at, text.text, opacity);
            continue;
        }
        painter.setOpacity(opacity);
        painter.drawStaticText(at, text.text);
    }
    // Layouts are kept while names come and go under a moving camera; past a few hundred, the ones
    // not shown now go.
    if (pool_.size() > 4 * maxItems) {
        // Starts above 560 entries. Erasing returns the next iterator, so only the kept entries
        // advance it by hand.
        for (auto it = pool_.begin(); it != pool_.end();) {
            if (seen.contains(it.key())) ++it;
            else it = pool_.erase(it);
        }
    }
    painter.restore();
    return strength > 0;
}

void OrbitLabels::paintFaded(QPainter& painter, const QTransform& device, QPointF at, const QStaticText& text, double opacity) {
    if (opacity <= 0) return;
    // The scratch's pixels lie on the view's, and the text keeps its place within its first pixel, so
    // its glyphs are the ones drawn straight onto the view.
    const double scale = device.m11();
    const QPointF place = device.map(at);
    // One pixel further up and left leaves room for glyph edges. A place at 10.6 gives origin 9,
    // and the text starts at 1.6 in the scratch, keeping its fraction of 0.6.
    const QPoint origin(int(std::floor(place.x())) - 1, int(std::floor(place.y())) - 1);
    const QSize pixels(int(std::ceil(text.size().width() * scale)) + 4, int(std::ceil(text.size().height() * scale)) + 4);
    // The scratch only ever grows and may be larger than this text, so clearing, clipping and
    // copying are all limited to the pixels needed now.
    if (scratch_.width() < pixels.width() || scratch_.height() < pixels.height())
        scratch_ = QImage(pixels.expandedTo(scratch_.size()), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y) std::fill_n(reinterpret_cast<quint32*>(scratch_.scanLine(y)), pixels.width(), 0u);
    {
        // Lives in its own block so that it has finished painting before the image is read below.
        QPainter inner(&scratch_);
        inner.setRenderHints(painter.renderHints());
        inner.setFont(painter.font());
        inner.setClipRect(QRect(QPoint(0, 0), pixels));
        inner.setTransform(QTransform::fromScale(scale, scale));
        // Divided by the scale because the transform multiplies it back: 1.6 pixels at scale 2 is
        // passed as 0.8.
        inner.drawStaticText((place - QPointF(origin)) / scale, text);
    }
    painter.save();
    // Cancels the whole device transform, so the origin below is in device pixels and the image is
    // not scaled a second time.
    painter.setWorldTransform(device.inverted() * painter.worldTransform());
    painter.setOpacity(opacity);
    painter.drawImage(QPointF(origin), scratch_, QRectF(QPointF(0, 0), QSizeF(pixels)));
    painter.restore();
}
