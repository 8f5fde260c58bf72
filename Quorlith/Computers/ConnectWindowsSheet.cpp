#include "Quorlith/Computers/ConnectWindowsSheet.h"

#include "Quorlith/Computers/ConnectSheetParts.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Computers/MachineWatch.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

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
      watch_(new MachineWatch(api, pollMs, this)) {
    setObjectName(QStringLiteral("connect.windows"));
    host_ = ConnectSheetParts::frame(this, QStringLiteral("Connect a Windows PC"));
    now_ = clock_();
    name_->setObjectName(QStringLiteral("windows.name"));
    name_->setPlaceholderText(QStringLiteral("Office PC"));
    connect(name_, &QLineEdit::returnPressed, this, &ConnectWindowsSheet::getLine);
    connect(name_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(watch_, &MachineWatch::listed, this, &ConnectWindowsSheet::seen);
    tick_.setInterval(tickMs);
    connect(&tick_, &QTimer::timeout, this, &ConnectWindowsSheet::tick);
    tick_.start();
    rebuild();
    // Naming is the first step: typing starts there and Return asks for the line.
    name_->setFocus();
}

ConnectWindowsSheet::~ConnectWindowsSheet() {
    // The field may be outside the form between rebuilds.
    if (!name_->parent()) delete name_;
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
    if (phase == Phase::waiting) {
        known_.reset();
        watch_->start();
    } else {
        watch_->stop();
    }
    Q_EMIT phaseChanged(phase);
}

void ConnectWindowsSheet::getLine() {
    const QString name = trimmedName();
    if (name.isEmpty() || phase_ == Phase::loading) return;
    problem_.reset();
    copied_ = false;
    setPhase(Phase::loading);
    rebuild();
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
            self->lineName_ = name;
            self->now_ = self->clock_();
            self->expiresAt_ = localExpiry(parseISODate(code->expiresAt), serverNow, self->now_);
            self->setPhase(Phase::waiting);
        }
        self->rebuild();
        Q_EMIT self->stateChanged();
    }(QPointer<ConnectWindowsSheet>(this), api_, name);
}

void ConnectWindowsSheet::tick() {
    now_ = clock_();
    if (phase_ == Phase::waiting && expiresAt_ && *expiresAt_ < now_) {
        setPhase(Phase::expired);
        rebuild();
        Q_EMIT stateChanged();
        return;
    }
    // Only the time left moves; the rest of the sheet stays as it is (a selection in the line, too).
    if (timeLeftLabel_)
        if (const std::optional<QString> left = timeLeft()) timeLeftLabel_->setText(*left);
}

void ConnectWindowsSheet::seen(const QList<WorldMachine>& machines) {
    if (phase_ != Phase::waiting) return;
    const QSet<QString> online = MachineWatch::onlineNames(machines);
    // The first look after the line was issued only learns which names were online already.
    if (!known_) {
        known_ = online;
        return;
    }
    if (online.contains(lineName_) && !known_->contains(lineName_)) {
        setPhase(Phase::online);
        rebuild();
        Q_EMIT stateChanged();
    }
}

void ConnectWindowsSheet::copyLine() {
    if (!line_) return;
    ConnectSheetParts::copy(*line_);
    copied_ = true;
    rebuild();
}

void ConnectWindowsSheet::sendFirstJob() {
    if (sendingJob_ || firstJob_) return;
    sendingJob_ = true;
    problem_.reset();
    rebuild();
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
        self->rebuild();
        Q_EMIT self->stateChanged();
    }(QPointer<ConnectWindowsSheet>(this), api_, lineName_);
}

