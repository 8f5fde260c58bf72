/*
 * Takes a typed server name, requests an install command for it, then waits for a machine of that
 * name to be online. The handlers change a small set of fields (busy_, command_, problem_,
 * waiting_, online_, copied_) and then call showState(), which rewrites the controls from them.
 * Control runs from makeCommand() through its coroutine, which starts the watch, to seen(), which
 * stops it. commandName_ links the two halves: it is stored with the command and compared with the
 * listed machines.
 */
#include "Quorlith/Computers/ConnectServerSheet.h"

#include "Quorlith/Computers/ConnectSheetParts.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Stores/Computers/MachineWatch.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

// Status 404, 501 or 503 reads as "not ready yet", as do the two kinds that say the route is
// absent. A server error with status 500 falls through and keeps its own text.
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
    // Has to come before the first showState(), which uses the sections, buttons and status row
    // made here without checking for null.
    setupContent();
    connect(name_, &QLineEdit::returnPressed, this, &ConnectServerSheet::makeCommand);
    connect(name_, &QLineEdit::textChanged, this, &ConnectServerSheet::showState);
    connect(watch_, &MachineWatch::listed, this, &ConnectServerSheet::seen);
    // The footer's orange and the status's green or grey are the appearance's: set again when it changes.
    new AppearanceWatch(this, [this] { showState(); });
    showState();
    // Naming is the first step: typing starts there and Return asks for the line.
    name_->setFocus();
}

// Return in the name field arrives here without passing the button's enabled state, so the blank
// and busy checks are made again. A name of only spaces trims to nothing and sends no request.
void ConnectServerSheet::makeCommand() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty() || busy_) return;
    busy_ = true;
    problem_.reset();
    showState();
    // The lambda captures nothing: the coroutine outlives the lambda object, while its parameters
    // are copied into the coroutine's own frame. The QPointer turns null if the sheet is destroyed
    // during the request.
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
        // The sheet may have gone while the request was under way, so no member is touched before
        // this check.
        if (!self) co_return;
        self->busy_ = false;
        // Each catch sets failure, so code holds a value here. A reply that carries no server line
        // is turned into a failure as well.
        if (!failure) {
            if (const std::optional<QString> line = code->serverLine()) {
                self->command_ = line;
                self->commandName_ = name;
                // Set before the watch starts, because seen() drops any list that arrives while
                // this is false.
                self->waiting_ = true;
                self->watch_->start();
            } else {
                failure = MachineInstallCode::serverLineMissing();
            }
        }
        if (failure) self->problem_ = failure;
        self->showState();
        Q_EMIT self->stateChanged();
    }(QPointer<ConnectServerSheet>(this), api_, name);
}

void ConnectServerSheet::copyCommand() {
    if (!command_) return;
    ConnectSheetParts::copy(*command_);
    copied_ = true;
    showState();
}

void ConnectServerSheet::seen(const QList<WorldMachine>& machines) {
    // Lists that come before a command exists, or after the server was found, change nothing.
    if (!waiting_) return;
    // A machine of the name the install command was made for counts as the server as soon as it is
    // online, at the first poll too (one already connected under that name is reported online).
    if (MachineWatch::onlineNames(machines).contains(commandName_)) {
        online_ = true;
        // With this cleared, a later list returns at the top, so coming online is signalled once
        // per command.
        waiting_ = false;
        watch_->stop();
        showState();
        Q_EMIT stateChanged();
    }
}

void ConnectServerSheet::setupContent() {
    form_ = ConnectSheetParts::form(ConnectSheetParts::frame(this, QStringLiteral("Connect your own server")));
    name_->setObjectName(QStringLiteral("server.name"));
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setAccessibleName(QStringLiteral("Name"));
    make_ = new QLTextButton(QStringLiteral("Make the install command"), QLTextButtonStyle{});
    make_->setObjectName(QStringLiteral("server.make"));
    connect(make_, &QAbstractButton::clicked, this, &ConnectServerSheet::makeCommand);
    // The single space gives the section a footer label. Without one setFooter() would find
    // nothing to fill, and neither the description nor a problem would show.
    naming_ = form_->addSection(std::nullopt, {name_, make_}, QStringLiteral(" "));

    commandText_ = ConnectSheetParts::codeText(QString(), QStringLiteral("server.command"));
    copy_ = new QLTextButton(QStringLiteral("Copy command"), QLTextButtonStyle{});
    copy_->setObjectName(QStringLiteral("server.copy"));
    connect(copy_, &QAbstractButton::clicked, this, &ConnectServerSheet::copyCommand);
    commandSection_ = form_->addSection(QStringLiteral("Install command"), {commandText_, copy_},
                                        QStringLiteral("Paste this over SSH as a normal user. It asks for no admin password. The code works "
                                                       "once, for 15 minutes."));
    status_ = ConnectSheetParts::label(SymbolName("hourglass"), QStringLiteral("Waiting for your server"), std::nullopt,
                                       QStringLiteral("server.status"));
    statusSection_ = form_->addSection(std::nullopt, {status_});
}

void ConnectServerSheet::showState() {
    // Lives until the function returns, so it notes the focus before the lines below disable or
    // hide controls and compares it afterwards. If Return is pressed in the name field, the field
    // loses the keyboard while busy and gets it back when the request fails.
    const ConnectSheetParts::KeyboardHold keep(this, keyboard_);
    // Naming until the command came; then the command and the wait for the server.
    naming_->setVisible(!command_);
    commandSection_->setVisible(command_.has_value());
    statusSection_->setVisible(command_.has_value());

    name_->setEnabled(!busy_);
    make_->setText(busy_ ? QStringLiteral("Making the install command") : QStringLiteral("Make the install command"));
    make_->setEnabled(!busy_ && !name_->text().trimmed().isEmpty());
    // A problem takes the place of the description and stays through further typing, until
    // makeCommand() clears it for the next request.
    ConnectSheetParts::setFooter(
        naming_, problem_.value_or(QStringLiteral("Name the server, then copy a one-line command to run on it. Linux with Node 22 or newer.")),
        problem_ ? std::optional<QColor>(Color::caution()) : std::nullopt);

    commandText_->setText(command_.value_or(QString()));
    copy_->setText(copied_ ? QStringLiteral("Copied command") : QStringLiteral("Copy command"));
    if (online_)
        ConnectSheetParts::setLabel(status_, SymbolName("checkmark.circle.fill"), commandName_ + QStringLiteral(" is online."), Color::positive());
    else
        ConnectSheetParts::setLabel(status_, SymbolName("hourglass"), QStringLiteral("Waiting for your server"), std::nullopt);
}

#include "moc_ConnectServerSheet.cpp"
