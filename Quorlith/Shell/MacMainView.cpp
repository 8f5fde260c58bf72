#include "Quorlith/Shell/MacMainView.h"

#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Service/RequestScope.h"
#include "Quorlith/Service/LaunchGate.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Shell/MacSidebar.h"
#include "Quorlith/Shell/PlaceScreen.h"
#include "Quorlith/Shell/PlaceTimer.h"
#include "Quorlith/Shell/QuorlithCommands.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Approvals/ApprovalSigner.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "Quorlith/Stores/DeskStatus.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMainView, "com.kovsolutions.quorlith.shell")

void MacMainView::loadFonts() {
    const QFont styles[] = {QLFont::body(), QLFont::headline(), QLFont::callout(), QLFont::subheadline(QFont::DemiBold),
                            QLFont::caption(), QLFont::caption(QFont::DemiBold)};
    for (const QFont& font : styles) (void)QFontMetrics(font).horizontalAdvance(QStringLiteral("Quorlith"));
}

MacMainView::MacMainView(WindowController& window, AccountSession& account, QWidget* parent)
    : QWidget(parent),
      window_(window),
      context_(window.context()),
      account_(account),
      model_(account.model()) {
    setObjectName(QStringLiteral("main.view"));
    // Routes opened on the window itself come up over the main view.
    window_.setHost(this);
    setupContent();
    connect(&window_, &WindowController::placeChanged, this, &MacMainView::onPlaceChanged);
    connect(&context_.notices(), &Notices::postedObject, this, &MacMainView::onNotice);
    showScreen();
}

MacMainView::~MacMainView() = default;

void MacMainView::setupContent() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setObjectName(QStringLiteral("main.split"));
    split_->setChildrenCollapsible(true);
    split_->setHandleWidth(1);
    sidebar_ = new MacSidebar(window_.kit(), context_.session(), model_, context_.desk(), account_.ask(), account_.chats(),
                              context_.notices(), split_);
    sidebar_->setMinimumWidth(200);
    sidebar_->setMaximumWidth(300);
    detail_ = new QStackedWidget(split_);
    detail_->setObjectName(QStringLiteral("main.detail"));
    split_->addWidget(sidebar_);
    split_->addWidget(detail_);
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setCollapsible(1, false);
    split_->setSizes({232, 1000});
    layout->addWidget(split_);
    sidebar_->setPlace(window_.place());
    connect(sidebar_, &MacSidebar::placeRequested, this, [this](MacPlace place) { window_.setPlace(place); });
    // The dot on Mind shows what was put there since the person last looked; looking clears it.
    auto mindDot = [this] {
        if (window_.place() == MacPlace::mind) window_.router().setMindDot(false);
        sidebar_->setMindDot(window_.router().mindDot());
    };
    connect(&window_.router(), &Router::changed, sidebar_, mindDot);
    connect(&window_, &WindowController::placeChanged, sidebar_, mindDot);
    mindDot();
}

void MacMainView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    window_.restorePlace();
    // Each appearance refreshes; the first once its first frame is up (the model from the launch
    // snapshot is shown meanwhile).
    refreshes_.shown();
}

void MacMainView::refresh() {
    // Each appearance refreshes the workspace model (its failures are the model's own), then makes
    // sure this computer has its approval key; the registration's word is not used here.
    [](QPointer<AppModel> model, QPointer<ApprovalSigner> signer) -> QCoro::Task<> {
        if (model) co_await model->refresh();
        if (signer) co_await signer->registerDevice();
    }(&model_, &account_.approvalSigner());
}

void MacMainView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    refreshes_.painted();
    if (painted_) return;
    painted_ = true;
    // The signed-in window's first paint is the launch's first content (once per process).
    const bool fromSnapshot = !model_.agents().isEmpty();
    context_.launchGate().firstContent(fromSnapshot ? QStringLiteral("main from snapshot") : QStringLiteral("main"));
    qCInfo(lcMainView).noquote() << QStringLiteral("main view shown: place %1, sidebar %2 rows")
                                        .arg(MacPlaces::rawValue(window_.place().value_or(MacPlace::chat)))
                                        .arg(sidebar_->list().count());
}

void MacMainView::onPlaceChanged(std::optional<MacPlace> place) {
    sidebar_->setPlace(place);
    showScreen();
    Q_EMIT placeChanged(place);
}

void MacMainView::onNotice(const QString& name, const QVariant& object) {
    if (name == QuorlithCommands::goNotice) {
        // Only a text that is a place's raw value; numbers and other objects are ignored.
        if (object.typeId() != QMetaType::QString) return;
        if (const auto place = MacPlaces::fromRawValue(object.toString())) window_.setPlace(*place);
    } else if (name == QuorlithCommands::paletteNotice) {
        window_.showPalette(this);
    }
}

QWidget* MacMainView::screen() const { return screen_; }

void MacMainView::showScreen() {
    const MacPlace shown = window_.place().value_or(MacPlace::chat);
    // The screen's identity is its place: the same place keeps its screen, another builds a new one.
    if (screen_ && screenPlace_ == shown) return;
    if (screen_) {
        detail_->removeWidget(screen_);
        screen_->deleteLater();
    }
    // The benchmarks' timing of each place's opening (off unless its logging category is on).
    PlaceTimer* timer = PlaceTimer::enabled() ? new PlaceTimer(MacPlaces::rawValue(shown), account_.api().links().scope) : nullptr;
    screen_ = window_.makeScreen(shown, detail_);
    if (!screen_) screen_ = new PlaceScreen(shown, model_, detail_);
    screenPlace_ = shown;
    detail_->addWidget(screen_);
    detail_->setCurrentWidget(screen_);
    if (timer) timer->watch(screen_);
}

#include "moc_MacMainView.cpp"
