#pragma once

#include "Quorlith/Computers/MacStatusLabel.h"
#include "Quorlith/Stores/DeskStatus.h"

#include <QColor>
#include <QMenu>
#include <QString>
#include <functional>
#include <optional>

class AppModel;
class MacUpdater;
class QAction;
class QLabel;
class QLText;
class QTimer;

// The tray's menu: what this computer is doing for the bots, at a glance, and five things to do.
//
//   ( symbol ) <status line>            disabled header, at most two lines, kept current while open
//   ---------------------------------
//   Open quorlith
//   Quick ask
//   [x] Pause work on this Mac          only once this computer was connected
//   Check for Updates…
//   ---------------------------------
//   Quit quorlith                       through the quit question
//
// No item has a keyboard shortcut.
class MenuBarView final : public QMenu {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> openMainWindow;
        std::function<void()> quickAsk;
        std::function<void()> requestQuit;
        // Re-reads the desktop permissions the This Mac page shows; run each time the menu opens.
        std::function<void()> refreshPermissions;
    };

    static constexpr int panelWidth = 280;
    // Where the pause switch keeps its value (the standard preferences, never redirected).
    static inline const QString& pausedKey = DeskStatus::pausedKey;

    MenuBarView(DeskStatus& desk, MacUpdater& updater, Hooks hooks, QWidget* parent = nullptr);

    // The one-line status: "<name>: Online", "Working on “<title>”", ... The name is the machine name,
    // else this computer's own name.
    [[nodiscard]] static QString statusLine(DeskStatus::Phase phase, const QString& jobTitle,
                                            const std::optional<QString>& machineName, const QString& computerName);
    [[nodiscard]] QString statusLine() const;
    // This computer's own name.
    [[nodiscard]] static QString computerName();

    [[nodiscard]] QAction* header() const { return header_; }
    [[nodiscard]] QAction* pauseToggle() const { return pause_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshIcon();

    DeskStatus& desk_;
    Hooks hooks_;
    QAction* header_ = nullptr;
    QLabel* headerSymbol_ = nullptr;
    QLText* headerLine_ = nullptr;
    QAction* pause_ = nullptr;
    QTimer* pulse_ = nullptr;
    qreal pulsePhase_ = 0;
};
