#pragma once

#include <QObject>

#include <functional>

// Calls back whenever the application palette changes, which is how a change of the desktop's dark
// or light appearance reaches the widgets (DesktopSettings sets the palette). It belongs to `owner`
// and ends with it.
class AppearanceWatch final : public QObject {
    Q_OBJECT
public:
    AppearanceWatch(QObject* owner, std::function<void()> changed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> changed_;
};
