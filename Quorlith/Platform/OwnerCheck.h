#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// Asks the device owner to confirm before something sensitive happens (reading a protected secret,
// turning on full ops). The application's check is PamOwnerCheck; the object is owned by whoever
// builds the application and handed to each caller that asks.
//
// Every implementation fails closed: no way to confirm means not confirmed.
class OwnerCheck {
public:
    enum class Result { confirmed, cancelled, unavailable, failed };

    virtual ~OwnerCheck() = default;

    // Whether this computer can confirm the owner at all.
    [[nodiscard]] virtual bool available() const = 0;

    // Asks the owner, saying `reason`, and answers how it went. `unavailable` when there is no way
    // to ask.
    virtual QCoro::Task<Result> confirm(QString reason) = 0;
};
