/*
 * Puts one voice canvas inside a fixed square widget and supplies the texts and parameters for its
 * states and looks. The look and style are turned into a resolver that the canvas receives at
 * construction, together with the voice source. From then on the setters pass their values to the
 * canvas, and the mood and shown level are read back from it. The state is the one setting kept
 * twice, in the ring and in the canvas.
 */
#include "Quorlith/VoiceCore/VoiceRing.h"

#include "Quorlith/VoiceCore/Orb/VoiceCanvas.h"
#include "Quorlith/VoiceCore/Ring/RingFrames.h"

#include <QAccessible>
#include <QVBoxLayout>

namespace VoiceStates {
// The switch has no default, so a compiler that checks enum switches can point out a new state.
// Thinking leaves through the break and takes the final return.
QString label(VoiceState state) {
    switch (state) {
    case VoiceState::idle: return QStringLiteral("Waiting");
    case VoiceState::listening: return QStringLiteral("Listening");
    case VoiceState::speaking: return QStringLiteral("Speaking");
    case VoiceState::processing: break;
    }
    return QStringLiteral("Thinking");
}
QString rawValue(VoiceState state) {
    switch (state) {
    case VoiceState::idle: return QStringLiteral("idle");
    case VoiceState::listening: return QStringLiteral("listening");
    case VoiceState::speaking: return QStringLiteral("speaking");
    case VoiceState::processing: break;
    }
    return QStringLiteral("processing");
}
}  // namespace VoiceStates

namespace VoiceRingTypes {
QString rawValue(VoiceRingType type) { return type == VoiceRingType::ring ? QStringLiteral("ring") : QStringLiteral("mono"); }

// The match is exact and case-sensitive, so "Ring" gives nothing. Each accepted word is one that
// rawValue writes, so a stored look reads back as itself.
std::optional<VoiceRingType> fromRaw(const QString& raw) {
    if (raw == QLatin1String("ring")) return VoiceRingType::ring;
    if (raw == QLatin1String("mono")) return VoiceRingType::mono;
    return std::nullopt;
}

// An unset dot size counts as 1. The two looks share the scale table but differ in frame function,
// lean amounts and base options: the ring look asks for 6 rings of 140 segs, the mono look for 180
// segs and no rings entry. The other numbers go to build by position, so a swapped pair of doubles
// would still compile.
voice::ResolvedPreset preset(VoiceRingType type, const VoiceStyle& style, double size) {
    const double dotSize = style.dotSize.value_or(1);
    const voice::Options scale{{QStringLiteral("segs"), 0.5}};
    if (type == VoiceRingType::ring) {
        const LeanAmounts lean{0.21, 0.36, 0.28, 0, 0.49, 1.04, 1.01, 1.24, 0.92};
        return voice::ResolvedPreset::build(voice::ringFrame, lean, {{QStringLiteral("rings"), 6}, {QStringLiteral("segs"), 140}},
                                            scale, 1.6, 2.0, 1.0, 0.06, 0.9, 32, size, style.dots, dotSize);
    }
    const LeanAmounts lean{0.55, 0.36, 0.28, 0, 0, 0, 0, 1.24, 0.92};
    return voice::ResolvedPreset::build(voice::monoFrame, lean, {{QStringLiteral("segs"), 180}}, scale, 1.2, 4.0, 1.0, 0.06,
                                        1.0, 32, size, style.dots, dotSize);
}
}  // namespace VoiceRingTypes

VoiceRing::VoiceRing(VoiceRingType type, VoiceSource source, VoiceStyle style, int size, QWidget* parent)
    : VoiceRing(type, std::move(source), std::move(style), size, nullptr, parent) {}

// The canvas is created with the state's default, idle, and with this widget as its parent, so Qt
// deletes it along with the ring.
VoiceRing::VoiceRing(VoiceRingType type, VoiceSource source, VoiceStyle style, int size, UiKit* kit, QWidget* parent)
    : QWidget(parent), type_(type), size_(size) {
    setFixedSize(size, size);
    // Clicks pass through the ring and its canvas to whatever lies beneath them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The look and style are fixed for the ring's life, so the preset depends on the size alone.
    voice::PresetResolver resolve = [type, style](double side) { return VoiceRingTypes::preset(type, style, side); };
    canvas_ = new voice::VoiceCanvas(kit, std::move(resolve), state_, std::move(source), style, std::nullopt, std::nullopt,
                                     size, false, this);
    canvas_->setObjectName(QStringLiteral("voice.canvas"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(canvas_);
    setFocusProxy(nullptr);
}

VoiceRing::~VoiceRing() = default;

// Both copies must change together: state() answers from the ring's own, while the canvas works
// from the one it is given.
void VoiceRing::setState(VoiceState state) {
    state_ = state;
    canvas_->setState(state);
}

void VoiceRing::setMood(std::optional<VoiceMood> mood) { canvas_->setMood(mood); }

// Writes the same canvas mood as setMood, so whichever of the two was called last wins.
void VoiceRing::setEmotion(std::optional<VoiceOrbEmotion> emotion) {
    canvas_->setMood(emotion ? std::optional<VoiceMood>(VoiceMoods::mood(*emotion)) : std::nullopt);
}

void VoiceRing::setDirection(std::optional<double> direction) { canvas_->setDirection(direction); }
void VoiceRing::setSaturation(double saturation) { canvas_->setSaturation(saturation); }

// The property is stored even when no assistive technology is running; just the notification is
// skipped then. The event names which state flag changed, not its new value, so hiding and showing
// send the same event.
void VoiceRing::setAccessibleHidden(bool hidden) {
    canvas_->setProperty("accessibleHidden", hidden);
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.invisible = true;
    QAccessibleStateChangeEvent event(canvas_, changed);
    QAccessible::updateAccessibility(&event);
}

std::optional<VoiceMood> VoiceRing::mood() const { return canvas_->mood(); }

double VoiceRing::shownLevel() const { return canvas_->lastStep().voice.level; }
