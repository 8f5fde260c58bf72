#pragma once

#include "Quorlith/Platform/OwnerCheck.h"

// The owner confirms with their login password, checked through PAM in a small dialog.
class PamOwnerCheck final : public OwnerCheck {
public:
    // A screen to ask on and a PAM service that can check this user's password.
    [[nodiscard]] bool available() const override;

    // Shows the dialog with the reason and checks the password the owner types. Runs the check on a
    // worker thread (a wrong password makes PAM wait a moment); the GUI thread never blocks.
    QCoro::Task<Result> confirm(QString reason) override;

    // The PAM check alone: whether `password` is the login password of the current user.
    [[nodiscard]] static bool checkPassword(const QString& password);
};
