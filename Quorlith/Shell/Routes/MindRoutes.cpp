#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Mind/MainSpiritView.h"
#include "Quorlith/Mind/MindOrbit.h"
#include "Quorlith/Mind/MindPageText.h"
#include "Quorlith/Mind/MindView.h"
#include "Quorlith/Notes/NotePage.h"
#include "Quorlith/Notes/NotesView.h"
#include "Quorlith/Notes/OrbitNoteSheet.h"
#include "Quorlith/Settings/ContextSettingsView.h"
#include "Quorlith/Shell/RouteTable.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"

#include <QDialog>
#include <QPointer>

namespace {

// The Mind page over the account's orbit scene; the full-screen graph opens a note in the notes area's
// reader.
MindView* mindView(Navigator& window, AccountSession& account, QWidget* parent) {
    MindGraphMakers makers;
    MindOrbit::fill(makers, account, window.kit(), [&account](const OrbitGraph::Node& node, OrbitFull::Related related, QWidget* host) -> QWidget* {
        return new OrbitNoteSheet(account, node, std::move(related), host);
    });
    return new MindView(account, window.kit(), window, std::move(makers), parent);
}

}  // namespace

void registerMindRoutes(ScreenRegistry& registry) {
    // The Mind place: the memory home with its doors.
    registry.addScreen(MacPlace::mind, [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return mindView(window, *account, parent);
    });
    // The full-screen graph, on the node the route names.
    registry.addPage(Route::Kind::orbit, [](Navigator& window, const Route& route, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        MindView* view = mindView(window, *account, parent);
        view->openFull(route.id.isEmpty() ? std::nullopt : std::optional<QString>(route.id));
        return view;
    });
    // The notes list, on the search in the route's id; the Mind summary in its record gives the count
    // and freshness line.
    registry.addPage(Route::Kind::notes, [](Navigator& window, const Route& route, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        auto* notes = new NotesView(*account, window.kit(), parent);
        if (route.record.canConvert<MindBrain>()) {
            const MindBrain brain = route.record.value<MindBrain>();
            notes->setTotal(brain.factCount);
            notes->setFreshness(MindPageText::freshnessLine(brain));
        }
        notes->setMindQuery(route.id);
        return notes;
    });
    // A note's page, by slug.
    registry.addPage(Route::Kind::notePage, [](Navigator& window, const Route& route, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        auto* page = new NotePage(*account, route.id, parent);
        const QPointer<QWidget> guard(page);
        QObject::connect(page, &NotePage::closeRequested, page, [guard] { RouteTable::leave(guard); });
        return page;
    });
    // The main bot's spirit and memory.
    registry.addPage(Route::Kind::mainSpirit, [](Navigator& window, const Route&, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        return new MainSpiritView(account->api(), account->model(), window.context().preferences(), parent);
    });
    // The chat's own settings sheet.
    registry.addSheet(Route::Kind::botChatSettings, [](Navigator& window, const Route& route, std::function<void(const QString&)>,
                                                       QWidget* parent) -> QDialog* {
        if (!window.account()) return nullptr;
        return ContextSettingsView::chatSheet(window, route.id, parent);
    });
}
