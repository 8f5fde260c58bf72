/*
 * Keeps the navigation fields and sends a signal only when a setter really changes one, through a
 * shared compare-and-store helper.
 */
#include "Quorlith/Navigation/Router.h"

Router::Router(QObject* parent) : QObject(parent) {}

namespace {

// Stores the value; true when it differed (only then do observers hear of it).
template <class T>
bool store(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

}

void Router::setTab(TabID tab) {
    if (!store(tab_, tab)) return;
    // The field already holds the new tab here, and tabChanged goes out before changed.
    Q_EMIT tabChanged(tab_);
    Q_EMIT changed();
}

void Router::setOpenApproval(std::optional<QString> id) {
    // No id and an empty id are different values, so going from one to the other notifies.
    if (store(openApproval_, std::move(id))) Q_EMIT changed();
}

void Router::setOpenAgent(std::optional<QString> id) {
    if (store(openAgent_, std::move(id))) Q_EMIT changed();
}

void Router::setAskDraft(std::optional<QString> draft) {
    if (store(askDraft_, std::move(draft))) Q_EMIT changed();
}

void Router::setChatOpens(int count) {
    if (store(chatOpens_, count)) Q_EMIT changed();
}

void Router::setMindDot(bool shown) {
    if (store(mindDot_, shown)) Q_EMIT changed();
}

#include "moc_Router.cpp"
