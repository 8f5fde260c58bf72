#pragma once

#include <QObject>

// Shift+F10 opens the focused control's menu, as the Menu key does: the desktop sends the Menu key on
// as a context menu request by itself, but not Shift+F10, which keyboards without a Menu key rely on.
// Installed on the application by its owner; every widget's own context menu then answers both keys.
class MenuKey final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
