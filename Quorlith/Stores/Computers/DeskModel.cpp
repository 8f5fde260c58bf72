#include "Quorlith/Stores/Computers/DeskModel.h"

#include "Quorlith/Platform/Fence.h"
#include "Quorlith/Platform/OnPool.h"
#include "Quorlith/Platform/Permissions.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Runner/JobDispatch.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Service/APIError.h"
#include "Quorlith/Service/Keychain.h"
#include "Quorlith/Service/Network.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/MachineRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

#include <qcoro/qcorofuture.h>

Q_LOGGING_CATEGORY(lcDesk, "com.kovsolutions.quorlith.desk")

namespace {

const QString connectPath = QStringLiteral("/api/world/home-base/machines");
const QString selfRevokePath = QStringLiteral("/api/home-base/machines/self-revoke");
constexpr double requestSeconds = 60;

const QString signInFirstText = QStringLiteral("Sign in first, then connect this Mac.");
const QString signInAgainText = QStringLiteral("Sign in again, then connect this Mac.");
const QString noConnectionText = QStringLiteral("No connection. Check your internet and try again.");
const QString ownerOnlyText = QStringLiteral("Only the workspace owner can connect a computer right now.");
const QString tooManyText =
    QStringLiteral("You have too many computers and codes. Remove one in Computer, then try again.");
const QString alreadyConnectedText = QStringLiteral("This Mac is already connected. Disconnect it first.");
const QString noKeyringText = QStringLiteral(
    "quorlith keeps this Mac's connection only in the desktop's keyring, and no keyring answered. Unlock or start "
    "the keyring, then try again.");
const QString noSettingsText = QStringLiteral(
    "quorlith could not write this Mac's connection to its settings file, so nothing was connected. Check that your "
    "configuration folder can be written, then try again.");
const QString loginItemPrefix = QStringLiteral("The desktop did not change Open quorlith at login: ");

// The token as text, or nothing when the bytes are not UTF-8.
std::optional<QString> utf8Text(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// What the problem line says when the connect got no answer: the general sentence when this computer
// is off the network or the connection dropped on the way, else what the network itself said.
QString connectTransportText(const Network::Result& result) {
    if (result.timedOut) return APIError::timeout().text();
    switch (result.transportCode) {
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::RemoteHostClosedError: return noConnectionText;
    default: break;
    }
    return result.transportError.isEmpty() ? APIError::network().text() : result.transportError;
}

// Two sign-ins are one account when their addresses are the same, whatever their case.
bool sameAccount(const QString& one, const QString& other) {
    return one.trimmed().compare(other.trimmed(), Qt::CaseInsensitive) == 0;
}

// A connect that ends with a sentence for the problem line.
struct Refusal {
    QString text;
};

// A service request with a bearer token (the user's access token; the machine token for the
// self-revoke), outside the common routine: no repeat, and a 401 does not end the sign-in. Nothing is sent when the path would leave the service.
QNetworkRequest userRequest(const QUrl& base, const QString& path, const QString& token,
                            const std::optional<QString>& business, bool json) {
    const std::optional<QUrl> url = Network::resolve(base, path);
    QNetworkRequest request = Network::request(url.value_or(QUrl()));
    if (!url) return request;
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    if (json) request.setRawHeader("Content-Type", "application/json");
    if (business && !business->isEmpty()) request.setRawHeader("x-quorlith-business", business->toUtf8());
    return request;
}

// The preferred-computer request's parts, made outside the coroutine (GCC 12 cannot take string
// literals of Qt's kind inside one).
QString preferredMethod() { return QStringLiteral("PUT"); }
QString preferredPath(const QString& machine) { return QStringLiteral("/api/world/machines/") + API::encodePathSegment(machine); }
QJsonValue preferredBody() { return QJsonObject{{QStringLiteral("preferred"), true}}; }

}

DeskModel::DeskModel(Needs needs, QObject* parent)
    : QObject(parent),
      standard_(needs.standard),
      secrets_(needs.secrets),
      tokens_(needs.tokens),
      network_(needs.network),
      serviceBase_(std::move(needs.serviceBase)),
      status_(needs.status),
      permissions_(needs.permissions),
      loginItem_(std::move(needs.loginItem)),
      dataFolder_(std::move(needs.dataFolder)),
      retrySeconds_(needs.retrySeconds),
      device_(std::move(needs.device)) {
    machineName_ = standard_.string(machineKey);
    if (machineName_ && machineName_->isEmpty()) machineName_.reset();
    machineID_ = standard_.string(machineIDKey);
    if (machineName_) {
        owner_ = standard_.string(accountKey);
        if (owner_ && owner_->isEmpty()) owner_.reset();
        ownerBusiness_ = standard_.string(businessKey);
    }
    paused_ = standard_.flag(pausedKey).value_or(false);
    screenRecording_ = permissions_.screenCapture();
    accessibility_ = permissions_.accessibility();
    launchAtLogin_ = loginItem_.isEnabled();
    folders_ = GrantedFolder::listFromData(standard_.data(foldersKey).value_or(QByteArray()));
    apps_ = GrantedApp::listFromData(standard_.data(appsKey).value_or(QByteArray()));
    status_.setMachineName(machineName_);
    phase_ = status_.phase() == Phase::revoked ? Phase::notConnected : status_.phase();
    jobTitle_ = status_.jobTitle();

    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    QObject::connect(retry_, &QTimer::timeout, this, &DeskModel::startRunner);
    // Phases come from the shell's view of the runner; one follower of the runner, not two.
    QObject::connect(&status_, &DeskStatus::changed, this, &DeskModel::followStatus);
    // The tray's pause switch writes the preference itself.
    QObject::connect(&standard_, &Preferences::changed, this, [this](const QString& key) {
        if (key != pausedKey) return;
        const bool now = standard_.flag(pausedKey).value_or(false);
        if (now == paused_) return;
        paused_ = now;
        Q_EMIT changed();
    });
}

DeskModel::~DeskModel() = default;

// --- Fields ---

void DeskModel::setProblem(std::optional<QString> problem) {
    if (problem_ == problem) return;
    problem_ = std::move(problem);
    Q_EMIT changed();
}

void DeskModel::setConnecting(bool on) {
    if (connecting_ == on) return;
    connecting_ = on;
    Q_EMIT changed();
}

void DeskModel::setDisconnecting(bool on) {
    if (disconnecting_ == on) return;
    disconnecting_ = on;
    Q_EMIT changed();
}

void DeskModel::setFilesAccess(FilesAccess access) {
    if (filesAccess_ == access) return;
    filesAccess_ = access;
    Q_EMIT changed();
}

void DeskModel::setConnection(std::optional<QString> name, std::optional<QString> id) {
    if (machineName_ == name && machineID_ == id) return;
    machineName_ = std::move(name);
    machineID_ = std::move(id);
    status_.setMachineName(machineName_);
    Q_EMIT changed();
}

void DeskModel::setOwner(std::optional<QString> account, std::optional<QString> business) {
    if (account) standard_.setString(accountKey, *account);
    else standard_.remove(accountKey);
    if (business) standard_.setString(businessKey, *business);
    else standard_.remove(businessKey);
    if (owner_ == account && ownerBusiness_ == business) return;
    owner_ = std::move(account);
    ownerBusiness_ = std::move(business);
    Q_EMIT changed();
}

bool DeskModel::ownedElsewhere() const {
    return connected() && signedIn_ && owner_ && !sameAccount(*owner_, email_);
}

void DeskModel::followRunnerProblem() {
    std::optional<QString> problem = runner_ ? runner_->resultProblem() : std::nullopt;
    if (resultProblem_ == problem) return;
    resultProblem_ = std::move(problem);
    Q_EMIT changed();
}

void DeskModel::followStatus() {
    const Phase reported = status_.phase();
    if (reported == Phase::revoked) {
        // The service answered the runner with 401: the machine was taken back from another device.
        // The runner has stopped itself; the shell's view reads "not connected" from now on.
        forgetMachine();
        setProblem(revokedText);
        status_.setPhase(Phase::notConnected);
        return;
    }
    const QString title = reported == Phase::working ? status_.jobTitle() : QString();
    if (phase_ == reported && jobTitle_ == title) return;
    phase_ = reported;
    jobTitle_ = title;
    Q_EMIT changed();
}

QStringList DeskModel::missingPermissions() const {
    return missingPermissionNames(screenRecording_, filesAccess_ == FilesAccess::allowed, accessibility_);
}

QStringList DeskModel::missingPermissionNames(bool screenRecording, bool files, bool accessibility) {
    QStringList names;
    if (!screenRecording) names.append(QStringLiteral("Screen Recording"));
    if (!files) names.append(QStringLiteral("Files and folders"));
    if (!accessibility) names.append(QStringLiteral("Accessibility"));
    return names;
}

QString DeskModel::modeCap() const { return standard_.string(modeCapKey).value_or(QStringLiteral("command")); }

void DeskModel::setModeCap(const QString& mode) {
    if (standard_.string(modeCapKey) == mode) return;
    standard_.setString(modeCapKey, mode);
    Q_EMIT changed();
}

bool DeskModel::canOpenPrivacyPane() const { return permissions_.canOpenSettings(); }

// --- The runner ---

void DeskModel::setRunner(MacRunner* runner, std::optional<QString> business) {
    if (runner_ == runner && business_ == business) return;
    QObject::disconnect(runnerProblem_);
    QObject::disconnect(runnerFence_);
    runner_ = runner;
    business_ = std::move(business);
    if (runner_) {
        runnerProblem_ = QObject::connect(runner_, &MacRunner::resultProblemChanged, this, &DeskModel::followRunnerProblem);
        runnerFence_ = QObject::connect(runner_, &MacRunner::fencedChanged, this, &DeskModel::changed);
    }
    followRunnerProblem();
    if (!runner_) {
        // The account session ended: a sign-out, or a switch whose next session reads the sign-in again.
        if (std::exchange(signedIn_, false)) Q_EMIT changed();
        return;
    }
    // A new session's runner: the sign-in it belongs to first (the runner's account), then its start.
    [](QPointer<DeskModel> self) -> QCoro::Task<> {
        if (self) co_await self->refreshSignedIn();
    }(this);
}

MacRunner* DeskModel::runner() const { return runner_; }

std::optional<bool> DeskModel::jobsFenced() const { return runner_ ? runner_->fenced() : std::nullopt; }

QString DeskModel::noFenceSentence() { return Fence::unavailableSentence(); }

bool DeskModel::runsUnfenced() const {
    return machineName_ && standard_.flag(JobDispatch::unfencedKey(*machineName_)).value_or(false);
}

void DeskModel::setRunsUnfenced(bool on) {
    if (!machineName_ || on == runsUnfenced()) return;
    if (on) standard_.setFlag(JobDispatch::unfencedKey(*machineName_), true);
    else standard_.remove(JobDispatch::unfencedKey(*machineName_));
    Q_EMIT changed();
}

QCoro::Task<> DeskModel::refreshSignedIn() {
    QPointer<DeskModel> self(this);
    std::optional<WorkOSTokens> saved;
    try {
        saved = co_await tokens_.loadSaved();
    } catch (...) {
        saved.reset();
    }
    if (!self) co_return;
    if (saved) {
        const bool differs = !signedIn_ || email_ != saved->email;
        signedIn_ = true;
        email_ = saved->email;
        if (differs) Q_EMIT changed();
    } else if (signedIn_) {
        signedIn_ = false;
        Q_EMIT changed();
    }
    startRunner();
}

void DeskModel::startRunner() {
    // One retry waits at a time: this call takes its place.
    retry_->stop();
    if (!machineName_) return;
    // Without an account session there is no runner to start; the next session's start reads the
    // token then (and only then may the keyring ask to be unlocked).
    if (!runner_ || runner_->isShutDown()) return;
    // The token works for the account that connected this computer: with anyone else signed in it
    // would claim that account's jobs and run them under this one's session. Whose sign-in this is
    // must be known first.
    if (!signedIn_ || email_.trimmed().isEmpty()) return;
    if (!owner_) {
        // A connection kept from before its account was written down: the account signed in now is
        // the one that has been using it.
        setOwner(email_, business_.value_or(QString()));
    }
    if (!sameAccount(*owner_, email_)) return;
    [](QPointer<DeskModel> self, int generation, QString machine) -> QCoro::Task<> {
        const Keychain::ReadResult item = co_await Keychain::read(&self->secrets_, tokenItem);
        // Superseded by a later start, a disconnect or another connection meanwhile.
        if (!self || generation != self->startGeneration_ || self->machineName_ != machine || self->disconnecting_) co_return;
        if (item.kind == Keychain::ReadResult::Kind::missing) {
            // The token is gone for good: so is the connection.
            self->forgetMachine();
            co_return;
        }
        const std::optional<QString> token = item.found() ? utf8Text(item.data) : std::nullopt;
        if (!token) {
            // Locked, refused or unreadable: the connection stays, and the start is tried again.
            self->setProblem(waitingText);
            self->retryRunnerLater();
            co_return;
        }
        self->setProblem(std::nullopt);
        MacRunner* runner = self->runner_;
        if (!runner || runner->isShutDown()) co_return;
        MacRunner::Config config;
        config.api = self->serviceBase_;
        config.machine = machine;
        config.token = *token;
        for (const GrantedFolder& folder : std::as_const(self->folders_)) config.folders.append(folder.path);
        config.account = self->email_;
        // Results are bound to the business the connection was made in.
        config.business = self->ownerBusiness_ ? *self->ownerBusiness_ : self->business_.value_or(QString());
        runner->setPaused(self->paused_);
        runner->start(std::move(config));
    }(this, ++startGeneration_, *machineName_);
}

void DeskModel::retryRunnerLater() { retry_->start(int(retrySeconds_ * 1000)); }

void DeskModel::setPaused(bool paused) {
    // The shell's view forwards the stored switch to the runner (the tray writes it the same way).
    if (standard_.flag(pausedKey) != paused) standard_.setFlag(pausedKey, paused);
    if (paused_ == paused) return;
    paused_ = paused;
    Q_EMIT changed();
}

void DeskModel::forgetMachine() {
    [](SecretStore* secrets) -> QCoro::Task<> { co_await Keychain::remove(secrets, tokenItem); }(&secrets_);
    standard_.remove(machineKey);
    standard_.remove(machineIDKey);
    setOwner(std::nullopt, std::nullopt);
    retry_->stop();
    ++startGeneration_;
    setConnection(std::nullopt, std::nullopt);
    status_.setPhase(Phase::notConnected);
    if (phase_ != Phase::notConnected) {
        phase_ = Phase::notConnected;
        jobTitle_.clear();
        Q_EMIT changed();
    }
    writePolicy();
}

// --- Connecting ---

QCoro::Task<> DeskModel::connect() {
    if (connecting_) co_return;
    if (connected()) {
        // Registering again would leave the old registration and its token alive on the service.
        setProblem(alreadyConnectedText);
        co_return;
    }
    QPointer<DeskModel> self(this);
    setConnecting(true);
    setProblem(std::nullopt);
    std::optional<QString> problem;
    try {
        if (!signedIn_) {
            co_await refreshSignedIn();
            if (!self) co_return;
        }
        if (!signedIn_) throw Refusal(signInFirstText);
        const std::optional<QString> access = co_await tokens_.validAccessToken();
        if (!self) co_return;
        if (!access) throw Refusal(signInAgainText);
        // The token can only be kept in the keyring: without one, nothing is registered.
        const Keychain::ReadResult probe = co_await Keychain::read(&secrets_, tokenItem);
        if (!self) co_return;
        if (probe.failed()) throw Refusal(noKeyringText);

        const QJsonObject body{{QStringLiteral("machine"), cleanMachineName(device_.name)},
                               {QStringLiteral("platform"), QStringLiteral("mac")}};
        const QNetworkRequest request = userRequest(serviceBase_, connectPath, *access, business_, true);
        const Network::Result result =
            co_await Network::exchange(&network_, nullptr, request, "POST", Json::serialize(body), requestSeconds);
        if (!self) co_return;
        if (!result.isHttp) {
            qCWarning(lcDesk).noquote() << Network::transportFailure(request.url(), result);
            throw Refusal(connectTransportText(result));
        }
        const int status = result.status;
        if (status < 200 || status > 299) {
            const std::optional<QString> said = ServerMessages::serverMessage(result.body, status);
            if (status == 403) throw Refusal(ownerOnlyText);
            if (status == 409) throw Refusal(said.value_or(tooManyText));
            throw Refusal(said.value_or(QStringLiteral("Could not connect this Mac (%1). Try again.").arg(status)));
        }
        MachineCreated created;
        try {
            created = MachineCreated::fromJson(Json::parse(result.body));
        } catch (const DecodingError&) {
            throw Refusal(APIError::badResponse().text());
        }
        bool kept = true;
        try {
            co_await Keychain::save(&secrets_, created.token.toUtf8(), tokenItem);
        } catch (const Failure&) {
            kept = false;
        }
        if (!self) co_return;
        // The connection's name and id go to the preferences file: a registration whose name could not
        // be written would run nameless, so it is taken back as a keyring that keeps nothing is.
        std::optional<QString> refusal;
        bool written = false;
        if (kept) {
            // Written on the pool, where a write waits for the file's sync and tells whether it reached it.
            Preferences* const standard = &standard_;
            QFuture<bool> writing = onPool([standard, machine = created.machine, id = created.id] {
                return standard->setString(machineKey, machine) && standard->setString(machineIDKey, id);
            });
            written = co_await writing;
            if (!self) co_return;
        }
        if (!kept) {
            refusal = noKeyringText;
        } else if (!written) {
            refusal = noSettingsText;
            standard_.remove(machineKey);
            standard_.remove(machineIDKey);
            co_await Keychain::remove(&secrets_, tokenItem);
            if (!self) co_return;
        }
        if (refusal) {
            // Nothing of the connection is kept; the registration just made is taken back with its
            // own token so it does not linger on the service.
            const QNetworkRequest takeBack = userRequest(serviceBase_, selfRevokePath, created.token, std::nullopt, false);
            co_await Network::exchange(&network_, nullptr, takeBack, "POST", std::nullopt, requestSeconds);
            throw Refusal(*refusal);
        }
        if (!self) co_return;
        setOwner(email_, business_.value_or(QString()));
        setConnection(created.machine, created.id);
        if (!loginItem_.isEnabled()) setLaunchAtLogin(true);
        writePolicy();
        startRunner();
    } catch (const Refusal& refusal) {
        problem = refusal.text;
    } catch (const Failure& failure) {
        problem = failure.text();
    } catch (...) {
        problem = APIError::network().text();
    }
    if (!self) co_return;
    if (problem) setProblem(problem);
    setConnecting(false);
}

QCoro::Task<> DeskModel::disconnect() {
    if (!machineName_ || disconnecting_) co_return;
    QPointer<DeskModel> self(this);
    setDisconnecting(true);
    setProblem(std::nullopt);
    // A runner start still reading the token must not start it again behind the stop.
    ++startGeneration_;
    retry_->stop();
    if (runner_) runner_->stop();
    bool revoked = false;
    // Another account's registration is not this sign-in's to take back: the machine token ends it.
    if (machineID_ && !ownedElsewhere()) {
        try {
            const std::optional<QString> access = co_await tokens_.validAccessToken();
            if (!self) co_return;
            if (access && machineID_) {
                const QString path = connectPath + QLatin1Char('/') + API::encodePathSegment(*machineID_) +
                                     QStringLiteral("/revoke");
                const QNetworkRequest request = userRequest(serviceBase_, path, *access, business_, false);
                const Network::Result result =
                    co_await Network::exchange(&network_, nullptr, request, "POST", std::nullopt, requestSeconds);
                if (!self) co_return;
                if (!result.isHttp) qCWarning(lcDesk).noquote() << Network::transportFailure(request.url(), result);
                revoked = result.isHttp && ((result.status >= 200 && result.status <= 299) || result.status == 404);
            }
        } catch (...) {
            revoked = false;
        }
    }
    if (!self) co_return;
    if (revoked) forgetMachine();
    else {
        co_await selfRevoke();
        if (!self) co_return;
    }
    setDisconnecting(false);
}

QCoro::Task<> DeskModel::selfRevoke() {
    QPointer<DeskModel> self(this);
    const Keychain::ReadResult item = co_await Keychain::read(&secrets_, tokenItem);
    if (!self) co_return;
    const std::optional<QString> token = item.found() ? utf8Text(item.data) : std::nullopt;
    if (!token) {
        forgetMachine();
        setProblem(unreachableText);
        co_return;
    }
    // The machine token alone, no body: the service knows the machine by its token.
    const QNetworkRequest request = userRequest(serviceBase_, selfRevokePath, *token, std::nullopt, false);
    const Network::Result result = co_await Network::exchange(&network_, nullptr, request, "POST", std::nullopt, requestSeconds);
    if (!self) co_return;
    if (!result.isHttp) qCWarning(lcDesk).noquote() << Network::transportFailure(request.url(), result);
    forgetMachine();
    const bool settled = result.isHttp && ((result.status >= 200 && result.status <= 299) || result.status == 401);
    if (!settled) setProblem(unreachableText);
}

QCoro::Task<> DeskModel::makePreferred(API api, QString machineName) {
    const QString method = preferredMethod();
    const QString path = preferredPath(machineName);
    const QJsonValue body = preferredBody();
    co_await api.request<JSONValue>(method, path, body, 20);
}

// --- Permissions, open at login ---

void DeskModel::refreshPermissions() {
    const bool screen = permissions_.screenCapture();
    const bool input = permissions_.accessibility();
    const bool login = loginItem_.isEnabled();
    const bool permissionsChanged = screen != screenRecording_ || input != accessibility_;
    bool any = permissionsChanged || login != launchAtLogin_;
    screenRecording_ = screen;
    accessibility_ = input;
    launchAtLogin_ = login;
    // Never lowers the files state: only a probe does.
    if (filesAccess_ != FilesAccess::allowed && permissions_.filesReadable()) {
        filesAccess_ = FilesAccess::allowed;
        any = true;
    }
    if (any) Q_EMIT changed();
    if (permissionsChanged || !policyWritten_) {
        policyWritten_ = true;
        writePolicy();
    }
}

QCoro::Task<> DeskModel::checkFilesAccess() {
    // Nothing holds these folders behind a prompt here: the probe is the read itself, at once.
    if (permissions_.filesReadable()) {
        setFilesAccess(FilesAccess::allowed);
        co_return;
    }
    setFilesAccess(FilesAccess::refused);
}

void DeskModel::setLaunchAtLogin(bool on) {
    if (!loginItem_.setEnabled(on)) {
        setProblem(loginItemPrefix + (on ? QStringLiteral("the autostart entry could not be written.")
                                         : QStringLiteral("the autostart entry could not be removed.")));
    }
    refreshPermissions();
}

void DeskModel::openPrivacyPane(const QString& anchor) { permissions_.openSettings(anchor); }

void DeskModel::relaunch() { Q_EMIT relaunchRequested(); }

// --- Grants ---

void DeskModel::grantFolder(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    QList<GrantedFolder> next = folders_;
    next.removeIf([&clean](const GrantedFolder& folder) { return folder.path == clean; });
    next.append(GrantedFolder{clean, {}, QDateTime::currentDateTimeUtc()});
    folders_ = std::move(next);
    Q_EMIT changed();
    saveFolders();
    writePolicy();
    startRunner();
}

void DeskModel::grantApps(const QStringList& desktopFiles) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<GrantedApp> next = apps_;
    for (const QString& file : desktopFiles) {
        const GrantedApp app = GrantedApp::fromDesktopFile(file, now);
        next.removeIf([&app](const GrantedApp& known) { return known.bundleID == app.bundleID; });
        next.append(app);
    }
    if (next != apps_) {
        apps_ = std::move(next);
        Q_EMIT changed();
    }
    saveApps();
    writePolicy();
}

