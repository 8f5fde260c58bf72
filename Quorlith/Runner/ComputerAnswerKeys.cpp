#include "Quorlith/Runner/ComputerAnswerKeys.h"

#include <QRandomGenerator>

QByteArray ComputerAnswerKeys::make(const QString& dir) {
    QByteArray key(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(key.data()),
                                         reinterpret_cast<quint32*>(key.data() + key.size()));
    byFolder_.insert(dir, key);
    return key;
}

QByteArray ComputerAnswerKeys::key(const QString& dir) const {
    return byFolder_.value(dir);
}

void ComputerAnswerKeys::forget(const QString& dir) {
    byFolder_.remove(dir);
}
