#include "Quorlith/Stores/Chat/TokenSignpost.h"

#include <atomic>

Q_LOGGING_CATEGORY(lcChat, "com.kovsolutions.quorlith.chat")

namespace {
std::atomic<quint64> nextSignpostId{1};
}

TokenSignpost::TokenSignpost() {
    if (!lcChat().isDebugEnabled()) return;
    id_ = nextSignpostId++;
    open_ = true;
    timer_.start();
}

void TokenSignpost::end() {
    if (!open_) return;
    open_ = false;
    qCDebug(lcChat).nospace() << "token " << id_ << " " << timer_.nsecsElapsed() / 1000 << " us";
}
