#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>
#include <optional>

// Asks the device owner to confirm before something sensitive happens (reading a protected secret,
// signing an approval). On this desktop the owner confirms with their login password, checked through
// PAM in a small dialog. It fails closed: no way to confirm means not confirmed.
//
// Tests script the answer (and the availability) instead of showing the dialog.
class OwnerCheck final {
public:
    enum class Result { confirmed, cancelled, unavailable, failed };

    // Whether this computer can confirm the owner at all: a screen to ask on and a PAM service that
    // can check this user's password.
    [[nodiscard]] static bool available();

    // Shows the dialog with the reason and checks the password the owner types. Runs the check on a
    // worker thread (a wrong password makes PAM wait a moment); the GUI thread never blocks.
    static QCoro::Task<Result> confirm(QString reason);

    // Tests: every later call answers `result` without a dialog; `available()` is true unless the
    // scripted answer is `unavailable`. Nothing (std::nullopt) brings the real check back.
    static void script(std::optional<Result> result);
    // Tests: the reasons asked for since the script was set.
    [[nodiscard]] static QStringList scriptedReasons();

    // The PAM check alone: whether `password` is the login password of the current user.
    [[nodiscard]] static bool checkPassword(const QString& password);
};
