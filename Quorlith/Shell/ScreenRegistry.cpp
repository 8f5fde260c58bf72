#include "Quorlith/Shell/ScreenRegistry.h"

#include "Quorlith/Approvals/ApprovalsView.h"
#include "Quorlith/Bots/AgentsView.h"
#include "Quorlith/Bots/BotPage.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Bots/CreateAgentSheet.h"
#include "Quorlith/ChatScreen/AskView.h"
#include "Quorlith/Computers/ComputerLiveView.h"
#include "Quorlith/Computers/ComputersScreens.h"
#include "Quorlith/Mind/MindOrbit.h"
#include "Quorlith/Mind/MindView.h"
#include "Quorlith/Models/ModelHooks.h"
#include "Quorlith/Notes/NotesView.h"
#include "Quorlith/Notes/OrbitNoteSheet.h"
#include "Quorlith/Platform/ExternalLink.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Shell/CommandPalette.h"
#include "Quorlith/Shell/WindowController.h"

void ScreenRegistry::addScreen(MacPlace place, ScreenMaker maker) { screens_.insert(int(place), std::move(maker)); }

bool ScreenRegistry::hasScreen(MacPlace place) const {
    const auto found = screens_.constFind(int(place));
    return found != screens_.constEnd() && *found;
}

QWidget* ScreenRegistry::makeScreen(MacPlace place, WindowController& window, QWidget* parent) const {
    const auto found = screens_.constFind(int(place));
    if (found == screens_.constEnd() || !*found) return nullptr;
    return (*found)(window, parent);
}

void ScreenRegistry::addPage(Route::Kind kind, PageMaker maker) { pages_.insert(int(kind), std::move(maker)); }

void ScreenRegistry::addSheet(Route::Kind kind, RouteSheetMaker maker) { sheets_.insert(int(kind), std::move(maker)); }

bool ScreenRegistry::hasPage(Route::Kind kind) const {
    const auto found = pages_.constFind(int(kind));
    return found != pages_.constEnd() && *found;
}

bool ScreenRegistry::hasSheet(Route::Kind kind) const {
    const auto found = sheets_.constFind(int(kind));
    return found != sheets_.constEnd() && *found;
}

QWidget* ScreenRegistry::makePage(Navigator& window, const Route& route, QWidget* parent) const {
    const auto found = pages_.constFind(int(route.kind));
    if (found == pages_.constEnd() || !*found) return nullptr;
    return (*found)(window, route, parent);
}

QDialog* ScreenRegistry::makeSheet(Navigator& window, const Route& route, std::function<void(const QString&)> done,
                                   QWidget* parent) const {
    const auto found = sheets_.constFind(int(route.kind));
    if (found == sheets_.constEnd() || !*found) return nullptr;
    return (*found)(window, route, std::move(done), parent);
}

void registerScreens(ScreenRegistry& registry) {
    CommandPalette::install(registry);
    const ComputersScreens::ComputerScreen computerScreen = ComputersScreens::install(registry, {ModelHooks::desk(), {}});
    // The chat screen.
    registry.addScreen(MacPlace::chat, [computerScreen](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        ChatScreenPages pages = ChatScreenPages::standard();
        // The live screen of the workspace's computers; its "Machines and runs" shows the Computer screen.
        // The chat screen lives in the window, so the window outlives every sheet it opens.
        pages.computerLive = [account, window = &window, computerScreen](QWidget* sheetParent) -> QDialog* {
            return ComputerLiveView::sheet(*account, [window, computerScreen](QWidget* pageParent) {
                return computerScreen(*window, pageParent);
            }, sheetParent);
        };
        // The new-bot form as a sheet over the chat.
        pages.createBot = [account, &kit = window.kit()](std::function<void(const QString&)> onMade,
                                                                   QWidget* sheetParent) -> QDialog* {
            return new CreateAgentSheet(kit, account->model(), account->api(), std::move(onMade), sheetParent);
        };
        return ModelHooks::chatScreen(window, *account, std::move(pages), parent);
    });
    // The inbox place shows the approvals page, which keeps the count of what needs the owner current.
    registry.addScreen(MacPlace::inbox, [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        ApprovalCardNeeds needs{window.kit(), account->model(), window.router(), account->approvals(), account->clock(),
                                [](QUrl link) { openExternalLink(link); }};
        return new ApprovalsView(needs, account->api(), parent);
    });
    // The Mind place: the memory home with its doors. The graph views, the notes list and a bot's page
    // are handed in through the makers.
    registry.addScreen(MacPlace::mind, [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        MindGraphMakers makers;
        MindOrbit::fill(makers, *account, window.kit(), [account](const OrbitGraph::Node& node, OrbitFull::Related related, QWidget* host) -> QWidget* {
            return new OrbitNoteSheet(*account, node, std::move(related), host);
        });
        // The Notes door: the notes list, with the summary's count and freshness, following the search.
        makers.notes = [account, kit = &window.kit()](std::optional<qint64> total, std::optional<QString> freshness, QWidget* host) {
            auto* notes = new NotesView(*account, *kit, host);
            notes->setTotal(total);
            notes->setFreshness(std::move(freshness));
            QPointer<NotesView> guarded(notes);
            return MindNotesPage{notes, [guarded](const QString& query) {
                                     if (guarded) guarded->setMindQuery(query);
                                 }};
        };
        // A bot's page, pushed on the Mind page's own stack; it leaves through that stack.
        makers.botPage = [account, kit = &window.kit(), router = &window.router()](const QString& agentID, QWidget* host) -> QWidget* {
            QPointer<NavStack> stack(qobject_cast<NavStack*>(host));
            auto holder = std::make_shared<QPointer<QWidget>>();
            auto* page = new BotPage(*account, *kit, *router, agentID, [stack, holder] {
                if (stack && *holder) stack->dismiss(*holder);
            });
            *holder = page;
            return page;
        };
        return new MindView(*account, window.kit(), std::move(makers), parent);
    });
    // The bots place: the bots list with its own stack (a bot, the new-bot form).
    registry.addScreen(MacPlace::agents, [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return new AgentsView(window.kit(), *account, window.router(), parent);
    });
}
