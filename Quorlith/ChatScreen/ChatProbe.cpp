/*
 * Keeps the chat's counts and writes a debug line for each mark, timing an open interval from
 * begin to end.
 */
#include "Quorlith/ChatScreen/ChatProbe.h"

#include "Quorlith/Stores/Chat/TokenSignpost.h"

void ChatProbe::beginOpen(const QString& reason) {
    // Must come before id_ and reason_ change, so the old interval's end line still names its own.
    endOpen();
    open_ = true;
    ++begun_;
    ++id_;
    reason_ = reason;
    timer_.start();
    qCDebug(lcChat, "open begin id=%llu %s", static_cast<unsigned long long>(id_), qUtf8Printable(reason));
}

void ChatProbe::endOpen() {
    if (!open_) return;
    open_ = false;
    ++ended_;
    qCDebug(lcChat, "open end id=%llu %s %lld ms", static_cast<unsigned long long>(id_), qUtf8Printable(reason_),
            static_cast<long long>(timer_.elapsed()));
}

void ChatProbe::row() {
    ++rows_;
    qCDebug(lcChat, "row");
}
