/*
 * Carries the orb from one frame to the next: sound and mood go into their followers, the resolved
 * preset builds the frame, the lean bends it, and the paint style is filled from the glow. The
 * order matters, because the frame reads the follower's fresh time and voice, and the colours read
 * the updated glow. The state between frames lives in the engine's members, so one engine should
 * serve one orb. The bounce runs on the press left by the previous frame.
 */
#include "Quorlith/VoiceCore/Orb/OrbEngine.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace voice {

// Resolves again only when the size, dots or dot size differ from the cached key, with -1 standing
// for an unset dot size. The returned reference points into the cache and dies at the next
// resolve.
const ResolvedPreset& OrbEngine::preset(const Input& input) {
    const std::vector<double> key{input.size, input.style.dots, input.style.dotSize.value_or(-1)};
    if (cache && cache->first.size() == key.size() && std::equal(key.begin(), key.end(), cache->first.begin()))
        return cache->second;
    ++resolves;
    cache.emplace(key, input.resolve(input.size));
    return cache->second;
}

OrbEngine::Step OrbEngine::advance(const Input& input, double time) {
    Step out;
    // A last of 0 means no frame has run yet, so one sixtieth of a second is assumed.
    double dt = 1.0 / 60;
    if (last != 0) {
        dt = time - last;
        // Time that stands still, runs backwards or is NaN gives a step of 0.
        if (!(dt > 0)) dt = 0;
        // After a pause of 2 s the orb moves on by 0.05 s instead of jumping.
        dt = std::min(dt, 0.05);
    }
    last = time;
    out.dt = dt;

    const ResolvedPreset& p = preset(input);
    const VoiceStyle& style = input.style;
    const double s = style.sensitivity * p.gain;
    // Other states fall through to silence, even with a source connected.
    const bool live = input.state == VoiceState::listening || input.state == VoiceState::speaking;
    if (live && input.source.kind == VoiceSource::Kind::meter && input.source.analyse) {
        if (const std::optional<VoiceMeterBlock> block = input.source.analyse())
            follower.feed(block->spectrum, block->level, block->binWidth, s, dt);
        else
            follower.silence();
    } else if (live && input.source.kind == VoiceSource::Kind::level && input.source.level) {
        follower.feed(input.source.level(), s);
    } else {
        follower.silence();
    }

    // Optional style values replace the preset's own, while sensitivity, drive gain and speed
    // multiply with it.
    FollowerConfig config;
    config.sensitivity = s;
    config.threshold = style.threshold;
    config.attack = style.attack.value_or(p.attack);
    config.release = style.release;
    config.idle = style.idle;
    config.driveGain = p.driveGain * style.voiceSpeed.value_or(p.voiceSpeed);
    config.calm = style.calm;
    config.rate = style.speed * p.speed;
    config.processing = input.state == VoiceState::processing;
    config.direction = input.direction;
    config.panSpeed = style.leanSpeed;
    out.voice = follower.step(config, input.still, dt);

    if (input.mood && input.mood->confidence > 0.001) {
        double amount = input.mood->confidence * style.moodStrength;
        // A NaN fails the comparison and becomes 0; 0.8 confidence at strength 1.5 gives 1.2, held
        // to 1.
        amount = amount > 0 ? std::min(amount, 1.0) : 0;
        glow.update(VoiceMood::color(input.mood->valence, input.mood->arousal), amount, input.still, dt);
    } else {
        glow.update(std::nullopt, 0, input.still, dt);
    }

    // Works on a copy, so the style's entries replace matching preset options without altering the
    // cached preset.
    Options options = p.opts;
    for (auto entry = style.opts.cbegin(); entry != style.opts.cend(); ++entry) options.insert(entry.key(), entry.value());
    out.frame = p.frame ? p.frame(input.size, follower.t, out.voice, options) : OrbFrame{};

    // The spring stands while still.
    const double offset = input.still ? 0 : bounce.step(press, dt);
    out.frame.applyLean(style.lean.value_or(p.lean), out.voice.pan, input.size, input.left, input.right, offset);
    // Kept as the spring's target for the next frame; with no contact it falls to 0 and the spring
    // heads back.
    press = out.frame.contact ? out.frame.contact->press : 0;

    out.paint.dark = input.dark;
    if (input.colourful) {
        OrbColors colours;
        double f = 1;
        if (style.accent) {
            const RGB base = VoiceMoods::rgb(*style.accent);
            // With a chosen accent the glow blends over it and f stays 1, so the ramp shows
            // without a mood. Otherwise the glow is the accent and f lets the ramp fade with it.
            colours.accent = {base.r + (glow.color.r - base.r) * glow.amount, base.g + (glow.color.g - base.g) * glow.amount,
                              base.b + (glow.color.b - base.b) * glow.amount};
        } else {
            colours.accent = glow.color;
            f = glow.amount;
        }
        // Saturation up to 1 sets the ramp's strength and the excess becomes vividness: 1.4 gives
        // strength 1 and vivid 0.4.
        colours.saturation = std::min(style.saturation, 1.0) * f;
        colours.angle = style.gradientAngle + follower.clock * style.gradientSpin;
        colours.neutral = style.neutral;
        colours.size = input.size;
        colours.vivid = std::clamp(style.saturation - 1, 0.0, 1.0);
        colours.brightness = style.colorBrightness;
        colours.hue = style.colorHue;
        colours.start = style.gradientStart;
        colours.width = style.gradientWidth;
        out.paint.colors = colours;
    } else {
        out.paint.glow = Glow{glow.color, glow.amount};
    }
    return out;
}

void OrbEngine::draw(QImage& canvas, const Input& input, double time) {
    const Step step = advance(input, time);
    paintOrb(step.frame, step.paint, canvas);
}

}  // namespace voice
