/*
 * Draws strokes as shaded tubes that pass over and under one another without a depth buffer.
 * Strokes are first cut into short overlapping runs, each with one mean depth, and the runs are
 * sorted so that nearer ones are painted later. Each run then gets three passes in a fixed order:
 * erase a rim, lay the body colour, add a highlight. Because the rim removes pixels already drawn,
 * both the sorting and the pass order shape the result.
 */
#include "Quorlith/VoiceCore/Orb/TubePainter.h"
#include "Quorlith/VoiceCore/Orb/OrbMath.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace voice {

std::vector<TubeRun> tubeRuns(const std::vector<Stroke>& strokes) {
    std::vector<TubeRun> runs;
    for (int si = 0; si < int(strokes.size()); ++si) {
        const Stroke& stroke = strokes[size_t(si)];
        const int P = stroke.count();
        if (P < 2) continue;
        const int u = stroke.closed ? P : P - 1;
        // Each run starts one point early so that neighbours overlap at their flat ends. A closed
        // stroke of 8 points gives -1 to 6 and 5 to 8, where -1 wraps to point 7 and 8 to point 0.
        for (int v = 0;; v += 6) {
            TubeRun run;
            run.s = si;
            run.to = std::min(v + 6, u);
            run.from = v == 0 ? (stroke.closed ? -1 : 0) : v - 1;
            double sum = 0;
            // The mean starts at v, leaving out the overlap point; a stroke without depths gets 0.
            for (int k = v; k <= run.to; ++k)
                if (stroke.z && !stroke.z->empty()) sum += (*stroke.z)[size_t(k % P) % stroke.z->size()];
            run.z = sum / (run.to - v + 1);
            runs.push_back(run);
            if (v + 6 >= u) break;
        }
    }
    std::stable_sort(runs.begin(), runs.end(), [](const TubeRun& a, const TubeRun& b) { return a.z < b.z; });
    return runs;
}

void paintTubes(const std::vector<Stroke>& strokes, const FrameTube& tube, bool dark, const std::optional<Glow>& glow,
                QPainter& painter) {
    const std::vector<TubeRun> runs = tubeRuns(strokes);
    if (runs.empty()) return;
    const bool acts = glow && glow->amount > 0.005;
    const std::optional<Glow> shownGlow = acts ? glow : std::nullopt;
    double mx = 0, my = 0;
    // One centre for all strokes, so the light falls from the same side on the whole figure.
    if (acts) {
        int n = 0;
        for (const Stroke& stroke : strokes)
            for (size_t i = 0; i + 1 < stroke.pts.size(); i += 2) {
                mx += stroke.pts[i];
                my += stroke.pts[i + 1];
                ++n;
            }
        if (n > 0) {
            mx /= n;
            my /= n;
        }
    }
    const double ang = (tube.gradientSpin * tube.t + tube.gradientAngle) * M_PI / 180;
    const double G = clamp01(tube.gradient);
    const double k = (dark ? 0.6 : 0.45) * tube.shine;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const TubeRun& run : runs) {
        const Stroke& S = strokes[size_t(run.s)];
        const int P = S.count();
        // The remainder of -1 is negative in C++, hence the second modulo.
        auto at = [&](int i) { return ((i % P) + P) % P; };
        auto point = [&](int i) { return QPointF(S.pts[size_t(2 * at(i))], S.pts[size_t(2 * at(i) + 1)]); };
        auto shade = [&](int i) {
            const double a = S.a.empty() ? 1 : S.a[size_t(at(i)) % S.a.size()];
            return clamp01((a - 0.5) * tube.contrast + 0.5);
        };
        auto light = [&](int i) {
            if (!acts) return 1.0;
            const QPointF p = point(i);
            const double K = clamp01((std::sin(std::atan2(p.y() - my, p.x() - mx) + ang) + 1) / 2);
            // Smoothstep between dim and full light: K = 0.5 with G = 0.4 gives 1 - 0.5 x 0.4 =
            // 0.8.
            return 1 - (1 - K * K * (3 - 2 * K)) * G;
        };
        QPainterPath path(point(run.from));
        for (int i = run.from + 1; i <= run.to; ++i) path.lineTo(point(i));
        // Depth 0 keeps the stroke's own width, depth 1 scales it fully by z.
        const double W = (run.z * tube.depth + 1 - tube.depth) * S.w;

        // The rim: erases a band a little wider than the tube, cutting it off from the tubes behind.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.strokePath(path, QPen(Qt::black, 1.35 * W, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

        const QColor c0 = tubeColor(dark, tube, shownGlow, shade(run.from), light(run.from));
        const QPointF first = point(run.from), last = point(run.to);
        QBrush brush(c0);
        // Ends that nearly meet give a gradient no usable direction, so the flat start colour
        // stays.
        if (QLineF(first, last).length() > 0.5) {
            QLinearGradient gradient(first, last);
            gradient.setColorAt(0, c0);
            gradient.setColorAt(1, tubeColor(dark, tube, shownGlow, shade(run.to), light(run.to)));
            brush = QBrush(gradient);
        }
        painter.strokePath(path, QPen(brush, W, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));

        double N = 0;
        for (int i = run.from; i <= run.to; ++i) N += shade(i);
        N /= (run.to - run.from + 1);
        // Squaring favours bright runs: a mean shade of 0.5 with k = 0.6 gives an alpha of 0.15.
        N = clamp01(k * N * N);
        if (N > 0.01) {
            QColor white(Qt::white);
            white.setAlphaF(float(N));
            painter.strokePath(path.translated(-0.17 * W, -0.19 * W),
                               QPen(white, 0.32 * W, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        }
    }
    painter.restore();
}

}  // namespace voice
