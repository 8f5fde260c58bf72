#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/EnrichRecords.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The state behind one enrichment screen (the company form, a lead's page): the result on show, whether
// a run is in flight, the last refusal or failure, and the last request sent, which a paid lookup sends
// again with its one paid source. One per screen, made by it over the account's request routine; nothing
// of it is shared or kept.
//
// Concurrency: runs are not queued (the screens start none while one is running); each answer lands as
// it arrives. A latest load sends nothing once a result is on show.
class EnrichStore final : public QObject {
    Q_OBJECT
public:
    explicit EnrichStore(API api, QObject* parent = nullptr);

    [[nodiscard]] const std::optional<QLEnrichment>& result() const { return result_; }
    [[nodiscard]] bool running() const { return running_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] const QLEnrichRequest& last() const { return last_; }

    // The request a paid lookup sends again until this screen runs one of its own. A lead's page names
    // its lead here, so the paid lookups of a loaded result name the lead instead of being refused as
    // empty.
    void startFrom(QLEnrichRequest request);

    // Fetches the latest enrichment of the subject ("lead:" and a lead's id) when no result is on show;
    // once more at once after a network failure or a timeout. Failures change nothing.
    QCoro::Task<> loadLatest(QString subject);
    // Cleans the request, refuses an empty one with a sentence, else sends it.
    QCoro::Task<> enrich(QLEnrichRequest request);
    // The last request again, with the offer's source as its only paid lookup.
    QCoro::Task<> runPaid(QLPaidOffer offer);

    // "/api/world/enrich?subject=" and the subject, every character outside the ASCII letters and
    // digits and @ - . _ ~ ! $ ' ( ) * , ; / ? percent-encoded, so a subject can add no parameter.
    [[nodiscard]] static QString latestPath(const QString& subject);
    static inline const QString enrichPath = QStringLiteral("/api/world/enrich");
    static inline const QString emptyRequestWords = QStringLiteral("Add a website, a company name or a work email.");

Q_SIGNALS:
    void changed();

private:
    void setResult(std::optional<QLEnrichment> result);
    void setRunning(bool running);
    void setError(std::optional<QString> error);
    void setLast(QLEnrichRequest last);

    API api_;
    std::optional<QLEnrichment> result_;
    bool running_ = false;
    std::optional<QString> error_;
    QLEnrichRequest last_;
};
