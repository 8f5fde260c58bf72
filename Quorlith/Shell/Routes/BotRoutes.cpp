#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Bots/AgentDetailView.h"
#include "Quorlith/Bots/AgentsView.h"
#include "Quorlith/Bots/BotPage.h"
#include "Quorlith/Bots/EventOpener.h"
#include "Quorlith/Bots/NoticeDetailView.h"
#include "Quorlith/Models/ModelCatalogPage.h"
#include "Quorlith/Shell/RouteTable.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"

#include <QDialog>
#include <QPointer>

namespace {

// The model catalog of one bot, which the bot's "Runs on" row opens; its makers' connect rows open the
// add-your-AI sheet.
BotPage::CatalogPage catalogPage(Navigator& window, AccountSession& account) {
    return [navigator = QPointer<Navigator>(&window), &account](const ModelScope& scope, std::function<void()> picked,
                                                                std::function<void()> close) -> QWidget* {
        ModelCatalogPage::Options options;
        options.scope = scope;
        if (navigator) {
            options.connectSheet = connectSheetByRoute(*navigator);
            options.haptics = &navigator->kit().haptics();
        }
        options.onPicked = [picked = std::move(picked)](CatalogPick) {
            if (picked) picked();
        };
        // No Close button: the bot's page has its own way back (its stack's back or the right page's, and
        // Escape); a kept pick leaves the same way.
        options.dismiss = std::move(close);
        return new ModelCatalogPage(account.modelCatalog(), std::move(options));
    };
}

// A sheet a bot's page presents: the page in the window's page sheet, with its title and "Done".
BotPage::SheetOpener sheetOpener(Navigator& window) {
    return [navigator = QPointer<Navigator>(&window)](QWidget* page, QWidget* host) {
        if (!navigator) {
            delete page;
            return;
        }
        navigator->presentSheet(RouteTable::pageSheet(page, host), host);
    };
}

AgentDetailView::Pane paneNamed(const QString& name) {
    if (name == QLatin1String("approvals")) return AgentDetailView::Pane::approvals;
    if (name == QLatin1String("notes")) return AgentDetailView::Pane::notes;
    if (name == QLatin1String("spirit")) return AgentDetailView::Pane::spirit;
    return AgentDetailView::Pane::logs;
}

// Both pages an event opens ask their host to take them away.
void leavesOnRequest(QWidget* page) {
    const QPointer<QWidget> guard(page);
    if (auto* detail = qobject_cast<AgentDetailView*>(page))
        QObject::connect(detail, &AgentDetailView::closeRequested, page, [guard] { RouteTable::leave(guard); });
    else if (auto* notice = qobject_cast<NoticeDetailView*>(page))
        QObject::connect(notice, &NoticeDetailView::closeRequested, page, [guard] { RouteTable::leave(guard); });
}

// "Tools it can use" on a bot's tools row: the tool belt over that page.
BotPage::ToolBeltOpener toolBeltOpener(Navigator& window) {
    return [navigator = QPointer<Navigator>(&window)](QWidget* host) {
        if (navigator) navigator->present(Route::of(Route::Kind::toolBelt), host);
    };
}

}  // namespace

void registerBotRoutes(ScreenRegistry& registry) {
    // The bots place: the bots list with its own stack (a bot, the new-bot form).
    registry.addScreen(MacPlace::agents, [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        auto* view = new AgentsView(window.kit(), *account, window.router(), parent);
        view->setCatalogPage(catalogPage(window, *account));
        view->setToolBeltOpener(toolBeltOpener(window));
        view->setSheetOpener(sheetOpener(window));
        return view;
    });
    // A bot's own page, pushed on another screen's stack or presented in a sheet (the chat's header).
    registry.addPage(Route::Kind::botPage, [](Navigator& window, const Route& route, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        auto holder = std::make_shared<QPointer<QWidget>>();
        auto* page = new BotPage(*account, window.kit(), window.router(), route.id, [holder] { RouteTable::leave(*holder); }, parent);
        page->setCatalogPage(catalogPage(window, *account));
        page->setToolBeltOpener(toolBeltOpener(window));
        page->setSheetOpener(sheetOpener(window));
        *holder = page;
        return page;
    });
    // A bot's detail view, on the pane the route names.
    registry.addPage(Route::Kind::botDetail, [](Navigator& window, const Route& route, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        auto* page = new AgentDetailView(*account, window.kit(), window.router(), route.id, paneNamed(route.detail), parent);
        leavesOnRequest(page);
        return page;
    });
    // One event of the bots' work: its bot's detail view, or the notice's own page.
    registry.addPage(Route::Kind::event, [](Navigator& window, const Route& route, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account || !route.record.canConvert<AgentEvent>()) return nullptr;
        QWidget* page = EventOpener::open(*account, window.kit(), window.router(), route.record.value<AgentEvent>(), parent);
        leavesOnRequest(page);
        return page;
    });
}
