#include "Quorlith/Computers/ConnectWindowsSheet.h"

#include "Quorlith/Computers/ConnectSheetParts.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/Computers/MachineWatch.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QPointer>

namespace {

QString lineProblem(const APIError& error) {
    if (error.kind() == APIError::Kind::conflict || (error.kind() == APIError::Kind::server && error.status() == 409))
        return QStringLiteral("You have 20 computers and codes. Remove one in Computer, then try again.");
    if (error.kind() == APIError::Kind::network) return QStringLiteral("No connection. Check your internet and try again.");
    return error.text();
}

const QString noLine = QStringLiteral("The server did not send a line for Windows. Try again.");

}

ConnectWindowsSheet::ConnectWindowsSheet(API api, QWidget* parent, Clock clock, int pollMs, int tickMs)
    : QDialog(parent),
      api_(api),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      name_(new QLineEdit),
      watch_(new MachineWatch(api, pollMs, this)),
      pollMs_(pollMs),
      tickMs_(tickMs) {
    setObjectName(QStringLiteral("connect.windows"));
    now_ = clock_();
    setupContent();
    connect(name_, &QLineEdit::returnPressed, this, &ConnectWindowsSheet::getLine);
    connect(name_, &QLineEdit::textChanged, this, &ConnectWindowsSheet::showState);
    connect(watch_, &MachineWatch::listed, this, &ConnectWindowsSheet::seen);
    // Each look at the computers first reads the clock: a line that ran out by then sends nothing.
    connect(watch_, &MachineWatch::passing, this, &ConnectWindowsSheet::tick);
    tick_.setInterval(tickMs);
    connect(&tick_, &QTimer::timeout, this, &ConnectWindowsSheet::tick);
    tick_.start();
    showState();
    // Naming is the first step: typing starts there and Return asks for the line.
    name_->setFocus();
}

QString ConnectWindowsSheet::trimmedName() const { return name_->text().trimmed(); }

QString ConnectWindowsSheet::timeLeftText(qint64 seconds) {
    seconds = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2 left").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QDateTime ConnectWindowsSheet::localExpiry(const std::optional<QDateTime>& expiresAt, const std::optional<QDateTime>& serverNow,
                                           const QDateTime& localNow) {
    if (!expiresAt) return localNow.addSecs(defaultLifetimeSeconds);
    // The service set the expiry by its own clock: what is left is counted from its now, which this
    // computer's clock may be minutes away from. Moved onto the local clock, the sheet's ticks count it.
    if (!serverNow) return *expiresAt;
    return localNow.addMSecs(serverNow->msecsTo(*expiresAt));
}

std::optional<QString> ConnectWindowsSheet::timeLeft() const {
    if (!expiresAt_) return std::nullopt;
    return timeLeftText(now_.secsTo(*expiresAt_));
}

void ConnectWindowsSheet::setPhase(Phase phase) {
    if (phase_ == phase) return;
    phase_ = phase;
    // While waiting the sheet's clock moves with each look at the computers; otherwise each second.
    tick_.setInterval(phase == Phase::waiting ? pollMs_ : tickMs_);
    if (phase != Phase::waiting) watch_->stop();
    if (phase == Phase::online && haptics_) haptics_->success();
    Q_EMIT phaseChanged(phase);
    // Last: its first look may find the line already run out and move the phase on.
    if (phase == Phase::waiting) watch_->start();
}

void ConnectWindowsSheet::getLine() {
    const QString name = trimmedName();
    if (name.isEmpty() || phase_ == Phase::loading) return;
    problem_.reset();
    copied_ = false;
    setPhase(Phase::loading);
    showState();
    [](QPointer<ConnectWindowsSheet> self, API api, QString name) -> QCoro::Task<> {
        std::optional<MachineInstallCode> code;
        std::optional<QDateTime> serverNow;
        std::optional<QString> failure;
        try {
            const QJsonObject body{{QStringLiteral("machine"), name}, {QStringLiteral("platform"), QStringLiteral("windows")}};
            API::Dated<MachineInstallCode> got = co_await api.requestDated<MachineInstallCode>(
                QStringLiteral("POST"), QStringLiteral("/api/world/home-base/machines/codes"), body, timeoutSeconds);
            code = std::move(got.answer);
            serverNow = got.serverDate;
        } catch (const APIError& error) {
            failure = lineProblem(error);
        } catch (const Failure& error) {
            failure = error.text();
        } catch (...) {
            failure = APIError::badResponse().text();
        }
        if (!self) co_return;
        const std::optional<QString> line = code ? code->windowsLine() : std::nullopt;
        if (!failure && !line) failure = noLine;
        if (failure) {
            self->problem_ = failure;
            self->setPhase(Phase::naming);
        } else {
            self->line_ = line;
            self->now_ = self->clock_();
            self->expiresAt_ = localExpiry(parseISODate(code->expiresAt), serverNow, self->now_);
            self->setPhase(Phase::waiting);
        }
        self->showState();
        Q_EMIT self->stateChanged();
    }(QPointer<ConnectWindowsSheet>(this), api_, name);
}

