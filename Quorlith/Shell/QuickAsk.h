#pragma once

#include "Quorlith/ChatScreen/MessageRow.h"

#include "Quorlith/Platform/HotKey.h"

#include <QObject>
#include <QRect>
#include <QWidget>

class UiKit;
class AppContext;
class AppModel;
class AskStore;
class Notices;
class Preferences;
class QuickAskView;
class WindowController;
struct ScreenParts;

// The floating panel of quick ask: frameless, above other windows, movable by its background, not
// hidden when the user works in another application; Escape hides it. Made once and then only hidden.
class QuickAskPanel final : public QWidget {
    Q_OBJECT
public:
    QuickAskPanel(UiKit& kit, AppModel& model, AskStore& store, Notices& notices,
                  std::optional<MessageRowContext> rowContext = std::nullopt, QWidget* parent = nullptr);

    [[nodiscard]] QuickAskView& view() const { return *view_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void shape();

    QuickAskView* view_;
    QWidget* backdrop_ = nullptr;
    bool composited_ = true;
};

// One question to the main bot from anywhere: a global key (Option-Space in the preferences' terms,
// Alt+Space here, unless the preferences say otherwise) or the tray's "Quick ask" shows a small
// panel over whatever is in front; the question goes into the application's one chat store, so it
// and its answer also show in the main window's chat.
//
// Preferences (the standard store, read at each registration, never written here):
//   "ql.quickask.on"   Bool, true    whether the key is taken at all
//   "ql.quickask.key"  Int,  49      Mac virtual key code (49: the space bar)
//   "ql.quickask.mods" Int,  2048    Carbon modifier mask (command 256, shift 512, option 2048, control 4096)
// A value of another type, or one that does not fit 32 unsigned bits, counts as the default.
class QuickAsk final : public QObject {
    Q_OBJECT
public:
    static inline const QString onKey = QStringLiteral("ql.quickask.on");
    static inline const QString keyKey = QStringLiteral("ql.quickask.key");
    static inline const QString modsKey = QStringLiteral("ql.quickask.mods");
    static constexpr quint32 defaultKeyCode = 49;
    static constexpr quint32 defaultModifiers = 2048;
    static inline const QString shownNotice = QStringLiteral("quorlith.quickask.shown");
    // The panel's top edge sits this fraction of the screen's available height below its top.
    static constexpr double topFraction = 0.28;

    // The panel shows and sends to the context's current account session; it is dropped with it.
    QuickAsk(AppContext& context, ScreenParts parts, QObject* parent = nullptr);
    ~QuickAsk() override;

    // Releases any key taken before; then, unless "ql.quickask.on" is false, takes the stored one.
    void registerHotKey();
    // Makes the panel on first use, places it and brings it to the front; posts "quorlith.quickask.shown".
    // Nothing while no account is signed in.
    void show();
    // Hides the panel when it shows, else shows it (the key's action).
    void toggle();
    void hide();

    // The key held now (none when quick ask's key is off).
    [[nodiscard]] HotKey* hotKey() const { return hotKey_; }
    [[nodiscard]] QuickAskPanel* panel() const { return panel_; }
    // The combination the preferences ask for.
    [[nodiscard]] static HotKey::Combination storedCombination(const Preferences& standard);
    // The panel's own window controller.
    [[nodiscard]] WindowController& window() const { return *window_; }
    // The panel's frame on a screen's available area: centred, its top 28 % of the height down.
    [[nodiscard]] static QRect placement(const QRect& available, const QSize& panelSize);

private:
    void dropPanel();

    AppContext& context_;
    WindowController* window_;
    QuickAskPanel* panel_ = nullptr;
    HotKey* hotKey_ = nullptr;
};
