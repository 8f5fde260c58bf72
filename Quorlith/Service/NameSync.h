#pragma once

#include "Quorlith/Service/API.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>
#include <memory>

class YourNameStore;

// Keeps the user's own name in step with the account on the service.
//
// Pushes are queued: one PUT at a time, and a push that was overtaken by a newer one before its turn
// sends nothing, because the newer one sends the latest name. So the service always ends with the
// name chosen last, and the pending mark is removed only when that name arrived.
class NameSync final : public QObject {
    Q_OBJECT
public:
    // The name is kept in `names` (which outlives this object) and sent over `api`.
    NameSync(API api, YourNameStore& names, QObject* parent = nullptr);
    ~NameSync() override;

    // Where the name is kept on this computer.
    [[nodiscard]] YourNameStore& store() const { return *names_; }

    // Saves the name as the own name and sends it (empty text removes it). Never throws; a failure
    // leaves "ql.profile.ownName.pending" set for the next pull.
    QCoro::Task<> push(QString name);
    // Reads the account's name and settles it with the one kept here. True when afterwards no name
    // for the user is known (the caller may ask for one). Never throws.
    QCoro::Task<bool> pull();

private:
    struct Turn;
    API api_;
    YourNameStore* names_;
    std::shared_ptr<Turn> inFlight_;
    quint64 latest_ = 0;
};
