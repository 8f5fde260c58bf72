#include "Quorlith/Platform/HotKey.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>

Q_LOGGING_CATEGORY(lcHotKey, "com.kovsolutions.quorlith.hotkey")

namespace {

// Mac virtual key codes (the ANSI keyboard's positions) and the X11 key symbols of the same keys.
struct KeyPair {
    quint32 keyCode;
    quint32 keysym;
};
constexpr KeyPair keyTable[] = {
    {0x00, 'a'}, {0x01, 's'}, {0x02, 'd'}, {0x03, 'f'}, {0x04, 'h'}, {0x05, 'g'}, {0x06, 'z'}, {0x07, 'x'},
    {0x08, 'c'}, {0x09, 'v'}, {0x0B, 'b'}, {0x0C, 'q'}, {0x0D, 'w'}, {0x0E, 'e'}, {0x0F, 'r'}, {0x10, 'y'},
    {0x11, 't'}, {0x12, '1'}, {0x13, '2'}, {0x14, '3'}, {0x15, '4'}, {0x16, '6'}, {0x17, '5'}, {0x18, '='},
    {0x19, '9'}, {0x1A, '7'}, {0x1B, '-'}, {0x1C, '8'}, {0x1D, '0'}, {0x1E, ']'}, {0x1F, 'o'}, {0x20, 'u'},
    {0x21, '['}, {0x22, 'i'}, {0x23, 'p'}, {0x25, 'l'}, {0x26, 'j'}, {0x27, '\''}, {0x28, 'k'}, {0x29, ';'},
    {0x2A, '\\'}, {0x2B, ','}, {0x2C, '/'}, {0x2D, 'n'}, {0x2E, 'm'}, {0x2F, '.'}, {0x31, ' '}, {0x32, '`'},
    {0x24, 0xFF0D},  // Return
    {0x30, 0xFF09},  // Tab
    {0x33, 0xFF08},  // Delete (backspace)
    {0x35, 0xFF1B},  // Escape
    {0x75, 0xFFFF},  // forward delete
    {0x73, 0xFF50},  // Home
    {0x7B, 0xFF51},  // left arrow
    {0x7E, 0xFF52},  // up arrow
    {0x7C, 0xFF53},  // right arrow
    {0x7D, 0xFF54},  // down arrow
    {0x74, 0xFF55},  // page up
    {0x79, 0xFF56},  // page down
    {0x77, 0xFF57},  // End
    // F1 to F15; X11 numbers them from 0xFFBE upwards.
    {0x7A, 0xFFBE}, {0x78, 0xFFBF}, {0x63, 0xFFC0}, {0x76, 0xFFC1}, {0x60, 0xFFC2}, {0x61, 0xFFC3},
    {0x62, 0xFFC4}, {0x64, 0xFFC5}, {0x65, 0xFFC6}, {0x6D, 0xFFC7}, {0x67, 0xFFC8}, {0x6F, 0xFFC9},
    {0x69, 0xFFCA}, {0x6B, 0xFFCB}, {0x71, 0xFFCC},
};

constexpr quint32 numLockKeysym = 0xFF7F;
constexpr quint8 badAccess = 10;
constexpr quint16 modifierBits = 0xFF;  // the state's modifier part; the rest are pointer buttons

bool runsOnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}

struct HotKey::X11 {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    QSocketNotifier* notifier = nullptr;
    quint16 numLock = XCB_MOD_MASK_2;
    // The grab in force.
    bool grabbed = false;
    xcb_keycode_t keycode = 0;
    quint16 modifiers = 0;
    // An auto-repeating key sends a release and a press with the same time.
    std::optional<xcb_timestamp_t> lastRelease;

    ~X11() {
        delete notifier;
        if (connection) xcb_disconnect(connection);
    }

    [[nodiscard]] QList<quint16> lockVariants() const {
        return {0, quint16(XCB_MOD_MASK_LOCK), numLock, quint16(XCB_MOD_MASK_LOCK | numLock)};
    }

