#include "Quorlith/BotFace/Bot3D.h"

#include "Quorlith/BotFace/BotBake.h"
#include "Quorlith/BotFace/BotEyeGlyph.h"
#include "Quorlith/BotFace/BotShapes.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {
constexpr double radians = M_PI / 180.0;
}

Bot3D Bot3D::of(const BotLook& look, double size, const BotPose& pose) {
    Bot3D bot;
    bot.look = look;
    bot.size = size;
    bot.yaw = pose.yaw;
    bot.pitch = pose.pitch;
    bot.gaze = pose.gaze;
    bot.lid = pose.lid;
    bot.eyes = pose.eyes;
    bot.fromEyes = pose.fromEyes;
    bot.morph = pose.morph;
    bot.swirl = pose.swirl;
    return bot;
}

double Bot3D::facing() const { return std::cos(yaw * radians) * std::cos(pitch * radians); }

QPointF Bot3D::bodyScale() const {
    return {std::max(std::abs(std::cos(yaw * radians)), 0.08), std::max(std::abs(std::cos(pitch * radians)), 0.08)};
}

bool Bot3D::drawsMouth() const { return look.face && look.face->mouth != BotMouth::none && size >= 32; }
bool Bot3D::drawsWear() const { return look.face && look.face->wear != BotWear::none && size >= 28; }

std::vector<Bot3D::Glyph> Bot3D::crossFade(BotEyeKind from, BotEyeKind to, double m) {
    if (from == to) return {{to, 1.0, 1.0}};
    if (m < 1) return {{from, 1 - 0.5 * m, 1 - m}, {to, 0.5 + 0.5 * m, m}};
    return {{to, 0.5 + 0.5 * m, m}};
}

void Bot3D::paint(QPainter& painter) const {
    const double s = size;
    if (s <= 0) return;
    const BotFaceMetrics metrics = BotFaceMetrics::of(look.shape);
    const double E = metrics.eyeScale, S = metrics.eyeSpread, Y = metrics.eyeLift;
    const double u = facing();
    const double F = faceOpacity();
    const double sinYaw = std::sin(yaw * radians), sinPitch = std::sin(pitch * radians);
    const double gx = gaze.x(), gy = gaze.y();
    const BotEyeStyle style = look.face ? look.face->eyes : BotEyeStyle::pill;
    const QPointF centre(s / 2, s / 2);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole stack narrows about the centre as the head turns.
    const QPointF k = bodyScale();
    painter.translate(centre);
    painter.scale(k.x(), k.y());
    painter.translate(-centre);
    const double baseOpacity = painter.opacity();

    // 1. Body.
    painter.fillPath(botShapePath(look.shape, QRectF(0, 0, s, s)), colorFromHex(look.hex));

    // 2. Eye row.
    const QPointF rowShift((gx + 0.16 * sinYaw) * s, (Y + gy - 0.1 * sinPitch) * s);
    const double rowScale = (1 - std::min(0.8 * (std::abs(gx) + std::abs(gy)), 0.12)) * E;
    if (F > 0) {
        painter.save();
        painter.setOpacity(baseOpacity * F);
        painter.translate(centre + rowShift);
        painter.scale(rowScale, rowScale);
        const double a = (std::max(std::abs(u), 0.55) - 1) * S * s * 0.5;
        const double eyeCentre = S * s / 2 + 0.1 * s;
        for (int side = 0; side < 2; ++side) {
            const bool left = side == 0;
            const double x = left ? -eyeCentre - a : eyeCentre + a;
            const BotEyeKind k0 = left ? fromEyes.left : fromEyes.right;
            const BotEyeKind k1 = left ? eyes.left : eyes.right;
            painter.save();
            painter.translate(x, 0);
            painter.scale(1, std::max(0.0, lid));
            for (const Glyph& glyph : crossFade(k0, k1, morph)) {
                if (glyph.opacity <= 0) continue;
                painter.save();
                painter.setOpacity(baseOpacity * F * std::min(1.0, glyph.opacity));
                painter.scale(glyph.scale, glyph.scale);
                BotEyeGlyph::paint(painter, glyph.kind, s, swirl, style, QPointF(0, 0));
                painter.restore();
            }
            painter.restore();
        }
        painter.restore();
    }

    // 3. Mouth and wear.
    if (look.face) {
        const double squeeze = std::max(std::abs(u), 0.25);
        if (drawsMouth() && F > 0) {
            painter.save();
            painter.setOpacity(baseOpacity * F);
            painter.translate(centre + QPointF((0.16 * sinYaw + 0.8 * gx) * s, (Y + 0.8 * gy + 0.17 - 0.1 * sinPitch) * s));
            painter.scale(squeeze, 1);
            const QRectF frame(-0.1 * s, -0.03 * s, 0.2 * s, 0.06 * s);
            QPen pen(Qt::white, std::max(0.035 * s, 1.25), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            pen.setMiterLimit(10);
            painter.strokePath(botMouthPath(look.face->mouth, frame), pen);
            painter.restore();
        }
        if (drawsWear()) {
            if (look.face->wear == BotWear::glasses) {
                if (F > 0) {
                    painter.save();
                    painter.setOpacity(baseOpacity * F);
                    painter.translate(centre + rowShift);
                    painter.scale(squeeze, 1);
                    paintBotWear(painter, QPointF(0, 0), BotWear::glasses, E * s, look.hex);
                    painter.restore();
                }
            } else {
                paintBotWear(painter, centre, look.face->wear, s, look.hex);
            }
        }
    }
    painter.restore();
}
