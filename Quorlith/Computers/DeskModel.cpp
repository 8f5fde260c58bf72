#include "Quorlith/Computers/DeskModel.h"

#include "Quorlith/Platform/Permissions.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Shell/MacRootView.h"

#include <QStandardPaths>
#include <QTimer>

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
      device_(std::move(needs.device)) {}

DeskModel::~DeskModel() = default;

QStringList DeskModel::missingPermissions() const {
    return MacRootView::missingPermissionNames(screenRecording_, filesAccess_ == FilesAccess::allowed, accessibility_);
}
QString DeskModel::modeCap() const { return standard_.string(modeCapKey).value_or(QStringLiteral("command")); }
void DeskModel::setModeCap(const QString& mode) { standard_.setString(modeCapKey, mode); }
bool DeskModel::canOpenPrivacyPane() const { return permissions_.canOpenSettings(); }
void DeskModel::setRunner(MacRunner* runner, std::optional<QString> business) {
    runner_ = runner;
    business_ = std::move(business);
}
QCoro::Task<> DeskModel::refreshSignedIn() { co_return; }
void DeskModel::startRunner() {}
void DeskModel::setPaused(bool) {}
void DeskModel::forgetMachine() {}
QCoro::Task<> DeskModel::connect() { co_return; }
QCoro::Task<> DeskModel::disconnect() { co_return; }
QCoro::Task<> DeskModel::makePreferred(API, QString) { co_return; }
void DeskModel::refreshPermissions() {}
QCoro::Task<> DeskModel::checkFilesAccess() { co_return; }
void DeskModel::setLaunchAtLogin(bool) {}
void DeskModel::openPrivacyPane(const QString& anchor) { permissions_.openSettings(anchor); }
void DeskModel::relaunch() {}
void DeskModel::addFolder(QWidget*) {}
void DeskModel::addApps(QWidget*) {}
void DeskModel::grantFolder(const QString&) {}
void DeskModel::grantApps(const QStringList&) {}
void DeskModel::removeFolder(const GrantedFolder&) {}
void DeskModel::removeApp(const GrantedApp&) {}
void DeskModel::writePolicy() {}
QByteArray DeskModel::policyText(const QDateTime&) const { return {}; }
QString DeskModel::cleanMachineName(const QString& name) { return name; }
QString DeskModel::defaultDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quorlith");
}
QString DeskModel::policyPath() const { return dataFolder_ + QStringLiteral("/grants.json"); }