void DeskModel::removeFolder(const GrantedFolder& folder) {
    const qsizetype removed =
        folders_.removeIf([&folder](const GrantedFolder& known) { return known.path == folder.path; });
    if (removed > 0) Q_EMIT changed();
    saveFolders();
    writePolicy();
    startRunner();
}

void DeskModel::removeApp(const GrantedApp& app) {
    const qsizetype removed = apps_.removeIf([&app](const GrantedApp& known) { return known.bundleID == app.bundleID; });
    if (removed > 0) Q_EMIT changed();
    saveApps();
    writePolicy();
}

void DeskModel::saveFolders() { standard_.setData(foldersKey, GrantedFolder::listToData(folders_)); }

void DeskModel::saveApps() { standard_.setData(appsKey, GrantedApp::listToData(apps_)); }

// --- The grants file ---

QByteArray DeskModel::policyText(const QDateTime& now) const {
    QJsonArray folderPaths;
    for (const GrantedFolder& folder : folders_) folderPaths.append(folder.path);
    QJsonArray appIDs;
    for (const GrantedApp& app : apps_) appIDs.append(app.bundleID);
    // QJsonObject keeps its keys sorted, which is the order the file's readers are promised.
    QJsonObject policy{{QStringLiteral("v"), 1},
                       {QStringLiteral("connected"), machineName_.has_value()},
                       {QStringLiteral("folders"), folderPaths},
                       {QStringLiteral("apps"), appIDs},
                       {QStringLiteral("screenRecording"), screenRecording_},
                       {QStringLiteral("accessibility"), accessibility_},
                       {QStringLiteral("sensitiveActionsNeedApproval"), true},
                       {QStringLiteral("updatedAt"), now.toUTC().toString(Qt::ISODate)}};
    if (machineName_) policy.insert(QStringLiteral("machine"), *machineName_);
    return QJsonDocument(policy).toJson(QJsonDocument::Indented);
}