void ConnectWindowsSheet::tick() {
    now_ = clock_();
    if (phase_ == Phase::waiting && expiresAt_ && *expiresAt_ < now_) {
        setPhase(Phase::expired);
        showState();
        Q_EMIT stateChanged();
        return;
    }
    // Only the time left moves; the rest of the sheet stays as it is (a selection in the line, too).
    if (const std::optional<QString> left = timeLeft()) timeLeft_->setText(*left);
}

void ConnectWindowsSheet::seen(const QList<WorldMachine>& machines) {
    if (phase_ != Phase::waiting) return;
    // The name as it stands now, exactly as the service spells it.
    const QString name = trimmedName();
    if (!name.isEmpty() && MachineWatch::onlineNames(machines).contains(name)) {
        setPhase(Phase::online);
        showState();
        Q_EMIT stateChanged();
    }
}

void ConnectWindowsSheet::copyLine() {
    if (!line_) return;
    ConnectSheetParts::copy(*line_);
    copied_ = true;
    showState();
}

void ConnectWindowsSheet::sendFirstJob() {
    if (sendingJob_ || firstJob_) return;
    sendingJob_ = true;
    problem_.reset();
    showState();
    [](QPointer<ConnectWindowsSheet> self, API api, QString name) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            const QJsonObject body{{QStringLiteral("prompt"), firstJobPrompt}, {QStringLiteral("machine"), name}};
            (void)co_await api.request<MachineJobStarted>(QStringLiteral("POST"), QStringLiteral("/api/world/machines/jobs"), body,
                                                          timeoutSeconds);
        } catch (const Failure& error) {
            failure = error.text();
        } catch (...) {
            failure = APIError::badResponse().text();
        }
        if (!self) co_return;
        self->sendingJob_ = false;
        if (failure) self->problem_ = failure;
        else self->firstJob_ = QStringLiteral("Sent. The answer shows in your chat.");
        self->showState();
        Q_EMIT self->stateChanged();
    }(QPointer<ConnectWindowsSheet>(this), api_, trimmedName());
}

void ConnectWindowsSheet::setupContent() {
    form_ = ConnectSheetParts::form(ConnectSheetParts::frame(this, QStringLiteral("Connect a Windows PC")));

    name_->setObjectName(QStringLiteral("windows.name"));
    name_->setPlaceholderText(QStringLiteral("Office PC"));
    name_->setAccessibleName(QStringLiteral("Office PC"));
    get_ = new QLTextButton(QStringLiteral("Get the install line"), QLTextButtonStyle{});
    get_->setObjectName(QStringLiteral("windows.get"));
    connect(get_, &QAbstractButton::clicked, this, &ConnectWindowsSheet::getLine);
    tryAgain_ = new QLTextButton(QStringLiteral("Try again"), QLTextButtonStyle{});
    tryAgain_->setObjectName(QStringLiteral("windows.tryAgain"));
    connect(tryAgain_, &QAbstractButton::clicked, this, &ConnectWindowsSheet::getLine);
    naming_ = form_->addSection(QStringLiteral("Name this PC"), {name_, get_, tryAgain_}, QStringLiteral(" "));

    lineText_ = ConnectSheetParts::codeText(QString(), QStringLiteral("windows.line"));
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    copy_ = new QLTextButton(QStringLiteral("Copy"), QLTextButtonStyle{});
    copy_->setObjectName(QStringLiteral("windows.copy"));
    connect(copy_, &QAbstractButton::clicked, this, &ConnectWindowsSheet::copyLine);
    row->addWidget(copy_);
    row->addWidget(ConnectSheetParts::shareButton([this] { return line_.value_or(QString()); }, QStringLiteral("windows.share")));
    row->addStretch();
    lineSection_ = form_->addSection(QStringLiteral("Install line"), {lineText_, buttons});
    stepsSection_ = form_->addSection(QStringLiteral("On the PC"),
                                      ConnectSheetParts::steps({QStringLiteral("Open the Start menu, type PowerShell, and open it."),
                                                                QStringLiteral("Paste the line and press Enter."),
                                                                QStringLiteral("Leave the window open until it says done.")}));

    status_ = ConnectSheetParts::label(SymbolName("hourglass"), QString(), std::nullopt, QStringLiteral("windows.status"));
    timeLeft_ = new QLText(QString(), QLFont::monospacedDigits(QLFont::footnote()), QLText::Tone::secondary, 1);
    timeLeft_->setObjectName(QStringLiteral("windows.timeLeft"));
    send_ = new QLTextButton(QStringLiteral("Send it a first job"), QLTextButtonStyle{});
    send_->setObjectName(QStringLiteral("windows.firstJob"));
    connect(send_, &QAbstractButton::clicked, this, &ConnectWindowsSheet::sendFirstJob);
    newLine_ = new QLTextButton(QStringLiteral("Get a new line"), QLTextButtonStyle{});
    newLine_->setObjectName(QStringLiteral("windows.newLine"));
    connect(newLine_, &QAbstractButton::clicked, this, &ConnectWindowsSheet::getLine);
    statusSection_ = form_->addSection(std::nullopt, {status_, timeLeft_, send_, newLine_}, QStringLiteral(" "));
}

