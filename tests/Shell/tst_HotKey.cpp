/*
 * Checks the global hot key: first the pure mappings from Mac key codes and Carbon modifiers to
 * X11, then real grabs on a private X server. There a second client tries to grab the same
 * combinations, which shows from outside what HotKey holds. Key events are handed to takeX11Event
 * directly, so the tests choose their modifiers and times. The display has to be started before
 * any client or hot key connects.
 */
#include "Quorlith/Platform/HotKey.h"
#include "tests/support/TestMain.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// A private X server for the grab tests, so they run the same with or without a desktop.
class PrivateDisplay {
public:
    // False means that no usable server came up, and callers then skip the test. With -displayfd 1
    // the server picks a free display number itself and writes it to its standard output, followed
    // by a line break.
    bool start() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty()) return false;
        server_.start(program, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        if (!server_.waitForStarted(5000)) return false;
        // The number may arrive in pieces, so reading goes on until the line break. The loop also
        // ends when no output comes for ten seconds.
        QByteArray number;
        while (!number.contains('\n') && server_.waitForReadyRead(10000)) number += server_.readAllStandardOutput();
        if (!number.contains('\n')) return false;
        previous_ = qgetenv("DISPLAY");
        // DISPLAY holds for the whole process, so connections opened after this go to the private
        // server. A number of 5 gives ":5".
        qputenv("DISPLAY", ":" + number.trimmed());
        return true;
    }
    ~PrivateDisplay() {
        // Asks the server to end, kills it after three seconds if it has not, and waits again so
        // that the process is gone before its QProcess is destroyed.
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(3000)) server_.kill();
            server_.waitForFinished(3000);
        }
        if (previous_.isNull()) qunsetenv("DISPLAY");
        else qputenv("DISPLAY", previous_);
    }

private:
    QProcess server_;
    QByteArray previous_;
};

// Another client of the same display.
struct Client {
    // A null name makes xcb read DISPLAY. The connection is never null, even on failure, so
    // callers test it with xcb_connection_has_error.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ~Client() { xcb_disconnect(connection); }
    [[nodiscard]] xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root; }

    // Returns 0 when no key has the symbol, which is free for that use because X11 key codes start
    // at 8.
    [[nodiscard]] xcb_keycode_t keycode(xcb_keysym_t keysym) const {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* reply = xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, quint8(count)), nullptr);
        xcb_keycode_t found = 0;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
        // The reply is one flat array with keysyms_per_keycode entries for each key, and only the
        // first, unshifted one is compared, so 'a' is found but 'A' is not. With 7 symbols per key
        // and a lowest code of 8, index 57 looks at symbol 399 and stands for key code 65.
        for (int key = 0; key < count && !found; ++key)
            if (symbols[key * reply->keysyms_per_keycode] == keysym) found = xcb_keycode_t(setup->min_keycode + key);
        std::free(reply);
        return found;
    }

    // Whether this client could take the combination itself (it lets it go again at once).
    bool canGrab(xcb_keycode_t key, quint16 modifiers) const {
        // The checked form waits for the server's answer. An error comes back when another client
        // already holds this key with exactly these modifiers.
        xcb_generic_error_t* error = xcb_request_check(
            connection,
            xcb_grab_key_checked(connection, 1, root(), modifiers, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            std::free(error);
            return false;
        }
        // Checked, so the key is free again on the server before the caller goes on.
        std::free(xcb_request_check(connection, xcb_ungrab_key_checked(connection, key, root(), modifiers)));
        return true;
    }
};

// Fields other than these four stay zero.
xcb_key_press_event_t keyEvent(quint8 type, xcb_keycode_t key, quint16 state, xcb_timestamp_t time) {
    xcb_key_press_event_t event{};
    event.response_type = type;
    event.detail = key;
    event.state = state;
    event.time = time;
    return event;
}

}

class HotKeyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void macKeyCodesMapToX11Symbols_data() {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<qint64>("keysym");  // -1: none
        QTest::newRow("space") << 49u << qint64(0x20);
        QTest::newRow("a") << 0u << qint64('a');
        QTest::newRow("5 sits before 9") << 0x17u << qint64('5');
        QTest::newRow("return") << 0x24u << qint64(0xFF0D);
        QTest::newRow("F1") << 0x7Au << qint64(0xFFBE);
        QTest::newRow("F12") << 0x6Fu << qint64(0xFFC9);
        QTest::newRow("keypad decimal has none") << 0x41u << qint64(-1);
        QTest::newRow("out of range") << 999u << qint64(-1);
    }
    void macKeyCodesMapToX11Symbols() {
        QFETCH(quint32, keyCode);
        QFETCH(qint64, keysym);
        const std::optional<quint32> found = HotKey::keysymForKeyCode(keyCode);
        // Widened to 64 bits so that no 32-bit symbol can be mistaken for the -1 that stands for
        // none.
        QCOMPARE(found ? qint64(*found) : qint64(-1), keysym);
    }

    void carbonModifiersMapToX11Masks_data() {
        QTest::addColumn<quint32>("carbon");
        QTest::addColumn<quint16>("x11");
        QTest::newRow("option is Alt") << 2048u << quint16(XCB_MOD_MASK_1);
        QTest::newRow("command is Ctrl") << 256u << quint16(XCB_MOD_MASK_CONTROL);
        QTest::newRow("shift") << 512u << quint16(XCB_MOD_MASK_SHIFT);
        QTest::newRow("control is Super") << 4096u << quint16(XCB_MOD_MASK_4);
        // 2304 is 2048 + 256, so both masks must be set together.
        QTest::newRow("command option") << 2304u << quint16(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
        QTest::newRow("unknown bits dropped") << 1u << quint16(0);
    }
    void carbonModifiersMapToX11Masks() {
        QFETCH(quint32, carbon);
        QFETCH(quint16, x11);
        QCOMPARE(HotKey::x11Modifiers(carbon), x11);
    }

    void withoutX11NothingIsTakenButTheWishIsKept() {
        HotKey key(HotKey::Backend::none);
        // Key code 49 is the space key and 2048 is Option, so this asks for Alt+Space. The call
        // reports failure, yet the combination stays readable until clear.
        QVERIFY(!key.set({49, 2048}));
        QVERIFY(!key.grabbed());
        QCOMPARE(key.combination(), std::optional<HotKey::Combination>(HotKey::Combination{49, 2048}));
        key.clear();
        QVERIFY(!key.combination());
    }

    // The real thing on a private X server: the key is ours while set, free again after clear, and only
    // its own presses count (lock keys ignored, repeats of a held key ignored).
    void grabsTheKeyOnTheDisplay() {
        // Declared first and so destroyed last: the client and the hot key disconnect before the
        // server is stopped.
        PrivateDisplay display;
        if (!display.start()) QSKIP("no Xvfb to test the X11 grab on");
        Client other;
        QVERIFY(!xcb_connection_has_error(other.connection));
        const xcb_keycode_t space = other.keycode(0x20);
        QVERIFY(space != 0);
        // Shows that the combination is free beforehand; otherwise the refusals below would prove
        // nothing about HotKey.
        QVERIFY(other.canGrab(space, XCB_MOD_MASK_1));

        auto key = std::make_unique<HotKey>(HotKey::Backend::x11);
        QVERIFY(key->set({49, 2048}));
        QVERIFY(key->grabbed());
        QVERIFY(!other.canGrab(space, XCB_MOD_MASK_1));
        // X11 matches the modifiers of a grab exactly, so the variant with Caps Lock on needs a
        // grab of its own.
        QVERIFY(!other.canGrab(space, XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK));
        QVERIFY(other.canGrab(space, XCB_MOD_MASK_CONTROL));

        QSignalSpy pressed(key.get(), &HotKey::pressed);
        auto feed = [&](xcb_key_press_event_t event) { key->takeX11Event(&event); };
        feed(keyEvent(XCB_KEY_PRESS, space, XCB_MOD_MASK_1, 100));
        QCOMPARE(pressed.count(), 1);
        // The Lock and Mod2 bits are ignored, so this counts as a plain Alt+Space.
        feed(keyEvent(XCB_KEY_PRESS, space, XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2, 150));
        QCOMPARE(pressed.count(), 2);
        // None of the next three may count: one has an extra Shift, one lacks Alt, and one is the
        // neighbouring key.
        feed(keyEvent(XCB_KEY_PRESS, space, XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT, 160));
        feed(keyEvent(XCB_KEY_PRESS, space, 0, 170));
        feed(keyEvent(XCB_KEY_PRESS, space + 1, XCB_MOD_MASK_1, 180));
        QCOMPARE(pressed.count(), 2);
        // Held down: the server repeats with a release and a press of the same time.
        feed(keyEvent(XCB_KEY_RELEASE, space, XCB_MOD_MASK_1, 200));
        feed(keyEvent(XCB_KEY_PRESS, space, XCB_MOD_MASK_1, 200));
        QCOMPARE(pressed.count(), 2);
        feed(keyEvent(XCB_KEY_RELEASE, space, XCB_MOD_MASK_1, 210));
        // The release came at 210 and this press at 400, so it is a new press and not a repeat.
        feed(keyEvent(XCB_KEY_PRESS, space, XCB_MOD_MASK_1, 400));
        QCOMPARE(pressed.count(), 3);

        // Another combination replaces the first.
        QVERIFY(key->set({0, 256}));
        // Setting Ctrl+A must also have released the grab on Alt+Space, without a call to clear in
        // between.
        QVERIFY(other.canGrab(space, XCB_MOD_MASK_1));
        QVERIFY(!other.canGrab(other.keycode('a'), XCB_MOD_MASK_CONTROL));
        key->clear();
        QVERIFY(!key->grabbed());
        QVERIFY(other.canGrab(other.keycode('a'), XCB_MOD_MASK_CONTROL));
    }

    void keyHeldByAnotherApplicationIsNotOurs() {
        PrivateDisplay display;
        if (!display.start()) QSKIP("no Xvfb to test the X11 grab on");
        Client other;
        const xcb_keycode_t space = other.keycode(0x20);
        // The other application holds Alt+Space with Caps Lock on: ours is refused half-way.
        xcb_request_check(other.connection,
                          xcb_grab_key_checked(other.connection, 1, other.root(), XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK,
                                               space, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        HotKey key(HotKey::Backend::x11);
        // One refused variant makes the whole call fail, even though plain Alt+Space was free to
        // take.
        QVERIFY(!key.set({49, 2048}));
        QVERIFY(!key.grabbed());
        // Nothing of ours stayed behind: the variant taken before the refusal was given back.
        QVERIFY(other.canGrab(space, XCB_MOD_MASK_1));
    }
};

QL_TEST(HotKeyTest)
#include "tst_HotKey.moc"
