/*
 * Connects the chat screen to the model stores without the screen having to know them. chatScreen
 * builds the view from two sets of functions: chatLink, which answers questions about the
 * selection, and chatPages, which makes the sheets, cards and model popover. It then calls follow,
 * which carries store changes back to the view. The functions hold stores, session and controller
 * through weak pointers and test them on each call, so they may outlive these objects and then
 * give a neutral answer or no widget.
 */
#include "Quorlith/Models/ModelHooks.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/ChatScreen/AskView.h"
#include "Quorlith/Models/AddYourAISheet.h"
#include "Quorlith/Models/ConnectAICard.h"
#include "Quorlith/Models/EngineUnavailableCard.h"
#include "Quorlith/Models/ModelCatalogPage.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Shell/WindowController.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcModelHooks, "com.kovsolutions.quorlith.models")

namespace {

// Starts a refresh nobody waits for; the store reports its own failures.
void refreshLater(QPointer<ModelStore> models) {
    if (!models) return;
    // The coroutine gets the pointer as a parameter, not a capture, because the lambda object is
    // gone once this statement ends while the refresh may still be waiting.
    [](QPointer<ModelStore> store) -> QCoro::Task<> {
        if (!store) co_return;
        // Nobody awaits this task, so an exception has no caller to reach and ends here.
        try {
            co_await store->refresh();
        } catch (...) {
        }
    }(models);
}

// The add-your-AI sheet over `parent`: a change the owner saved through it reloads the models first,
// then tells the caller.
AddYourAISheet* addYourAISheet(const API& api, ModelStore& models, std::function<void()> changed, QWidget* parent) {
    QPointer<ModelStore> store(&models);
    auto* sheet = new AddYourAISheet(api, models, [store, changed = std::move(changed)] {
        // The refresh is started, not awaited: the caller's function may run before the new models
        // have arrived.
        refreshLater(store);
        if (changed) changed();
    }, parent);
    // The sheet frees itself when closed, so callers must not delete it or keep a bare pointer
    // past that.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    return sheet;
}

// Where the popover goes: above its button, its trailing edge on the button's, kept inside the
// button's window where it fits and always on the screen.
QPoint popoverPlace(const QWidget& anchor, QSize size) {
    const QPoint top = anchor.mapToGlobal(QPoint(0, 0));
    // Right edges line up, with a gap of 6 above the button. For a button 100 wide at (500, 700)
    // and a popover of 360 by 480 this gives x = 500 + 100 - 360 = 240 and y = 700 - 480 - 6 =
    // 214.
    QPoint place(top.x() + anchor.width() - size.width(), top.y() - size.height() - 6);
    QRect room = anchor.window()->geometry();
    if (const QScreen* screen = anchor.screen()) {
        const QRect screenRoom = screen->availableGeometry();
        // A window narrower than the popover, say 320 against 360, cannot hold it, so the whole
        // screen becomes the room. Otherwise the part of the window that is on the screen counts.
        room = room.width() >= size.width() ? room.intersected(screenRoom) : screenRoom;
        // No room above: below the button instead.
        if (place.y() < screenRoom.top())
            place.setY(qMin(top.y() + anchor.height() + 6, qMax(screenRoom.top(), screenRoom.bottom() - size.height())));
    }
    // The inner qMax keeps the upper bound from falling below the lower one, which qBound
    // requires. When the room is too narrow the left edge wins and the popover runs over on the
    // right.
    place.setX(qBound(room.left(), place.x(), qMax(room.left(), room.right() - size.width())));
    return place;
}

}

