/*
 * Answers the accessible-text role with the injected function's words, and leaves other roles, and
 * rows it has no words for, to the source model.
 */
#include "Quorlith/ChatScreen/SpokenTimeline.h"

SpokenTimeline::SpokenTimeline(std::function<QString(int row)> speak, QObject* parent)
    : QIdentityProxyModel(parent), speak_(std::move(speak)) {}

QVariant SpokenTimeline::data(const QModelIndex& index, int role) const {
    if (role == Qt::AccessibleTextRole && index.isValid() && speak_) {
        const QString words = speak_(index.row());
        if (!words.isEmpty()) return words;
    }
    return QIdentityProxyModel::data(index, role);
}

#include "moc_SpokenTimeline.cpp"
