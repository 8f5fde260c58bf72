#include "Quorlith/Stores/Chat/ChatDrafts.h"

#include "Quorlith/Platform/Preferences.h"

#include <QJsonDocument>
#include <QJsonObject>

ChatDrafts::ChatDrafts(Preferences& preferences) : preferences_(preferences) {
    const std::optional<QByteArray> stored = preferences_.data(preferenceKey);
    if (!stored) return;
    const QJsonDocument document = QJsonDocument::fromJson(*stored);
    if (!document.isObject()) return;
    const QJsonObject object = document.object();
    QMap<QString, QString> read;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) return;
        read.insert(it.key(), it.value().toString());
    }
    drafts_ = std::move(read);
}

void ChatDrafts::store(const QString& key, const QString& text) {
    if (text.isEmpty()) drafts_.remove(key);
    else drafts_.insert(key, text);
    write();
}

void ChatDrafts::write() {
    QJsonObject object;
    for (auto it = drafts_.cbegin(); it != drafts_.cend(); ++it) object.insert(it.key(), it.value());
    preferences_.setData(preferenceKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}