void ConnectWindowsSheet::rebuild() {
    // The field lives across rebuilds so typing keeps its focus and cursor.
    const bool focused = name_->hasFocus();
    name_->setParent(nullptr);
    form_ = ConnectSheetParts::freshForm(host_, form_);
    const QString name = trimmedName();

    if (phase_ == Phase::naming || phase_ == Phase::loading) {
        // The name is fixed while its line is being made.
        name_->setEnabled(phase_ != Phase::loading);
        auto* get = new QLTextButton(phase_ == Phase::loading ? QStringLiteral("Getting the line") : QStringLiteral("Get the install line"),
                                     QLTextButtonStyle{});
        get->setObjectName(QStringLiteral("windows.get"));
        get->setEnabled(phase_ != Phase::loading && !name.isEmpty());
        connect(get, &QAbstractButton::clicked, this, &ConnectWindowsSheet::getLine);
        QList<QWidget*> rows{name_, get};
        if (problem_) {
            auto* again = new QLTextButton(QStringLiteral("Try again"), QLTextButtonStyle{});
            again->setObjectName(QStringLiteral("windows.tryAgain"));
            again->setEnabled(!name.isEmpty() && phase_ != Phase::loading);
            connect(again, &QAbstractButton::clicked, this, &ConnectWindowsSheet::getLine);
            rows.append(again);
        }
        QWidget* section = form_->addSection(
            QStringLiteral("Name this PC"), rows,
            problem_.value_or(QStringLiteral("You will paste one line into PowerShell. Windows does not show a warning for this. "
                                             "Nothing needs an administrator password.")));
        if (problem_) ConnectSheetParts::tintFooter(section, Color::caution());
        if (focused) name_->setFocus();
        return;
    }

    if (line_ && phase_ != Phase::expired) {
        auto* buttons = new QWidget;
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        auto* copy = new QLTextButton(copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy"), QLTextButtonStyle{});
        copy->setObjectName(QStringLiteral("windows.copy"));
        connect(copy, &QAbstractButton::clicked, this, &ConnectWindowsSheet::copyLine);
        row->addWidget(copy);
        row->addWidget(ConnectSheetParts::shareButton(*line_, QStringLiteral("windows.share")));
        row->addStretch();
        form_->addSection(QStringLiteral("Install line"), {ConnectSheetParts::codeText(*line_, QStringLiteral("windows.line")), buttons});
        form_->addSection(QStringLiteral("On the PC"),
                          ConnectSheetParts::steps({QStringLiteral("Open the Start menu, type PowerShell, and open it."),
                                                    QStringLiteral("Paste the line and press Enter."),
                                                    QStringLiteral("Leave the window open until it says done.")}));
    }

    QList<QWidget*> status;
    if (phase_ == Phase::waiting) {
        status.append(ConnectSheetParts::label(
            SymbolName("hourglass"), QStringLiteral("Waiting for ") + lineName_ + QStringLiteral(". The line works once, for 15 minutes."),
            std::nullopt, QStringLiteral("windows.status")));
        if (const std::optional<QString> left = timeLeft()) {
            auto* text = new QLText(*left, QLFont::footnote(), QLText::Tone::secondary, 1);
            text->setObjectName(QStringLiteral("windows.timeLeft"));
            timeLeftLabel_ = text;
            status.append(text);
        }
    } else if (phase_ == Phase::online) {
        status.append(ConnectSheetParts::label(SymbolName("checkmark.circle.fill"), lineName_ + QStringLiteral(" is online"),
                                               Color::positive(), QStringLiteral("windows.status")));
        auto* send = new QLTextButton(QStringLiteral("Send it a first job"), QLTextButtonStyle{});
        send->setObjectName(QStringLiteral("windows.firstJob"));
        send->setEnabled(!sendingJob_ && !firstJob_);
        connect(send, &QAbstractButton::clicked, this, &ConnectWindowsSheet::sendFirstJob);
        status.append(send);
    } else {
        status.append(ConnectSheetParts::label(SymbolName("clock.badge.xmark"), QStringLiteral("That line ran out. Get a new one."),
                                               std::nullopt, QStringLiteral("windows.status")));
        auto* again = new QLTextButton(QStringLiteral("Get a new line"), QLTextButtonStyle{});
        again->setObjectName(QStringLiteral("windows.newLine"));
        connect(again, &QAbstractButton::clicked, this, &ConnectWindowsSheet::getLine);
        status.append(again);
    }
    const std::optional<QString> footer = firstJob_ ? firstJob_ : problem_;
    QWidget* section = form_->addSection(std::nullopt, status, footer);
    if (!firstJob_ && problem_) ConnectSheetParts::tintFooter(section, Color::caution());
}

#include "moc_ConnectWindowsSheet.cpp"
