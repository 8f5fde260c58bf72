#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// Work a view does each time it shows (loads, refreshes); the first time only once its first frame has
// reached the screen, so that the answers do not rebuild the view before it was ever drawn. The view
// calls `shown()` from its showEvent and `painted()` from its paintEvent.
class ShownWork {
public:
    ShownWork(QWidget& view, std::function<void()> work);

    void shown();
    void painted();

private:
    QPointer<QWidget> view_;
    std::function<void()> work_;
    bool painted_ = false;
    bool pending_ = false;
};
