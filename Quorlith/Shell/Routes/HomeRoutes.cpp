#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Automations/RunningNowList.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Platform/ExternalLink.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/FirstRun/FirstRunHome.h"
#include "Quorlith/Home/HomePages.h"
#include "Quorlith/Stores/FirstRun/FirstRunAttach.h"

#include <QPointer>
#include "Quorlith/Home/HomeView.h"

void registerHomeRoutes(ScreenRegistry& registry) {
    // The home place: the business at a glance. Its answers and loads live in the account's Home model.
    registry.addScreen(MacPlace::home, [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        AppContext& context = window.context();
        ApprovalCardNeeds cards{window.kit(), account->model(), window.router(), account->approvals(), account->clock(),
                                [](QUrl link) { openExternalLink(link); }};
        HomeNeeds needs{window, window.kit(), account->model(), window.router(), account->home(), account->api(),
                        cards, context.yourName(), context.notices(), context.preferences(), account->markdown(),
                        &context.firstRun()};
        needs.firstRunCard = [&window, &context, attach = QPointer<FirstRunAttach>(&account->firstRunAttach())](
                                 bool done, std::function<void(const QString&, const QString&)> openPage, QWidget* host) -> QWidget* {
            FirstRunHomeNeeds card{context.firstRun(), attach, context.preferences()};
            card.openPage = std::move(openPage);
            card.lowPower = &window.kit().lowPower();
            // The connectors screen in a sheet over Home: closing it leaves Home and the card as they were.
            card.openMail = [&window, over = QPointer<QWidget>(host)] { window.present(Route::to(MacPlace::connectors), over); };
            return new FirstRunHome(std::move(card), done ? FirstRunHome::Part::done : FirstRunHome::Part::top, host);
        };
        // Working now shows the automations' running-now section, its runs opening by route.
        needs.runningNow = [&window](const OpsTasksView& ops, QWidget* host) { return makeRunningNowList(window, ops, host); };
        needs.updateRunningNow = [](QWidget* section, const OpsTasksView& ops) {
            if (auto* list = qobject_cast<RunningNowList*>(section)) list->setOps(ops);
        };
        return new HomeView(std::move(needs), parent);
    });

    // The library of the pages the bots made (the Inbox's Library place).
    registry.addPage(Route::Kind::library, [](Navigator& window, const Route&, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return makeLibraryPage(account->api(), window.context().preferences(), account->markdown(), parent);
    });
}