void ConnectWindowsSheet::showState() {
    const ConnectSheetParts::KeyboardHold keep(this, keyboard_);
    const bool naming = phase_ == Phase::naming || phase_ == Phase::loading;
    const bool loading = phase_ == Phase::loading;
    const QString name = trimmedName();

    naming_->setVisible(naming);
    get_->setText(loading ? QStringLiteral("Getting the line") : QStringLiteral("Get the install line"));
    get_->setEnabled(!loading && !name.isEmpty());
    // Its spinner leads the words while the line is being made.
    get_->setBusy(loading);
    tryAgain_->setEnabled(!loading && !name.isEmpty());
    QLForm::showRow(tryAgain_, problem_.has_value());
    ConnectSheetParts::setFooter(naming_,
                                 problem_.value_or(QStringLiteral("You will paste one line into PowerShell. Windows does not show a warning for "
                                                                  "this. Nothing needs an administrator password.")),
                                 problem_ ? std::optional<QColor>(Color::caution()) : std::nullopt);

    const bool lineShown = !naming && line_ && phase_ != Phase::expired;
    lineSection_->setVisible(lineShown);
    stepsSection_->setVisible(lineShown);
    lineText_->setText(line_.value_or(QString()));
    copy_->setText(copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy"));

    statusSection_->setVisible(!naming);
    const std::optional<QString> left = timeLeft();
    if (phase_ == Phase::online)
        ConnectSheetParts::setLabel(status_, SymbolName("checkmark.circle.fill"), name + QStringLiteral(" is online"), Color::positive());
    else if (phase_ == Phase::expired)
        ConnectSheetParts::setLabel(status_, SymbolName("clock.badge.xmark"), QStringLiteral("That line ran out. Get a new one."), std::nullopt);
    else
        ConnectSheetParts::setLabel(status_, SymbolName("hourglass"),
                                    QStringLiteral("Waiting for ") + name + QStringLiteral(". The line works once, for 15 minutes."),
                                    std::nullopt);
    timeLeft_->setText(left.value_or(QString()));
    QLForm::showRow(timeLeft_, phase_ == Phase::waiting && left);
    send_->setEnabled(!sendingJob_ && !firstJob_);
    send_->setBusy(sendingJob_);
    QLForm::showRow(send_, phase_ == Phase::online);
    QLForm::showRow(newLine_, phase_ == Phase::expired);
    const std::optional<QString> footer = firstJob_ ? firstJob_ : problem_;
    ConnectSheetParts::setFooter(statusSection_, footer, !firstJob_ && problem_ ? std::optional<QColor>(Color::caution()) : std::nullopt);
}

void ConnectWindowsSheet::setHaptics(Haptics* haptics) { haptics_ = haptics; }

#include "moc_ConnectWindowsSheet.cpp"
