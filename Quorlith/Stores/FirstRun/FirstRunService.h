#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Stores/FirstRun/HomepageRead.h"
#include "Quorlith/Wire/BusinessSources.h"
#include "Quorlith/Wire/FirstRunRecords.h"

#include <QPointer>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class BusinessStore;
class QNetworkAccessManager;

// Everything the first run asks of the outside world: the quick-start state, a homepage's head, a read
// of the business (signed in, or the public preview), the first bot's identity, and files for the
// business profile's reader.
class FirstRunService {
public:
    virtual ~FirstRunService() = default;

    // GET the quick-start state once (sent again at once after a network failure or a timeout).
    virtual QCoro::Task<> pingQuickStart() = 0;
    // The homepage's head, or none; `cancel` destroyed ends the fetch.
    virtual QCoro::Task<std::optional<HomepageRead::Result>> readHomepage(QUrl url, QPointer<QObject> cancel) = 0;
    // The signed-in read. Throws FirstRunError (any failure of the request routine is mapped).
    virtual QCoro::Task<FirstRunAnswer> read(FirstRunAsk ask) = 0;
    // The signed-out read, sent without any account header. Throws FirstRunError.
    virtual QCoro::Task<FirstRunAnswer> research(FirstRunAsk ask, QPointer<QObject> cancel) = 0;
    // Saves the main bot's name and look; true when the service took it. Never throws.
    virtual QCoro::Task<bool> saveIdentity(QString name, QString color, QString shape) = 0;
    // Hands links and files to the business profile's read and waits for it. Never throws.
    virtual QCoro::Task<> readFiles(QStringList links, QList<BusinessSources::File> files) = 0;
};

// The service over the account's request routine, the service's public research route, the homepage
// reader and the account's business store.
class LiveFirstRunService final : public FirstRunService {
public:
    // The whole public read, redirects included.
    static constexpr int researchLimitMs = 30000;

    struct Links {
        QNetworkAccessManager* network = nullptr;  // the public research and homepage reads
        QUrl base;                                 // the service's base (the research route's origin)
        // The signed-in account's request routine and business store; none while signed out.
        std::function<std::optional<API>()> api;
        std::function<BusinessStore*()> business;
        // How long the public read and the homepage read may take in all, however steadily bytes come.
        int researchMs = researchLimitMs;
        int homepageMs = HomepageRead::timeoutMs;
    };
    explicit LiveFirstRunService(Links links) : links_(std::move(links)) {}

    QCoro::Task<> pingQuickStart() override;
    QCoro::Task<std::optional<HomepageRead::Result>> readHomepage(QUrl url, QPointer<QObject> cancel) override;
    QCoro::Task<FirstRunAnswer> read(FirstRunAsk ask) override;
    QCoro::Task<FirstRunAnswer> research(FirstRunAsk ask, QPointer<QObject> cancel) override;
    QCoro::Task<bool> saveIdentity(QString name, QString color, QString shape) override;
    QCoro::Task<> readFiles(QStringList links, QList<BusinessSources::File> files) override;

    // A failure of the signed-in read as the first run words it.
    [[nodiscard]] static FirstRunError mapQuickStartError(const APIError& error);
    static inline const QString quickStartPath = QStringLiteral("/api/world/quick-start");
    static inline const QString researchPath = QStringLiteral("/api/public/research");
    static inline const QString identityPath = QStringLiteral("/api/world/agent-identity");

private:
    Links links_;
};
