#pragma once

#include "Quorlith/Platform/OwnerCheck.h"

#include <functional>

class QDialog;
class QLineEdit;

// The prompt the owner types the password into. The window's side makes it, in the application's
// look, and shows it through the window's sheet handling: this layer draws nothing of its own.
struct OwnerPrompt {
    // Answers through `finished`: accepted once a password was given, rejected when cancelled. It
    // stays alive when it closes, so a wrong password asks again in the same dialog; the check
    // deletes it when it is done.
    QDialog* dialog = nullptr;
    QLineEdit* password = nullptr;
    // Shows the dialog over the window (again, after a wrong password).
    std::function<void()> show;
    // Says what went wrong with the last password.
    std::function<void(const QString& problem)> showProblem;
};
// Makes the prompt for a reason, or gives one with no dialog when there is no window to ask over.
using OwnerPromptMaker = std::function<OwnerPrompt(const QString& reason)>;

// The owner confirms with their login password, checked through PAM in the prompt `prompt` makes.
class PamOwnerCheck final : public OwnerCheck {
public:
    // Without a way to make the prompt, nobody can be asked: the check is not available.
    explicit PamOwnerCheck(OwnerPromptMaker prompt = {});

    // A screen to ask on and a PAM service that can check this user's password.
    [[nodiscard]] bool available() const override;

    // Shows the prompt with the reason and checks the password the owner types. Runs the check on a
    // worker thread (a wrong password makes PAM wait a moment); the GUI thread never blocks.
    QCoro::Task<Result> confirm(QString reason) override;

    // The PAM check alone: whether `password` is the login password of the current user.
    [[nodiscard]] static bool checkPassword(const QString& password);

private:
    OwnerPromptMaker prompt_;
};
