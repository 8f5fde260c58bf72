#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/BusinessProfileRecords.h"
#include "Quorlith/Wire/BusinessSources.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The account's business profile as the service keeps it: loaded, one field saved at a time, links,
// files and photos sent for the service to read and learn the business from, and found values
// confirmed. One per account session, shared by every screen that shows the profile, so a read started
// in one learn section shows on the business page at once; a business switch makes a new session and
// so a fresh store, and the closed session's answers are dropped.
//
// Concurrency: loads are numbered and only the latest one's answer lands; saves, reads and confirms
// are not queued, each applies its own answer as it arrives (the screens keep one of each at a time).
class BusinessStore final : public QObject {
    Q_OBJECT
public:
    explicit BusinessStore(API api, QObject* parent = nullptr);

    // The profile as last received; none until the first answer.
    [[nodiscard]] const std::optional<BusinessProfileView>& profile() const { return profile_; }
    // The last load failed (the earlier profile, if any, stays).
    [[nodiscard]] bool failed() const { return failed_; }
    // A read request is under way.
    [[nodiscard]] bool reading() const { return reading_; }
    // The whole answer of the last successful read.
    [[nodiscard]] const std::optional<BusinessProfileView>& lastRead() const { return lastRead_; }
    // The failure sentence of the last read, until the next one starts.
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }

    // Fetches the profile, once more at once after a network failure or a timeout.
    QCoro::Task<> load();
    // Saves one field; none on success, else the sentence to show. An answer with fields replaces the
    // profile.
    QCoro::Task<std::optional<QString>> save(QString field, QJsonValue value);
    // Sends the website (a social page moves to the links), the cleaned links and the files (Base64,
    // encoded off the GUI thread) to be read; keys without a value are left out. The outcome lands in
    // `reading`, `problem`, `lastRead` and, when the answer has fields, `profile`.
    QCoro::Task<> read(QString website, QStringList links, QList<BusinessSources::File> files);
    // Keeps the proposals named by `ids`, with the words the owner changed. An answer with neither
    // fields nor proposals is followed by a load. Returns the service's problems joined by a blank,
    // the failure sentence, or none.
    QCoro::Task<std::optional<QString>> confirm(QStringList ids, QMap<QString, QString> edits);

    // The bodies, as sent.
    [[nodiscard]] static QJsonObject readBody(const QString& website, const QStringList& links,
                                              const QList<BusinessSources::File>& files);
    [[nodiscard]] static QJsonObject confirmBody(const QStringList& ids, const QMap<QString, QString>& edits);

    static inline const QString readPath = QStringLiteral("/api/world/business/read");
    static inline const QString confirmPath = QStringLiteral("/api/world/business/confirm");
    static inline const QString profilePath = QStringLiteral("/api/world/business");

Q_SIGNALS:
    void changed();

private:
    void setProfile(std::optional<BusinessProfileView> profile);
    void setFailed(bool failed);
    void setReading(bool reading);
    void setLastRead(std::optional<BusinessProfileView> lastRead);
    void setProblem(std::optional<QString> problem);

    API api_;
    std::optional<BusinessProfileView> profile_;
    bool failed_ = false;
    bool reading_ = false;
    std::optional<BusinessProfileView> lastRead_;
    std::optional<QString> problem_;
    quint64 loads_ = 0;
    quint64 reads_ = 0;
};
