#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Bots/CreateAgentSheet.h"
#include "Quorlith/ChatScreen/AskView.h"
#include "Quorlith/ChatScreen/KnewSheet.h"
#include "Quorlith/Models/ModelCatalogPage.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Voice/Dictation.h"
#include "Quorlith/VoiceCore/Input/AudioInput.h"

#include <QPointer>

void registerChatRoutes(ScreenRegistry& registry) {
    // The chat screen.
    registry.addScreen(MacPlace::chat, [](WindowController& window, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        // Dictation over the microphone and the context's recogniser (none without its model).
        SpeechRecognizer* speech = window.context().speech();
        return new AskView(window, *account, parent, [speech] {
            Dictation::Parts parts;
            parts.recognizer = speech;
            parts.input = std::make_unique<AudioInput>(AudioInput::fromMediaKit());
            return std::make_unique<Dictation>(std::move(parts));
        });
    });

    // The new-bot form; its result is the new bot's id. A presenter's prefill rides in the route's record.
    registry.addSheet(Route::Kind::newBot, [](Navigator& window, const Route& route, std::function<void(const QString&)> done,
                                              QWidget* parent) -> QDialog* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        std::optional<BotPrefill> prefill;
        if (route.record.canConvert<BotPrefill>()) prefill = route.record.value<BotPrefill>();
        return new CreateAgentSheet(window.kit(), account->model(), account->api(), std::move(prefill), std::move(done), parent);
    });

    // "What I knew" for an answer: the record of the answer itself, the main bot naming it as the
    // row's cast does (a bot's last record is asked for only by its own pages).
    registry.addSheet(Route::Kind::knew, [](Navigator& window, const Route& route, std::function<void(const QString&)>,
                                            QWidget* parent) -> QDialog* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        AppModel& model = account->model();
        return new KnewSheet(window.kit(), account->api(), model.mainBotLook(), route.id, model.mainDisplayName(),
                             std::nullopt, parent);
    });

    // The models' catalog for the chat's pick, as the composer's model popover shows it: it closes its
    // popup once a model is picked, and its "connect" opens the add-your-AI sheet over the chat's
    // window (a popup closes as soon as another window takes the focus).
    registry.addPage(Route::Kind::modelCatalog, [](Navigator& window, const Route&, QWidget* parent) -> QWidget* {
        AccountSession* account = window.account();
        if (!account) return nullptr;
        ModelCatalogPage::Options options;
        options.scope = ModelScope::chat();
        options.models = &account->models();
        options.inPopover = true;
        options.haptics = &window.kit().haptics();
        QPointer<Navigator> navigator(&window);
        options.connectSheet = [navigator](ModelStore*, std::function<void()> changed, QWidget* from) -> QDialog* {
            if (!navigator || !from) return nullptr;
            QWidget* popup = from->window();
            QWidget* host = popup->parentWidget() ? popup->parentWidget()->window() : popup;
            if (popup != host) popup->close();
            return navigator->present(Route::of(Route::Kind::addYourAI), host, [changed](const QString&) {
                if (changed) changed();
            });
        };
        return new ModelCatalogPage(account->modelCatalog(), std::move(options), parent);
    });
}
