#include "Quorlith/Shell/QuorlithMacApp.h"

#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Platform/LoginItem.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Shell/ComputerIndicator.h"
#include "Quorlith/Shell/MacMainWindow.h"
#include "Quorlith/Shell/MacSettingsWindow.h"
#include "Quorlith/Shell/MacUpdater.h"
#include "Quorlith/Shell/MenuKey.h"
#include "Quorlith/Shell/QuickAsk.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/Computers/DeskModel.h"
#include "Quorlith/Stores/DeskStatus.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QSessionManager>
#include <QTimer>
#include <memory>

Q_LOGGING_CATEGORY(lcApp, "com.kovsolutions.quorlith.app")

QuorlithMacApp::QuorlithMacApp(AppContext& context, ScreenParts parts, QObject* parent)
    : QObject(parent),
      context_(context),
      desk_(context.desk()),
      quickAsk_(new QuickAsk(context, parts, this)),
      updater_(new MacUpdater({}, {}, this)) {
    window_ = new MacMainWindow(context_, parts);
    qApp->installEventFilter(new MenuKey(this));
    // The indicator follows the account's computer tools: made over each new session's watch, gone
    // before a closing session lets its watch go.
    connect(&context_, &AppContext::accountChanged, this, &QuorlithMacApp::followAccount);
    followAccount(context_.account());
    // The session manager asks before a logout; "Keep Running" cancels the logout.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (desk_.phase() != DeskStatus::Phase::working) return;
        const bool mayAsk = manager.allowsInteraction();
        if (!answerLogout(mayAsk, [&manager] { manager.release(); })) manager.cancel();
    });
    // The desk model's relaunch quits through the same question and starts the program again.
    connect(&context_.deskModel(), &DeskModel::relaunchRequested, this, &QuorlithMacApp::relaunch);
}

QuorlithMacApp::~QuorlithMacApp() {
    delete settings_;
    delete window_;
}

void QuorlithMacApp::followAccount(AccountSession* account) {
    indicator_.reset();
    if (account) indicator_ = std::make_unique<ComputerIndicator>(account->controlWatch());
}

Session& QuorlithMacApp::session() const { return context_.session(); }

void QuorlithMacApp::openSettings() { MacSettingsWindow::open(settings_, window_->controller()); }

void QuorlithMacApp::didFinishLaunching(bool asLoginItem) {
    // Older versions on other systems left a background connector behind; none ever existed here, so
    // there is nothing to remove. Quick ask registers its own hot key.
    if (asLoginItem) qCInfo(lcApp) << "started at login: the window stays hidden, the tray stays";
    else window_->showAndRaise();
    [](Session* session) -> QCoro::Task<> { co_await session->restore(); }(&context_.session());
    // This computer's side: the stored sign-in, then the runner with the machine token when this
    // computer is connected (the account session's runner, once the restore has made one).
    [](QPointer<DeskModel> desk) -> QCoro::Task<> {
        if (desk) co_await desk->refreshSignedIn();
    }(&context_.deskModel());
}

void QuorlithMacApp::showMainWindow() { window_->showAndRaise(); }

bool QuorlithMacApp::launchedAsLoginItem(const QStringList& arguments) { return LoginItem::launchedAsLoginItem(arguments); }

QLConfirmSheet* QuorlithMacApp::quitQuestion() const { return question_; }

QLConfirmSheet* QuorlithMacApp::makeQuitQuestion(QWidget* parent) {
    auto* box = new QLConfirmSheet(QStringLiteral("A job is running on this computer. Quit anyway?"),
                                   QStringLiteral("The job stops and is reported as not finished."), parent);
    box->setObjectName(QStringLiteral("quit.question"));
    QLButton* keep = box->addButton(QStringLiteral("Keep Running"), QLConfirmSheet::Role::cancel);
    keep->setObjectName(QStringLiteral("quit.keepRunning"));
    QLButton* quit = box->addButton(QStringLiteral("Quit"), QLConfirmSheet::Role::destructive);
    quit->setObjectName(QStringLiteral("quit.quit"));
    box->setDefaultButton(keep);
    return box;
}

void QuorlithMacApp::requestQuit() {
    if (quitting_) return;
    if (desk_.phase() != DeskStatus::Phase::working) {
        quitNow();
        return;
    }
    if (question_) {
        question_->raise();
        return;
    }
    question_ = makeQuitQuestion(window_->isVisible() ? window_ : nullptr);
    connect(question_, &QLConfirmSheet::buttonClicked, this, [this](QAbstractButton* button) {
        if (button->objectName() != QLatin1String("quit.quit")) {
            relaunch_ = false;  // Keep Running: nothing changes, and no start again either
            return;
        }
        quitting_ = true;
        const auto& stop = desk_.jobStopper();
        if (!stop) {
            quitNow();
            return;
        }
        // The job's process tree is ended and the job reported as not finished; exit when that is
        // settled, or after a bounded wait.
        auto finished = std::make_shared<bool>(false);
        QPointer<QuorlithMacApp> self(this);
        auto done = [self, finished] {
            if (*finished || !self) return;
            *finished = true;
            self->quitNow();
        };
        QTimer::singleShot(stopWaitMs, this, done);
        stop(done);
    });
    QLSheetCard::present(*question_, window_->isVisible() ? window_ : nullptr);
}

bool QuorlithMacApp::answerLogout(bool mayAsk, const std::function<void()>& doneAsking) {
    if (desk_.phase() != DeskStatus::Phase::working) return true;
    if (mayAsk) {
        // The session manager takes its answer before this handler returns, and nothing here waits for
        // a person: the logout is cancelled and the quit question opens in its place. "Quit" stops the
        // job and quits (the person logs out again); "Keep Running" keeps both.
        if (doneAsking) doneAsking();
        requestQuit();
        return false;
    }
    // No way to ask: the job is stopped and its report sent while the logout goes on. The session may
    // end this process before the report lands.
    if (const auto& stop = desk_.jobStopper()) stop([] {});
    return true;
}

void QuorlithMacApp::relaunch() {
    relaunch_ = true;
    requestQuit();
}

void QuorlithMacApp::quitNow() {
    quitting_ = true;
    if (std::exchange(relaunch_, false)) {
        // A small shell waits for this process to go and starts the executable again; a failed start
        // is ignored (the quit goes on).
        QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 1; exec \"$0\""),
                                                            QCoreApplication::applicationFilePath()});
    }
    Q_EMIT quitting();
    // `exit`, not `quit`: a quit asks the windows to close first, and the main window's close only
    // hides it (the application lives on in the tray), which would cancel the quit.
    if (quitAction_) quitAction_();
    else QCoreApplication::exit(0);
}

#include "moc_QuorlithMacApp.cpp"
