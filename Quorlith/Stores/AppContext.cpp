#include "Quorlith/Stores/AppContext.h"

#include "Quorlith/BotFace/FaceStore.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Permissions.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Platform/SpeechRecognizer.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Service/LaunchGate.h"
#include "Quorlith/Service/ServiceConfig.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Service/YourNameStore.h"
#include "Quorlith/Stores/AccountPreferences.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AccountSessionCookies.h"
#include "Quorlith/Stores/Computers/DeskModel.h"
#include "Quorlith/Stores/DeskStatus.h"
#include "Quorlith/Stores/Business/BusinessStore.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>

Q_LOGGING_CATEGORY(lcContext, "com.kovsolutions.quorlith.app")

AppContext::Parts AppContext::applicationParts(const QStringList& arguments) {
    Parts parts;
    parts.standard = Preferences::openStandard();
    parts.appSuite = Preferences::openAppSuite(*parts.standard, arguments);
    parts.secrets = std::make_unique<DesktopSecretStore>();
    parts.serviceBase = ServiceConfig::serviceBaseURL();
    parts.signIn = {ServiceConfig::signInAuthorizeURL(), ServiceConfig::signInAuthenticateURL(),
                    &ServiceConfig::signInClientID, 20, nullptr};
    return parts;
}

AppContext::AppContext(Parts parts, QObject* parent)
    : QObject(parent),
      standard_(std::move(parts.standard)),
      appSuite_(std::move(parts.appSuite)),
      secrets_(std::move(parts.secrets)),
      owner_(std::move(parts.owner)),
      faces_(std::make_unique<FaceStore>(preferences())),
      notices_(std::make_unique<Notices>()),
      network_(std::make_unique<QNetworkAccessManager>()),
      serviceBase_(std::move(parts.serviceBase)),
      snapshots_(std::make_unique<SnapshotCache>()),
      launchGate_(std::make_unique<LaunchGate>()),
      yourName_(std::make_unique<YourNameStore>(preferences())) {
    SignInConfig signIn = std::move(parts.signIn);
    signIn.network = network_.get();
    tokens_ = std::make_unique<TokenStore>(signIn, *secrets_, preferences(), *yourName_);
    session_ = std::make_unique<Session>(Session::Parts{
        .tokens = *tokens_,
        .api = API(serviceBase_, tokens_.get(), links()),
        .config = signIn,
        .notices = *notices_,
        .preferences = preferences(),
        .names = *yourName_,
        .snapshots = *snapshots_,
    });
    desk_ = std::make_unique<DeskStatus>(*standard_);
    permissions_ = parts.permissions ? std::move(parts.permissions) : std::make_unique<DesktopPermissions>();
    // Cheap until the first dictation: the model loads on the recogniser's own thread then.
    speech_ = PocketSphinxRecognizer::make();
    deskModel_ = std::make_unique<DeskModel>(DeskModel::Needs{
        .standard = *standard_,
        .secrets = *secrets_,
        .tokens = *tokens_,
        .network = *network_,
        .serviceBase = serviceBase_,
        .status = *desk_,
        .permissions = *permissions_,
    });
    LiveFirstRunService::Links firstRunLinks;
    firstRunLinks.network = network_.get();
    firstRunLinks.base = serviceBase_;
    firstRunLinks.api = [this]() -> std::optional<API> { return account_ ? std::optional<API>(account_->api()) : std::nullopt; };
    firstRunLinks.business = [this]() -> BusinessStore* { return account_ ? &account_->businessProfile() : nullptr; };
    FirstRunStore::Parts firstRunParts;
    firstRunParts.standard = standard_.get();
    firstRunParts.preferences = &preferences();
    firstRunParts.dataFolder = DeskModel::defaultDataFolder();
    firstRunParts.service = std::make_unique<LiveFirstRunService>(std::move(firstRunLinks));
    firstRun_ = std::make_unique<FirstRunStore>(std::move(firstRunParts));
    connect(session_.get(), &Session::changed, this, &AppContext::onSessionChanged);
    freshCookies();
    // What this computer kept of the account that left goes with it: at the end of a session all of
    // it, at a business switch what is not kept per business.
    connect(notices_.get(), &Notices::posted, this, [this](const QString& name) {
        if (name != NoticeName::accountChanged) return;
        if (session_->phase() == Session::Phase::signedIn) {
            AccountPreferences::forget(preferences(), AccountPreferences::businessFamilies);
            return;
        }
        AccountPreferences::forget(preferences(), AccountPreferences::accountFamilies);
        firstRun_->forgetAccount();
        faces_->setCodes({});
    });
}

void AppContext::freshCookies() {
    // The manager deletes the jar it replaces (it is the jar's parent).
    network_->setCookieJar(new AccountSessionCookies(serviceBase_));
}

AppContext::~AppContext() {
    // The account goes first: its stores and requests hold on to what is below.
    if (AccountSession* leaving = std::exchange(account_, nullptr)) {
        leaving->abort();
        delete leaving;
    }
}

API::Links AppContext::links() const {
    API::Links made;
    made.network = network_.get();
    made.notices = notices_.get();
    made.snapshots = snapshots_.get();
    made.deskSession = ServiceConfig::deskSessionURL();
    return made;
}

std::optional<QString> AppContext::business() const {
    const auto chosen = preferences().string(businessKey);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    return chosen;
}

void AppContext::onSessionChanged() {
    const bool signedIn = session_->phase() == Session::Phase::signedIn;
    if (signedIn && !account_) {
        openAccount();
    } else if (!signedIn && account_) {
        [](QPointer<AppContext> self) -> QCoro::Task<> {
            if (self) co_await self->closeAccount();
        }(this);
    }
}

void AppContext::openAccount() {
    // A clear of the previous account's snapshots may still be queued: the new stores read the
    // snapshots when made, so it must have run (it is quick; there is rarely anything queued).
    snapshots_->waitForWrites();
    freshCookies();
    account_ = new AccountSession(*this, business());
    // The tray, the sidebar and the quit question show this account's runner.
    desk_->follow(account_->runner());
    // The desk model drives this session's runner: it starts it with the machine token when this
    // computer is connected.
    deskModel_->setRunner(&account_->runner(), account_->business());
    qCInfo(lcContext) << "account session opened";
    Q_EMIT accountChanged(account_);
}

QCoro::Task<> AppContext::closeAccount() {
    QPointer<AccountSession> leaving = std::exchange(account_, nullptr);
    if (!leaving) co_return;
    // Screens let go first; then the session's work ends (awaited), then the session itself. Its
    // cookies go at once: its requests are aborted below.
    Q_EMIT accountChanged(nullptr);
    deskModel_->setRunner(nullptr);
    freshCookies();
    co_await leaving->close();
    // Deferred: widgets that held the session were released with deleteLater just before.
    if (leaving) leaving->deleteLater();
    qCInfo(lcContext) << "account session closed";
}

QCoro::Task<> AppContext::switchBusiness(std::optional<QString> business) {
    QPointer<AppContext> self(this);
    co_await closeAccount();
    if (!self) co_return;
    if (business && !business->isEmpty()) preferences().setString(businessKey, *business);
    else preferences().remove(businessKey);
    // What is kept on disk for the previous business goes.
    snapshots_->clear();
    notices_->post(NoticeName::accountChanged);
    if (session_->phase() == Session::Phase::signedIn && !account_) openAccount();
}
