#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotMotion.h"

#include <QPointF>

class QPainter;

// One frame of a bot drawn from the head and eye values of a pose: the body in the look's colour,
// two eyes with their expressions (cross-faded while they change), and the face's mouth and
// wearable. Turning the head narrows the whole bot, slides the face with the turn, draws the eyes
// together and hides the face when the bot shows its back. Squash, scale, tilt, spin and hop are the
// caller's (BotView::paintPose).
//
//        ┌──────── s ────────┐
//        │   ( eye ) ( eye ) │   eye row centred, spread S·s, moved by gaze and turn
//        │       \___/       │   mouth 0.17 s below the centre (+ eye lift Y)
//        └───────────────────┘
struct Bot3D {
    BotLook look;
    double size = 40;
    double yaw = 0;
    double pitch = 0;
    QPointF gaze;
    double lid = 1;
    BotEyes eyes;
    BotEyes fromEyes;
    double morph = 1;
    double swirl = 0;

    // A Bot3D of a pose's head and eye values.
    [[nodiscard]] static Bot3D of(const BotLook& look, double size, const BotPose& pose);

    // Draws into the square (0, 0, size, size) of the painter's current coordinates.
    void paint(QPainter& painter) const;

    // Facing: cos(yaw) × cos(pitch). The face shows only while it is above 0.05.
    [[nodiscard]] double facing() const;
    [[nodiscard]] double faceOpacity() const { return facing() > 0.05 ? 1.0 : 0.0; }
    // The whole bot's scale about its centre: (max(|cos yaw|, 0.08), max(|cos pitch|, 0.08)).
    [[nodiscard]] QPointF bodyScale() const;
    // Whether the mouth (s ≥ 32) and the wearable (s ≥ 28) are drawn.
    [[nodiscard]] bool drawsMouth() const;
    [[nodiscard]] bool drawsWear() const;

    // One glyph of the cross-fade: its kind, scale and opacity.
    struct Glyph {
        BotEyeKind kind;
        double scale;
        double opacity;
        friend bool operator==(const Glyph&, const Glyph&) = default;
    };
    // The glyphs of one eye, lowest first: the leaving kind under the arriving one while they differ.
    [[nodiscard]] static std::vector<Glyph> crossFade(BotEyeKind from, BotEyeKind to, double morph);
};
