#include "Quorlith/Computers/ConnectServerSheet.h"

#include "Quorlith/Computers/ConnectSheetParts.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Stores/Computers/MachineWatch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QString commandProblem(const APIError& error) {
    const bool missing = error.kind() == APIError::Kind::notFound || error.kind() == APIError::Kind::notOnServer ||
                         (error.kind() == APIError::Kind::server &&
                          (error.status() == 404 || error.status() == 501 || error.status() == 503));
    if (missing) return QStringLiteral("The server is not ready to connect a server yet. Try again in a bit.");
    return error.text();
}

}

ConnectServerSheet::ConnectServerSheet(API api, QWidget* parent, int pollMs)
    : QDialog(parent), api_(api), name_(new QLineEdit(QStringLiteral("My VPS"))), watch_(new MachineWatch(api, pollMs, this)) {
    setObjectName(QStringLiteral("connect.server"));
    host_ = ConnectSheetParts::frame(this, QStringLiteral("Connect your own server"));
    name_->setObjectName(QStringLiteral("server.name"));
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setAccessibleName(QStringLiteral("Name"));
    connect(name_, &QLineEdit::returnPressed, this, &ConnectServerSheet::makeCommand);
    connect(name_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(watch_, &MachineWatch::listed, this, &ConnectServerSheet::seen);
    rebuild();
    // Naming is the first step: typing starts there and Return asks for the line.
    name_->setFocus();
}

ConnectServerSheet::~ConnectServerSheet() {
    if (!name_->parent()) delete name_;
}

void ConnectServerSheet::makeCommand() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty() || busy_) return;
    busy_ = true;
    problem_.reset();
    rebuild();
    [](QPointer<ConnectServerSheet> self, API api, QString name) -> QCoro::Task<> {
        std::optional<MachineInstallCode> code;
        std::optional<QString> failure;
        try {
            const QJsonObject body{{QStringLiteral("machine"), name}, {QStringLiteral("platform"), QStringLiteral("linux")}};
            MachineInstallCode got = co_await api.request<MachineInstallCode>(QStringLiteral("POST"), QStringLiteral("/api/world/home-base/machines/codes"),
                                                            body, timeoutSeconds);
            code = std::move(got);
        } catch (const APIError& error) {
            failure = commandProblem(error);
        } catch (const Failure& error) {
            failure = error.text();
        } catch (...) {
            failure = APIError::badResponse().text();
        }
        if (!self) co_return;
        self->busy_ = false;
        if (!failure) {
            if (const std::optional<QString> line = code->serverLine()) {
                self->command_ = line;
                self->commandName_ = name;
                self->waiting_ = true;
                self->known_.reset();
                self->watch_->start();
            } else {
                failure = MachineInstallCode::serverLineMissing();
            }
        }
        if (failure) self->problem_ = failure;
        self->rebuild();
        Q_EMIT self->stateChanged();
    }(QPointer<ConnectServerSheet>(this), api_, name);
}

void ConnectServerSheet::copyCommand() {
    if (!command_) return;
    ConnectSheetParts::copy(*command_);
    copied_ = true;
    rebuild();
}

void ConnectServerSheet::seen(const QList<WorldMachine>& machines) {
    if (!waiting_) return;
    const QSet<QString> online = MachineWatch::onlineNames(machines);
    if (!known_) {
        known_ = online;
        return;
    }
    if (online.contains(commandName_) && !known_->contains(commandName_)) {
        online_ = true;
        waiting_ = false;
        watch_->stop();
        rebuild();
        Q_EMIT stateChanged();
    }
}

void ConnectServerSheet::rebuild() {
    const bool focused = name_->hasFocus();
    name_->setParent(nullptr);
    form_ = ConnectSheetParts::freshForm(host_, form_);
    if (!command_) {
        name_->setEnabled(!busy_);
        auto* make = new QLTextButton(busy_ ? QStringLiteral("Making the install command") : QStringLiteral("Make the install command"),
                                      QLTextButtonStyle{});
        make->setObjectName(QStringLiteral("server.make"));
        make->setEnabled(!busy_ && !name_->text().trimmed().isEmpty());
        connect(make, &QAbstractButton::clicked, this, &ConnectServerSheet::makeCommand);
        QWidget* section = form_->addSection(
            std::nullopt, {name_, make},
            problem_.value_or(QStringLiteral("Name the server, then copy a one-line command to run on it. Linux with Node 22 or newer.")));
        if (problem_) ConnectSheetParts::tintFooter(section, Color::caution());
        if (focused) name_->setFocus();
        return;
    }
    auto* copy = new QLTextButton(copied_ ? QStringLiteral("Copied command") : QStringLiteral("Copy command"), QLTextButtonStyle{});
    copy->setObjectName(QStringLiteral("server.copy"));
    connect(copy, &QAbstractButton::clicked, this, &ConnectServerSheet::copyCommand);
    form_->addSection(QStringLiteral("Install command"), {ConnectSheetParts::codeText(*command_, QStringLiteral("server.command")), copy},
                      QStringLiteral("Paste this over SSH as a normal user. It asks for no admin password. The code works once, for 15 "
                                     "minutes."));
    QWidget* status = online_ ? ConnectSheetParts::label(SymbolName("checkmark.circle.fill"), commandName_ + QStringLiteral(" is online."),
                                                         Color::positive(), QStringLiteral("server.status"))
                              : ConnectSheetParts::label(SymbolName("hourglass"), QStringLiteral("Waiting for your server"), std::nullopt,
                                                         QStringLiteral("server.status"));
    form_->addSection(std::nullopt, {status});
}

#include "moc_ConnectServerSheet.cpp"
