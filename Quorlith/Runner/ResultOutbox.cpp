#include "Quorlith/Runner/ResultOutbox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

Q_LOGGING_CATEGORY(lcOutbox, "com.kovsolutions.quorlith.runner")

QJsonObject bindingObject(const ResultOutbox::Binding& binding) {
    return {{QStringLiteral("api"), binding.api.toString(QUrl::FullyEncoded)},
            {QStringLiteral("machine"), binding.machine},
            {QStringLiteral("account"), binding.account},
            {QStringLiteral("business"), binding.business}};
}

}

ResultOutbox::ResultOutbox(QString folder) : folder_(std::move(folder)) {}

QString ResultOutbox::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/runner");
}

QString ResultOutbox::pathFor(const Binding& binding) const {
    // The name tells bindings apart without putting the account's or machine's words into it.
    const QByteArray key = QJsonDocument(bindingObject(binding)).toJson(QJsonDocument::Compact);
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32);
    return folder_ + QStringLiteral("/unsent-") + QString::fromLatin1(digest) + QStringLiteral(".json");
}

std::optional<ResultOutbox::Unsent> ResultOutbox::load(const Binding& binding) const {
    QFile file(pathFor(binding));
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonValue job = stored.value(QStringLiteral("job"));
    const QJsonValue body = stored.value(QStringLiteral("body"));
    if (!job.isString() || !body.isObject()) {
        file.remove();  // not ours to read; nothing could ever send it
        return std::nullopt;
    }
    // The file's own record of its binding decides, not its name alone.
    if (stored.value(QStringLiteral("binding")).toObject() != bindingObject(binding)) return std::nullopt;
    return Unsent{job.toString(), body.toObject()};
}

bool ResultOutbox::save(const Binding& binding, const Unsent& unsent) const {
    // The job's words can be private: the folder is the user's alone and the file is 0600.
    QDir().mkpath(folder_);
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSaveFile file(pathFor(binding));
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcOutbox) << "could not keep the result of a job on disk";
        return false;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QJsonObject stored{{QStringLiteral("job"), unsent.job},
                             {QStringLiteral("body"), unsent.body},
                             {QStringLiteral("binding"), bindingObject(binding)}};
    file.write(QJsonDocument(stored).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        qCWarning(lcOutbox) << "could not keep the result of a job on disk";
        return false;
    }
    return true;
}

void ResultOutbox::clear(const Binding& binding) const { QFile::remove(pathFor(binding)); }