ChatModelLink ModelHooks::chatLink(ModelStore& models, ModelCatalogStore& catalog) {
    QPointer<ModelStore> store(&models);
    QPointer<ModelCatalogStore> picks(&catalog);
    ChatModelLink link;
    // No value means the words are not a switch and nothing changed. Otherwise the switch has been
    // made, and the result says whether the words held nothing else.
    link.applySwitch = [store](const QString& words) -> std::optional<bool> {
        if (!store) return std::nullopt;
        const std::optional<ModelStore::Match> match = store->matchModelSwitch(words);
        if (!match) return std::nullopt;
        // An empty model name becomes no value, so a match on the engine alone is not passed on as
        // a model with an empty name.
        store->choose(match->engine, match->model.isEmpty() ? std::nullopt : std::optional<QString>(match->model));
        return match->onlySwitch;
    };
    // With the store gone this reads as not loaded, and the functions below fall back to no value,
    // an empty list or a plain label.
    link.loaded = [store] { return store && store->loaded(); };
    // Without its store the link reads as one whose AI is not known: connected.
    link.hasConnectedAI = [store] { return !store || store->hasConnectedAI(); };
    link.engineBlocked = [store] { return store && store->blockedPickedEngine().has_value(); };
    link.handPickedEngine = [store] { return store ? store->handPickedEngineID() : std::nullopt; };
    link.handPickedModel = [store] { return store ? store->handPickedModel() : std::nullopt; };
    link.selectedEngine = [store] { return store ? store->selectedEngine() : std::nullopt; };
    link.selectedModelInfo = [store] { return store ? store->selectedModelInfo() : std::nullopt; };
    link.selectedMachine = [store] { return store ? store->selectedMachine() : std::nullopt; };
    link.defaultMachine = [store] { return store ? store->defaultMachine() : std::nullopt; };
    link.worldMachines = [store] { return store ? store->worldMachines() : QList<WorldMachine>(); };
    link.selectMachine = [store](const QString& name) {
        if (store) store->setSelectedMachine(name);
    };
    link.currentModelLabel = [store] { return store ? store->currentModelLabel() : QStringLiteral("Model"); };
    link.chatPickMaker = [picks] { return picks ? picks->chatPickMakerName() : std::nullopt; };
    link.refresh = [store] { refreshLater(store); };
    return link;
}

// Takes the caller's set by value, replaces the four functions that concern models and hands the
// set back; whatever else it holds passes through untouched.
ChatScreenPages ModelHooks::chatPages(WindowController& window, AccountSession& account, ChatScreenPages pages) {
    QPointer<AccountSession> session(&account);
    QPointer<WindowController> controller(&window);
    // The cards' clock only stamps and paces what they show; one for every card of this screen.
    auto clock = std::make_shared<SystemChatClock>();

    pages.addAI = [session](std::function<void()> changed, QWidget* parent) -> QDialog* {
        if (!session) return nullptr;
        return addYourAISheet(session->api(), session->models(), std::move(changed), parent);
    };

    pages.connectAICard = [session, clock, kit = &window.kit()](std::function<void()> connect, std::function<void()> dismiss, QWidget* parent) -> QWidget* {
        if (!session) return nullptr;
        AppModel& model = session->model();
        // Without a main agent the card uses the model's general bot name instead of an agent's
        // display name.
        const std::optional<Agent> main = model.mainAgent();
        return new ConnectAICard(*kit, *clock, main ? model.displayName(*main) : model.mainBotName(),
                                 model.mainBotLook(), model.mainBotKey(), std::move(connect), std::move(dismiss), parent);
    };

    pages.engineUnavailableCard = [session, clock, kit = &window.kit()](std::function<void()> howTo, std::function<void()> other,
                                                   QWidget* parent) -> QWidget* {
        if (!session) return nullptr;
        const std::optional<EngineChoice> engine = session->models().blockedPickedEngine();
        // The engine may have become usable since the caller asked, and then there is nothing to
        // report and no card.
        if (!engine) return nullptr;
        AppModel& model = session->model();
        const std::optional<Agent> main = model.mainAgent();
        return new EngineUnavailableCard(*kit, *clock, *engine, engine->cannotRunWords(),
                                         main ? model.displayName(*main) : model.mainBotName(), model.mainBotLook(),
                                         model.mainBotKey(), std::move(howTo), std::move(other), parent);
    };

    pages.modelPicker = [session, controller](std::function<void()> close, QWidget* anchor) -> QWidget* {
        if (!session || !anchor) return nullptr;
        auto* popover = new QWidget(anchor, Qt::Popup);
        popover->setObjectName(QStringLiteral("composer.modelPopover"));
        // Closing the popover deletes it together with the catalog page, which is its child. That
        // also ends a closing timer still pending on the page.
        popover->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(popover);
        layout->setContentsMargins(0, 0, 0, 0);
        ModelCatalogPage::Options options;
        options.scope = ModelScope::chat();
        options.models = &session->models();
        // The popover has no Close button, so this serves closeNow after a kept pick.
        options.close = close;
        options.inPopover = true;
        // The popover gives way to the sheet, which opens over the chat's window rather than over the
        // popup (a popup closes as soon as another window takes the focus).
        QPointer<QWidget> host(anchor->window());
        options.connectSheet = [session, controller, host, close](ModelStore* models, std::function<void()> changed, QWidget*) {
            // All four are checked before anything closes, so if one is missing the popover simply
            // stays as it is.
            if (!session || !controller || !host || !models) return;
            if (close) close();
            // The sheet is made without a parent and shown over the chat's window. As a child of
            // the popover it would be deleted along with it.
            controller->presentSheet(addYourAISheet(session->api(), *models, std::move(changed), nullptr), host);
        };
        layout->addWidget(new ModelCatalogPage(session->modelCatalog(), std::move(options), popover));
        const QSize size(ModelCatalogPage::popoverWidth, ModelCatalogPage::popoverHeight);
        popover->resize(size);
        popover->move(popoverPlace(*anchor, size));
        qCInfo(lcModelHooks) << "model popover shown";
        return popover;
    };
    return pages;
}

