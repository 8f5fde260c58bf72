#pragma once

#include "Quorlith/Runner/LocalModels.h"
#include "Quorlith/Runner/ProviderHosts.h"

#include <QNetworkAccessManager>
#include <QPointer>

// Where the runner's own requests go out and whom they reach: its owner's network manager (gone: nothing
// is sent), the AI providers' hosts and the ports of the local model servers. A value copied into every
// task that sends, so no task reaches back into an owner that may be gone.
struct RunnerNet {
    QPointer<QNetworkAccessManager> manager;
    ProviderHosts hosts;
    LocalModels::Ports ports = LocalModels::Ports::configured();
};
