#include "Quorlith/Shell/WindowController.h"

#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Shell/MacLink.h"
#include "Quorlith/Shell/PlaceholderScreen.h"
#include "Quorlith/Shell/RouteTable.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"

#include <QDialog>
#include <QLoggingCategory>

#include <utility>

namespace {
Q_LOGGING_CATEGORY(routesLog, "com.kovsolutions.quorlith.routes")
}

WindowController::WindowController(AppContext& context, ScreenParts parts, QObject* parent)
    : Navigator(parent), context_(context), parts_(parts) {
    // Connected first, so the account's sheets are closed before any view rebuilds for the next one.
    connect(&context_, &AppContext::accountChanged, this, &WindowController::onAccountChanged);
    connect(&router_, &Router::tabChanged, this, &WindowController::onTabChanged);
}

WindowController::~WindowController() = default;

AccountSession* WindowController::account() const { return context_.account(); }

QWidget* WindowController::makeScreen(MacPlace place, QWidget* parent) {
    return parts_.screens.makeScreen(place, *this, parent);
}

void WindowController::onAccountChanged() {
    // The sheets showed the account that is leaving; closing them also drops their hold on its stores.
    const QList<QPointer<QDialog>> open = std::exchange(sheets_, {});
    for (const QPointer<QDialog>& sheet : open)
        if (sheet) sheet->close();
    Q_EMIT accountChanged(context_.account());
}

// --- Navigation -----------------------------------------------------------------------------------

void WindowController::setPlace(std::optional<MacPlace> place) {
    if (place_ == place) return;
    place_ = place;
    if (place_) {
        context_.preferences().setString(storedPlaceKey, MacPlaces::rawValue(*place_));
        if (const auto tab = MacPlaces::tabFor(*place_); tab && router_.tab() != *tab) router_.setTab(*tab);
    }
    Q_EMIT placeChanged(place_);
}

void WindowController::onTabChanged() {
    const MacPlace target = MacPlaces::placeFor(router_.tab());
    if (place_ != target) setPlace(target);
}

void WindowController::restorePlace() {
    if (const auto argument = launchArgumentValue(QStringLiteral("-QLPlace")))
        if (const auto place = MacPlaces::fromRawValue(*argument)) {
            setPlace(*place);
            return;
        }
    if (const auto stored = context_.preferences().string(storedPlaceKey))
        if (const auto place = MacPlaces::fromRawValue(*stored)) setPlace(*place);
}

// --- Sheets ---------------------------------------------------------------------------------------

void WindowController::presentSheet(QDialog* sheet, QWidget* host) {
    if (!sheet) return;
    sheets_.removeAll(nullptr);
    sheets_.append(sheet);
    QLSheetCard::present(*sheet, host);
}

// --- Routes ---------------------------------------------------------------------------------------

void WindowController::open(const Route& route) {
    if (route.kind == Route::Kind::place) {
        setPlace(route.place);
        return;
    }
    present(route, host_);
}

QWidget* WindowController::page(const Route& route, QWidget* parent) {
    if (route.kind == Route::Kind::place) {
        if (QWidget* screen = makeScreen(route.place, parent)) return screen;
    } else if (QWidget* made = parts_.screens.makePage(*this, route, parent)) {
        return made;
    } else if (QDialog* sheet = parts_.screens.makeSheet(*this, route, {}, nullptr)) {
        // A sheet's route pushed on the caller's stack: the sheet's content as a plain widget.
        sheet->setParent(parent, Qt::Widget);
        return sheet;
    }
    // Every route has its maker; one makes nothing signed out, or for a route without the record it shows.
    if (!account()) return RouteTable::placeholderPage(route, PlaceholderScreen::signedOutLine, parent);
    qCWarning(routesLog) << "no screen for the route" << Route::kindName(route.kind);
    return RouteTable::placeholderPage(route, PlaceholderScreen::unavailableLine, parent);
}

QDialog* WindowController::present(const Route& route, QWidget* host, std::function<void(const QString& result)> done) {
    if (!account()) return nullptr;
    QDialog* sheet = parts_.screens.makeSheet(*this, route, std::move(done), host);
    // A page route shown on its own: the page in a plain sheet.
    if (!sheet) sheet = RouteTable::pageSheet(page(route, nullptr), host);
    presentSheet(sheet, host);
    return sheet;
}

void WindowController::showPalette(QWidget* host) {
    if (palette_) return;
    AccountSession* account = this->account();
    const ScreenRegistry::PaletteMaker& maker = parts_.screens.palette();
    if (!account || !maker) return;
    QPointer<WindowController> self(this);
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
    QDialog* sheet = maker(account->model(), std::move(actions), host);
    if (!sheet) return;
    palette_ = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (palette_ == sheet) palette_ = nullptr;
    });
    presentSheet(sheet, host);
}

void WindowController::closePalette() {
    if (palette_) palette_->close();
    palette_ = nullptr;
}

void WindowController::paletteGo(MacPlace place) {
    closePalette();
    setPlace(place);
}

void WindowController::paletteNewChat() {
    closePalette();
    setPlace(MacPlace::chat);
    context_.notices().postLater(chatNoticeDelayMs, QStringLiteral("quorlith.newChat"));
}

void WindowController::paletteSearchChats() {
    closePalette();
    setPlace(MacPlace::chat);
    context_.notices().postLater(chatNoticeDelayMs, QStringLiteral("quorlith.searchChats"));
}

#include "moc_WindowController.cpp"
