#pragma once

#include "Quorlith/ChatScreen/ChatKeys.h"

#include <QAbstractButton>

// A plain button of the chat screen's own drawing: Return and Enter press it as Space does.
class ChatButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (ChatKeys::presses(event)) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};
