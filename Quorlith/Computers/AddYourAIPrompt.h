#pragma once

#include <QWidget>
#include <functional>

// The plain prompt block of the computers page while no AI is connected, with one button that asks
// the host to open its add-an-AI sheet.
class AddYourAIPrompt final : public QWidget {
    Q_OBJECT
public:
    explicit AddYourAIPrompt(std::function<void()> onAdd, QWidget* parent = nullptr);
};