void DeskModel::writePolicy() {
    if (dataFolder_.isEmpty()) return;
    QDir().mkpath(dataFolder_);
    // A new private file renamed over the old one: readers see the old file or the new one, whole.
    QSaveFile file(policyPath());
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcDesk) << "could not write the grants file:" << file.errorString();
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(policyText(QDateTime::currentDateTimeUtc()));
    if (!file.commit()) qCWarning(lcDesk) << "could not write the grants file:" << file.errorString();
}

// --- Names and places ---

QString DeskModel::cleanMachineName(const QString& name) {
    QString cleaned;
    for (const char32_t scalar : name.toUcs4()) {
        if (scalar == U'\'' || scalar == U'\u2018' || scalar == U'\u2019') continue;
        const bool kept = scalar < 0x80 && (QChar::isLetterOrNumber(scalar) || scalar == U' ' || scalar == U'.' ||
                                            scalar == U'_' || scalar == U':' || scalar == U'-');
        cleaned.append(kept ? QChar(char16_t(scalar)) : QChar(u' '));
    }
    QString joined = cleaned.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    joined = joined.left(80).trimmed();
    return joined.isEmpty() ? QStringLiteral("Mac") : joined;
}

QString DeskModel::defaultDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quorlith");
}

QString DeskModel::policyPath() const { return dataFolder_ + QStringLiteral("/grants.json"); }

#include "moc_DeskModel.cpp"
