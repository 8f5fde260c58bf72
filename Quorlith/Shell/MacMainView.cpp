#include "Quorlith/Shell/MacMainView.h"

#include "Quorlith/Chat/AskStore.h"
#include "Quorlith/Chat/ServerChats.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/LaunchGate.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Shell/AccountSession.h"
#include "Quorlith/Shell/AppContext.h"
#include "Quorlith/Shell/AppModel.h"
#include "Quorlith/Shell/DeskStatus.h"
#include "Quorlith/Shell/MacLink.h"
#include "Quorlith/Shell/MacSidebar.h"
#include "Quorlith/Shell/PlaceScreen.h"
#include "Quorlith/Shell/WindowController.h"

#include <QDialog>
#include <QListWidget>
#include <QLoggingCategory>
#include <QHash>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMainView, "com.kovsolutions.quorlith.shell")

namespace {

const QString goNotice = QStringLiteral("quorlith.mac.go");
const QString paletteNotice = QStringLiteral("quorlith.mac.palette");

// Posted 0.15 s after the chat place was chosen, so the chat screen is on screen first; a second
// action within the wait posts a second time.
constexpr int chatNoticeDelayMs = 150;

}

MacMainView::MacMainView(WindowController& window, AccountSession& account, QWidget* parent)
    : QWidget(parent),
      window_(window),
      context_(window.context()),
      account_(account),
      model_(account.model()),
      router_(window.router()) {
    setObjectName(QStringLiteral("main.view"));
    setupContent();
    connect(&router_, &Router::tabChanged, this, &MacMainView::onTabChanged);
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
    sidebar_ = new MacSidebar(context_.kit(), context_.session(), model_, context_.desk(), account_.ask(), account_.chats(),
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
    sidebar_->setPlace(place_);
    connect(sidebar_, &MacSidebar::placeRequested, this, [this](MacPlace place) { setPlace(place); });
}

void MacMainView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    restorePlace();
    // Each appearance refreshes the workspace model; its failures are the model's own.
    [](QPointer<AppModel> model) -> QCoro::Task<> {
        if (model) co_await model->refresh();
    }(&model_);
}

void MacMainView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (painted_) return;
    painted_ = true;
    // The signed-in window's first paint is the launch's first content (once per process).
    const bool fromSnapshot = !model_.agents().isEmpty();
    context_.launchGate().firstContent(fromSnapshot ? QStringLiteral("main from snapshot") : QStringLiteral("main"));
    qCInfo(lcMainView).noquote() << QStringLiteral("main view shown: place %1, sidebar %2 rows")
                                        .arg(MacPlaces::rawValue(place_.value_or(MacPlace::chat)))
                                        .arg(sidebar_->list().count());
}

void MacMainView::restorePlace() {
    if (const auto argument = launchArgumentValue(QStringLiteral("-QLPlace")))
        if (const auto place = MacPlaces::fromRawValue(*argument)) {
            setPlace(*place);
            return;
        }
    if (const auto stored = context_.preferences().string(storedPlaceKey))
        if (const auto place = MacPlaces::fromRawValue(*stored)) setPlace(*place);
}

void MacMainView::setPlace(std::optional<MacPlace> place) {
    if (place_ == place) return;
    place_ = place;
    onPlaceChanged();
}

void MacMainView::onPlaceChanged() {
    sidebar_->setPlace(place_);
    if (place_) {
        context_.preferences().setString(storedPlaceKey, MacPlaces::rawValue(*place_));
        if (const auto tab = MacPlaces::tabFor(*place_); tab && router_.tab() != *tab) router_.setTab(*tab);
    }
    showScreen();
    Q_EMIT placeChanged(place_);
}

void MacMainView::onTabChanged() {
    const MacPlace target = MacPlaces::placeFor(router_.tab());
    if (place_ == target) return;
    setPlace(target);
}

void MacMainView::onNotice(const QString& name, const QVariant& object) {
    if (name == goNotice) {
        // Only a text that is a place's raw value; numbers and other objects are ignored.
        if (object.typeId() != QMetaType::QString) return;
        if (const auto place = MacPlaces::fromRawValue(object.toString())) setPlace(*place);
    } else if (name == paletteNotice) {
        showPalette(true);
    }
}

QWidget* MacMainView::screen() const { return screen_; }

void MacMainView::showScreen() {
    const MacPlace shown = place_.value_or(MacPlace::chat);
    // The screen's identity is its place: the same place keeps its screen, another builds a new one.
    if (screen_ && screenPlace_ == shown) return;
    if (screen_) {
        detail_->removeWidget(screen_);
        screen_->deleteLater();
    }
    screen_ = window_.makeScreen(shown, detail_);
    if (!screen_) screen_ = new PlaceScreen(shown, model_, detail_);
    screenPlace_ = shown;
    detail_->addWidget(screen_);
    detail_->setCurrentWidget(screen_);
}

// --- Command palette ------------------------------------------------------------------------------

void MacMainView::showPalette(bool shown) {
    if (palette_ == shown) return;
    palette_ = shown;
    if (!shown) {
        if (sheet_) sheet_->close();
        return;
    }
    const ScreenRegistry::PaletteMaker& paletteMaker = context_.screens().palette();
    if (!paletteMaker) return;
    QPointer<MacMainView> self(this);
    PaletteActions actions;
    actions.go = [self](MacPlace place) {
        if (self) self->paletteGo(place);
    };
    actions.newChat = [self] {
        if (self) self->paletteNewChat();
    };
    actions.searchChats = [self] {
        if (self) self->paletteSearchChats();
    };
    sheet_ = paletteMaker(model_, std::move(actions), this);
    if (!sheet_) {
        palette_ = false;
        return;
    }
    sheet_->setWindowModality(Qt::WindowModal);
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet_, &QDialog::finished, this, [this] {
        palette_ = false;
        sheet_ = nullptr;
    });
    sheet_->open();
}

void MacMainView::paletteGo(MacPlace place) {
    showPalette(false);
    setPlace(place);
}

void MacMainView::paletteNewChat() {
    showPalette(false);
    setPlace(MacPlace::chat);
    context_.notices().postLater(chatNoticeDelayMs, QStringLiteral("quorlith.newChat"));
}

void MacMainView::paletteSearchChats() {
    showPalette(false);
    setPlace(MacPlace::chat);
    context_.notices().postLater(chatNoticeDelayMs, QStringLiteral("quorlith.searchChats"));
}
