#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/BusinessSources.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The account's business profile as the service keeps it: links, files and photos sent for the service
// to read and learn the business from, and one field saved at a time. One per account session.
class BusinessStore final : public QObject {
    Q_OBJECT
public:
    explicit BusinessStore(API api, QObject* parent = nullptr);

    // A read request is under way.
    [[nodiscard]] bool reading() const { return reading_; }
    // The failure sentence of the last read, until the next one starts.
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }

    // Sends the website (a social page moves to the links), the cleaned links and the files (Base64) to
    // be read; keys without a value are left out. The outcome lands in `reading` and `problem`.
    QCoro::Task<> read(QString website, QStringList links, QList<BusinessSources::File> files);
    // Saves one field; none on success, else the sentence to show.
    QCoro::Task<std::optional<QString>> save(QString field, QJsonValue value);

    // The body of a read, as sent.
    [[nodiscard]] static QJsonObject readBody(const QString& website, const QStringList& links,
                                              const QList<BusinessSources::File>& files);

    static inline const QString readPath = QStringLiteral("/api/world/business/read");
    static inline const QString profilePath = QStringLiteral("/api/world/business");

Q_SIGNALS:
    void changed();

private:
    void setReading(bool reading);
    void setProblem(std::optional<QString> problem);

    API api_;
    bool reading_ = false;
    std::optional<QString> problem_;
    quint64 reads_ = 0;
};