void ModelHooks::follow(AskView& view, ModelStore& models, ModelCatalogStore& catalog) {
    QPointer<AskView> screen(&view);
    QPointer<ModelStore> store(&models);
    // The selection seen last: a note only for a change from one selection to a different one.
    auto seen = std::make_shared<std::optional<EngineSelection>>(models.selection());
    auto shownLabel = std::make_shared<QString>();
    const auto onChange = [screen, store, seen, shownLabel] {
        if (!screen || !store) return;
        const std::optional<EngineSelection> now = store->selection();
        // Stores the new selection before the view is told anything, so a change reported from
        // within these calls compares against the current state and is not noted twice.
        const std::optional<EngineSelection> before = std::exchange(*seen, now);
        screen->refreshModel();
        // The end-to-end scenarios read the label the model button carries.
        if (const QString label = store->currentModelLabel(); label != *shownLabel) {
            *shownLabel = label;
            qCInfo(lcModelHooks).noquote() << QStringLiteral("chat model shown: %1").arg(label);
        }
        // Both sides must exist. Going from no selection to a first one, as when models finish
        // loading, refreshes the view but leaves no note in the chat.
        if (before && now && *before != *now) screen->noteModelChange();
        if (const std::optional<QString> note = store->saveNote()) {
            // Cleared first: clearing reports a change, which must find no notice left.
            const QString text = *note;
            store->clearSaveNote();
            screen->noteSaveNote(text);
        }
    };
    // The view is the context object, so both connections end with it. A catalog change below
    // merely refreshes the model button, because the notes follow the model store's selection.
    QObject::connect(&models, &ModelStore::changed, &view, onChange);
    QObject::connect(&catalog, &ModelCatalogStore::changed, &view, [screen] {
        if (screen) screen->refreshModel();
    });
    // A notice already waiting when the screen opens is shown as well.
    onChange();
}

AskView* ModelHooks::chatScreen(WindowController& window, AccountSession& account, ChatScreenPages pages, QWidget* parent) {
    auto* view = new AskView(window, account, chatPages(window, account, std::move(pages)),
                             chatLink(account.models(), account.modelCatalog()), parent);
    // Comes after construction because follow may at once show a waiting notice on the finished
    // view.
    follow(*view, account.models(), account.modelCatalog());
    return view;
}
