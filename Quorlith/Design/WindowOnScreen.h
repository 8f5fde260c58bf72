#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

// Follows whether a window is on screen: not hidden, not minimised and exposed (closed to the tray,
// or covered by nothing the desktop would draw, it is not). The exposure of a window is only known
// once the window has handled its expose event, so `changed` comes after that, on the next pass of
// the event loop; a change of visibility is reported at once.
class WindowOnScreen final : public QObject {
    Q_OBJECT
public:
    explicit WindowOnScreen(QObject* parent = nullptr);

    // The window to follow; none follows nothing (and is not on screen).
    void watch(QWindow* window);
    [[nodiscard]] QWindow* window() const { return window_; }
    [[nodiscard]] bool onScreen() const { return isOnScreen(window_); }
    [[nodiscard]] static bool isOnScreen(const QWindow* window);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWindow> window_;
};