    bool connect() {
        if (connection) return !xcb_connection_has_error(connection);
        int screenNumber = 0;
        connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection)) {
            qCInfo(lcHotKey) << "no X11 display to take a global key on";
            return false;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
        if (!screens.rem) return false;
        root = screens.data->root;
        numLock = findNumLock();
        return true;
    }

    // The keycodes that carry the symbol on this keyboard, the ones where it is the unshifted symbol
    // first.
    [[nodiscard]] std::optional<xcb_keycode_t> keycodeFor(quint32 keysym) const {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, quint8(count)), nullptr);
        if (!reply) return std::nullopt;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
        const int perKey = reply->keysyms_per_keycode;
        const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
        std::optional<xcb_keycode_t> found;
        for (int column = 0; column < perKey && !found; ++column)
            for (int key = 0; key < count && !found; ++key) {
                const int index = key * perKey + column;
                if (index < length && symbols[index] == keysym) found = xcb_keycode_t(setup->min_keycode + key);
            }
        std::free(reply);
        return found;
    }

    [[nodiscard]] quint16 findNumLock() const {
        const std::optional<xcb_keycode_t> numLockKey = keycodeFor(numLockKeysym);
        if (!numLockKey) return XCB_MOD_MASK_2;
        xcb_get_modifier_mapping_reply_t* reply =
            xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
        if (!reply) return XCB_MOD_MASK_2;
        quint16 mask = XCB_MOD_MASK_2;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int i = 0; i < perModifier; ++i)
                if (codes[modifier * perModifier + i] == *numLockKey) mask = quint16(1u << modifier);
        std::free(reply);
        return mask;
    }

    bool grab(xcb_keycode_t key, quint16 mods) {
        QList<quint16> taken;
        for (quint16 variant : lockVariants()) {
            xcb_generic_error_t* error = xcb_request_check(
                connection, xcb_grab_key_checked(connection, 1, root, quint16(mods | variant), key,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            if (error) {
                const bool held = error->error_code == badAccess;
                std::free(error);
                for (quint16 undo : taken) xcb_ungrab_key(connection, key, root, quint16(mods | undo));
                settle();
                qCInfo(lcHotKey) << (held ? "another application holds the quick-ask key" : "the quick-ask key was refused");
                return false;
            }
            taken << variant;
        }
        keycode = key;
        modifiers = mods;
        grabbed = true;
        lastRelease.reset();
        return true;
    }

    void ungrab() {
        if (!grabbed) return;
        for (quint16 variant : lockVariants()) xcb_ungrab_key(connection, keycode, root, quint16(modifiers | variant));
        settle();
        grabbed = false;
    }

    // Waits until the server has carried out every request sent so far. A flush only hands them to
    // the socket: another client's grab of the same key, sent just after, could still be served first
    // and refused, although the key is already given back on our side.
    void settle() const {
        if (xcb_connection_has_error(connection)) return;
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
};

HotKey::HotKey(Backend backend, QObject* parent) : QObject(parent) {
    if (backend == Backend::x11 || (backend == Backend::automatic && runsOnX11())) x11_ = std::make_unique<X11>();
}

HotKey::~HotKey() { clear(); }

bool HotKey::grabbed() const { return x11_ && x11_->grabbed; }

bool HotKey::set(Combination combination) {
    clear();
    combination_ = combination;
    if (!x11_ || !x11_->connect()) return false;
    const std::optional<quint32> keysym = keysymForKeyCode(combination.keyCode);
    if (!keysym) return false;
    const std::optional<xcb_keycode_t> keycode = x11_->keycodeFor(*keysym);
    if (!keycode) return false;
    if (!x11_->grab(*keycode, x11Modifiers(combination.modifiers))) return false;
    if (!x11_->notifier) {
        x11_->notifier = new QSocketNotifier(xcb_get_file_descriptor(x11_->connection), QSocketNotifier::Read);
        connect(x11_->notifier, &QSocketNotifier::activated, this, [this] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(x11_->connection)) {
                takeX11Event(event);
                std::free(event);
            }
            // The display went away: the key is gone with it, and the socket would wake us forever.
            if (xcb_connection_has_error(x11_->connection)) {
                x11_->notifier->setEnabled(false);
                x11_->grabbed = false;
            }
        });
    }
    // Replies read while grabbing may have brought events along; they would wait for the next wake-up.
    while (xcb_generic_event_t* event = xcb_poll_for_event(x11_->connection)) {
        takeX11Event(event);
        std::free(event);
    }
    return true;
}

void HotKey::clear() {
    combination_.reset();
    if (x11_) x11_->ungrab();
}

void HotKey::takeX11Event(const void* raw) {
    if (!x11_ || !x11_->grabbed || !raw) return;
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    const quint8 type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return;
    const auto* key = static_cast<const xcb_key_press_event_t*>(raw);
    if (key->detail != x11_->keycode) return;
    const quint16 ignored = quint16(XCB_MOD_MASK_LOCK | x11_->numLock);
    if ((key->state & modifierBits & ~ignored) != x11_->modifiers) return;
    if (type == XCB_KEY_RELEASE) {
        x11_->lastRelease = key->time;
        return;
    }
    if (x11_->lastRelease && *x11_->lastRelease == key->time) return;  // the key repeats while held
    Q_EMIT pressed();
}

std::optional<quint32> HotKey::keysymForKeyCode(quint32 keyCode) {
    for (const KeyPair& pair : keyTable)
        if (pair.keyCode == keyCode) return pair.keysym;
    return std::nullopt;
}

quint16 HotKey::x11Modifiers(quint32 carbonModifiers) {
    quint16 mask = 0;
    if (carbonModifiers & carbonCommand) mask |= XCB_MOD_MASK_CONTROL;
    if (carbonModifiers & carbonShift) mask |= XCB_MOD_MASK_SHIFT;
    if (carbonModifiers & carbonOption) mask |= XCB_MOD_MASK_1;
    if (carbonModifiers & carbonControl) mask |= XCB_MOD_MASK_4;
    return mask;
}

#include "moc_HotKey.cpp"
