#pragma once

#include <QObject>

#include <memory>
#include <optional>

// A key combination that works while another application is in front. Combinations are given the way
// the preferences keep them: a Mac virtual key code (49 is the space bar) and a modifier mask in the
// Carbon encoding (command 256, shift 512, option 2048, control 4096, added together). On this
// platform command stands for Ctrl, option for Alt and control for Super, as Qt pairs them.
//
// Only an X11 session lets an application take a key for itself: the combination is grabbed on the
// root window (also with Caps Lock and Num Lock on). Elsewhere (Wayland, no display) nothing is taken
// and `grabbed()` stays false; the desktop's own shortcut settings can run "quorlith --quick-ask"
// instead.
class HotKey final : public QObject {
    Q_OBJECT
public:
    enum class Backend {
        automatic,  // X11 when the application runs on X11, else none
        x11,        // the X11 display named by $DISPLAY, whatever the application runs on (tests)
        none,
    };

    struct Combination {
        quint32 keyCode = 0;
        quint32 modifiers = 0;
        friend bool operator==(const Combination&, const Combination&) = default;
    };

    static constexpr quint32 carbonCommand = 256;
    static constexpr quint32 carbonShift = 512;
    static constexpr quint32 carbonOption = 2048;
    static constexpr quint32 carbonControl = 4096;

    explicit HotKey(Backend backend = Backend::automatic, QObject* parent = nullptr);
    ~HotKey() override;

    // Takes the combination, releasing any earlier one first. Returns whether the desktop gave it to
    // us (false without X11, for a key with no counterpart on this keyboard, or when another
    // application holds it). The combination is remembered either way.
    bool set(Combination combination);
    // Releases the combination.
    void clear();

    // The combination asked for last, or nothing after clear().
    [[nodiscard]] const std::optional<Combination>& combination() const { return combination_; }
    // Whether the desktop holds the combination for us now.
    [[nodiscard]] bool grabbed() const;

    // The X11 key symbol of a Mac virtual key code, or nothing for a code without one.
    [[nodiscard]] static std::optional<quint32> keysymForKeyCode(quint32 keyCode);
    // The X11 modifier mask of a Carbon modifier mask (unknown bits are dropped).
    [[nodiscard]] static quint16 x11Modifiers(quint32 carbonModifiers);

    // One X11 event as the display delivers it (an xcb_generic_event_t). The X11 backend feeds every
    // event here; tests hand in events of their own.
    void takeX11Event(const void* event);

Q_SIGNALS:
    // The combination was pressed (key repeats while it is held down do not count).
    void pressed();

private:
    struct X11;
    std::unique_ptr<X11> x11_;
    std::optional<Combination> combination_;
};
