#include "Quorlith/Shell/MacRootView.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Computers/ConnectMacSheet.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Service/NameSync.h"
#include "Quorlith/Shell/MacLaunchWait.h"
#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/MacSignInView.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Shell/YourNameAsk.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/DeskStatus.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"
#include "Quorlith/Wire/HomeRecords.h"

#include <QDialog>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include <chrono>

Q_LOGGING_CATEGORY(lcRoot, "com.kovsolutions.quorlith.shell")

using namespace std::chrono_literals;

namespace {

// The answer of the quick-start read: only whether a quick start exists matters here.
struct QuickStartAnswer {
    bool hasQuickStart = false;
    static QuickStartAnswer fromJson(const QJsonValue& json) {
        if (!json.isObject()) throw DecodingError(QStringLiteral("$"), QStringLiteral("not an object"));
        const QJsonValue quickStart = json.toObject().value(QStringLiteral("quickStart"));
        return QuickStartAnswer{!quickStart.isUndefined() && !quickStart.isNull()};
    }
};

// The world state, or none for any failure (the routine already repeated a network failure once).
QCoro::Task<std::optional<WorldState>> loadWorldState(API api) {
    try {
        co_return co_await api.get<WorldState>(QStringLiteral("/api/world/state"), 20);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QuickStartAnswer>> loadQuickStart(API api) {
    try {
        co_return co_await api.get<QuickStartAnswer>(QStringLiteral("/api/world/quick-start"), 20);
    } catch (...) {
        co_return std::nullopt;
    }
}

}

MacRootView::MacRootView(WindowController& window, WebAuthSession& web, QWidget* parent)
    : QWidget(parent), window_(window), context_(window.context()), session_(context_.session()), web_(web) {
    setObjectName(QStringLiteral("root"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);
    connect(&session_, &Session::changed, this, &MacRootView::onSessionChanged);
    connect(&window_, &WindowController::accountChanged, this, &MacRootView::onAccountChanged);
    connect(&context_.notices(), &Notices::posted, this, [this](const QString& name) {
        if (name == QLatin1String("quorlith.connectThisMac")) setConnectMac(true);
    });
    // The first run opening or closing moves the signed-in layer between it and the main view.
    connect(&context_.firstRun(), &FirstRunStore::changed, this, [this] {
        const bool active = firstRunActive();
        if (active == firstRunWasActive_) return;
        firstRunWasActive_ = active;
        firstRunChanged();
    });
    phase_ = session_.phase();
    showStage();
}

MacRootView::~MacRootView() {
    // Running sequences end at their next step.
    ++askRun_;
    ++setupRun_;
}

QWidget* MacRootView::stageWidget() const { return stack_->currentWidget(); }

const FirstRunHooks& MacRootView::hooks() const { return window_.screens().firstRun(); }

bool MacRootView::firstRunActive() const { return hooks().active && hooks().active(window_); }

void MacRootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    startAskSequence();
}

void MacRootView::onSessionChanged() {
    const Session::Phase phase = session_.phase();
    if (phase_ == phase) return;
    const std::optional<Session::Phase> before = phase_;
    phase_ = phase;
    if (before == Session::Phase::signedIn && phase == Session::Phase::signedOut) {
        // These flags belong to the account that just left; the next one gets its own first run and
        // name question. The connect offer is this computer's: once asked, it is never asked again.
        context_.preferences().remove(askedKey);
        context_.standardPreferences().remove(onboardedKey);
    }
    showStage();
    if (shownOnce_) startAskSequence();
}

void MacRootView::onAccountChanged() {
    // A closing session is let go of at once: its screens go before it does.
    if (window_.account() == account_) return;
    showStage();
    // A sign-in starts the questions from the phase change; a business switch starts them here.
    if (window_.account() && phase_ == Session::Phase::signedIn && shownOnce_) startAskSequence();
}

void MacRootView::firstRunChanged() {
    if (phase_ == Session::Phase::signedIn) showStage();
}

void MacRootView::showStage() {
    Stage next = Stage::launchWait;
    switch (session_.phase()) {
    case Session::Phase::loading: next = Stage::launchWait; break;
    case Session::Phase::signedOut: next = Stage::signIn; break;
    case Session::Phase::signedIn:
        // Between two account sessions (a business switch) the wait shows.
        if (!window_.account()) next = Stage::launchWait;
        else next = firstRunActive() && hooks().makeView ? Stage::firstRun : Stage::main;
        break;
    }
    // The signed-in layer belongs to one account session: another one rebuilds it.
    const bool rebuilt = account_ != window_.account();
    if (rebuilt) {
        account_ = window_.account();
        if (mainView_) {
            stack_->removeWidget(mainView_);
            mainView_->deleteLater();
            mainView_ = nullptr;
        }
        if (firstRunView_) {
            stack_->removeWidget(firstRunView_);
            firstRunView_->deleteLater();
            firstRunView_ = nullptr;
        }
    }
    const bool enteringSignedIn = next == Stage::main || next == Stage::firstRun;
    const bool wasSignedIn = stage_ == Stage::main || stage_ == Stage::firstRun;
    if (next == stage_ && stageWidget() && !rebuilt) return;

    QWidget* widget = nullptr;
    switch (next) {
    case Stage::launchWait:
        // Each new wait starts again at "Opening quorlith".
        if (launchWait_) launchWait_->deleteLater();
        launchWait_ = new MacLaunchWait(&window_.kit().lowPower(), stack_);
        widget = launchWait_;
        break;
    case Stage::signIn:
        if (hooks().makeSignedOut) {
            if (!signedOutView_) signedOutView_ = hooks().makeSignedOut(window_, web_, stack_);
            widget = signedOutView_;
            break;
        }
        if (!signIn_) signIn_ = new MacSignInView(session_, web_, stack_);
        widget = signIn_;
        break;
    case Stage::firstRun:
        if (!firstRunView_) firstRunView_ = hooks().makeView(window_, stack_);
        widget = firstRunView_;
        break;
    case Stage::main:
        // A new main view each time the signed-in layer comes: it restores its place when shown.
        if (!mainView_ || !wasSignedIn) {
            if (mainView_) mainView_->deleteLater();
            mainView_ = new MacMainView(window_, *account_, stack_);
        }
        widget = mainView_;
        break;
    }
    if (stack_->indexOf(widget) < 0) stack_->addWidget(widget);
    // The stage that goes fades out as the one that comes fades in: the first run opening or closing
    // in the signed-in window on its shorter spring, any other change (the phase) on the longer one.
    if (stack_->currentWidget() != widget) {
        const double response = wasSignedIn && enteringSignedIn ? firstRunResponse : phaseResponse;
        QLTransition::swap(stack_, [this, widget] { stack_->setCurrentWidget(widget); }, QLMotion::spring(response, 1.0),
                           &window_.kit().lowPower());
    }
    const Stage previous = stage_;
    stage_ = next;
    // Leaving the signed-in layer drops its screens.
    if (!enteringSignedIn) {
        if (mainView_) {
            mainView_->deleteLater();
            mainView_ = nullptr;
        }
        if (firstRunView_) {
            firstRunView_->deleteLater();
            firstRunView_ = nullptr;
        }
    }
    // A closed first run is made anew when it opens again.
    if (next == Stage::main && firstRunView_) {
        stack_->removeWidget(firstRunView_);
        firstRunView_->deleteLater();
        firstRunView_ = nullptr;
    }
    // The signed-out screen starts afresh at the next sign-out.
    if (next != Stage::signIn && signedOutView_) {
        stack_->removeWidget(signedOutView_);
        signedOutView_->deleteLater();
        signedOutView_ = nullptr;
    }
    if (next != Stage::launchWait && launchWait_) {
        launchWait_->deleteLater();
        launchWait_ = nullptr;
    }
    static const char* const names[] = {"launch wait", "sign-in", "first run", "main"};
    qCInfo(lcRoot).noquote() << QStringLiteral("window shows: %1").arg(QLatin1String(names[int(stage_)]));
    Q_EMIT stageChanged(stage_);
    if (enteringSignedIn && !(previous == Stage::main || previous == Stage::firstRun)) startSetupSequence();
}

// --- Sheets ---------------------------------------------------------------------------------------

void MacRootView::setAskName(bool shown) {
    if (askName_ == shown) return;
    askName_ = shown;
    if (!shown) return;
    if (!account_) {
        askName_ = false;
        return;
    }
    // The question belongs to the account: the window controller closes it when the session ends.
    auto* sheet = new YourNameAsk(window_.kit(), account_->model(), account_->names(), this);
    nameSheet_ = sheet;
    connect(sheet, &QDialog::finished, this, [this] { askName_ = false; });
    window_.presentSheet(sheet, this);
}

void MacRootView::setConnectMac(bool shown) {
    if (connectMac_ == shown) return;
    connectMac_ = shown;
    if (!shown) return;
    QDialog* sheet = window_.screens().makeSheet(window_, Route::of(Route::Kind::connectThisMac), {}, this);
    if (!sheet) {
        // Connecting this computer is not part of this build: nothing to show.
        qCInfo(lcRoot) << "connect this computer: no sheet in this build";
        connectMac_ = false;
        return;
    }
    connectSheet_ = sheet;
    connect(sheet, &QDialog::finished, this, [this] { connectMac_ = false; });
    // Shown as every sheet of the window is: over the window, which it dims.
    window_.presentSheet(sheet, this);
}

// --- Sequences ------------------------------------------------------------------------------------

void MacRootView::startAskSequence() {
    nameWaits_ = false;
    askAfterSignIn(this, ++askRun_, session_.phase());
}

void MacRootView::startSetupSequence() { settleSetup(this, ++setupRun_); }

QCoro::Task<> MacRootView::askAfterSignIn(QPointer<MacRootView> self, quint64 run, Session::Phase phase) {
    // A newer run (another phase change) or a closed window ends this one at its next step.
    auto current = [&self, run] { return self && self->askRun_ == run; };
    try {
        // At a sign-out the job runner ends with the account session that owns it (its running job
        // stopped and reported first), and reports this computer not connected.
        if (phase != Session::Phase::signedIn || !self->window_.account()) co_return;
        const bool needsName = co_await self->window_.account()->names().pull();
        if (!current()) co_return;
        if (needsName && !self->context_.preferences().flag(askedKey).value_or(false)) {
            // A first run that opened during the last wait (the setup sequence starts it once its
            // reads answer) is waited out as well: no question opens over it.
            do {
                self->nameWaits_ = self->firstRunActive();
                while (current() && self->firstRunActive()) co_await QCoro::sleepFor(std::chrono::milliseconds(pollMs));
                if (!current()) co_return;
                self->nameWaits_ = false;
                co_await QCoro::sleepFor(std::chrono::milliseconds(nameDelayMs));
                if (!current()) co_return;
            } while (self->firstRunActive());
            self->setAskName(true);
        }
        if (!self->context_.desk().connected() &&
            !self->context_.standardPreferences().flag(ConnectMacSheet::askedKey).value_or(false)) {
            do {
                while (current() && (self->firstRunActive() || self->askName_))
                    co_await QCoro::sleepFor(std::chrono::milliseconds(pollMs));
                if (!current()) co_return;
                co_await QCoro::sleepFor(std::chrono::milliseconds(connectDelayMs));
                if (!current()) co_return;
            } while (self->firstRunActive() || self->askName_);
            self->setConnectMac(true);
        }
    } catch (...) {
        qCWarning(lcRoot) << "the sign-in questions stopped on an error";
    }
}

QCoro::Task<> MacRootView::settleSetup(QPointer<MacRootView> self, quint64 run) {
    auto current = [&self, run] { return self && self->setupRun_ == run; };
    if (!self->account_) co_return;
    const API api = self->account_->api();
    Preferences& preferences = self->context_.preferences();
    Preferences& standard = self->context_.standardPreferences();
    // Hooks are copied: the registry outlives the view, but a copy keeps the call independent of it.
    const FirstRunHooks hooks = self->hooks();
    try {
        if (preferences.contains(pendingSetupKey)) {
            const std::optional<WorldState> state = co_await loadWorldState(api);
            if (!current()) co_return;
            if (!state) {
                // No answer says nothing about the workspace: sending the setup now could duplicate
                // bots in a workspace that is already set up. It stays saved for this account's next
                // sign-in on this computer; a sign-out drops it, so it never reaches another account.
                qCInfo(lcRoot) << "pending setup kept: the workspace could not be checked";
            } else if (isSetUp(*state)) {
                preferences.remove(pendingSetupKey);
                if (hooks.clearPendingFiles) hooks.clearPendingFiles(self->window_);
            } else if (hooks.moveIn) {
                co_await hooks.moveIn(self->window_);
            }
        } else if (!standard.flag(onboardedKey).value_or(false)) {
            if (hooks.start) hooks.start(self->window_);
            if (current()) self->firstRunChanged();
            // Both reads run at once.
            auto quick = loadQuickStart(api);
            auto world = loadWorldState(api);
            const std::optional<QuickStartAnswer> quickStart = co_await std::move(quick);
            const std::optional<WorldState> state = co_await std::move(world);
            if (!current()) co_return;
            if ((quickStart && quickStart->hasQuickStart) || (state && isSetUp(*state))) {
                if (hooks.closeIfUnstarted) hooks.closeIfUnstarted(self->window_);
                standard.setFlag(onboardedKey, true);
                self->firstRunChanged();
            }
        }
    } catch (...) {
        qCWarning(lcRoot) << "settling the setup stopped on an error";
    }
    if (current()) Q_EMIT self->setupSettled();
}

// --- Helpers --------------------------------------------------------------------------------------

bool MacRootView::isSetUp(const WorldState& state) {
    if (state.established) return *state.established;
    return !state.agents.isEmpty();
}

#include "moc_MacRootView.cpp"
