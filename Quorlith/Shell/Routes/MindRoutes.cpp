#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Bots/BotPage.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Mind/MindOrbit.h"
#include "Quorlith/Mind/MindView.h"
#include "Quorlith/Notes/NotesView.h"
#include "Quorlith/Notes/OrbitNoteSheet.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"

#include <QPointer>

#include <memory>

void registerMindRoutes(ScreenRegistry& registry) {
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
}
