/*
 * Fills the two graph makers with functions that build the account's orbit widgets. Each maker
 * call creates a new widget and hands back closures through which the page feeds it. Those
 * closures hold a QPointer, so calling one after its widget is gone does nothing to it.
 */
#include "Quorlith/Mind/MindOrbit.h"

#include "Quorlith/Mind/OrbitFull.h"
#include "Quorlith/Mind/OrbitScene.h"
#include "Quorlith/Stores/AccountSession.h"

#include <QPointer>

namespace MindOrbit {

// The makers keep `account` and `kit` by reference, so both must outlive them.
void fill(MindGraphMakers& makers, AccountSession& account, UiKit& kit, NoteReaderMaker noteReader) {
    // The card: a still, display-only scene of the roster graph (the page takes its clicks), resting
    // while the full-screen graph is shown.
    makers.card = [&account, &kit](OrbitCamera& camera, QWidget* parent) -> MindGraphCard {
        auto* scene = new OrbitScene(OrbitSceneContext::forAccount(account, kit), camera, parent);
        // Both closures share this one set of inputs because setInputs() takes the whole set: a
        // new graph keeps the current `active`, and a change of `active` keeps the graph.
        auto inputs = std::make_shared<OrbitSceneInputs>();
        const QPointer<OrbitScene> guard(scene);
        MindGraphCard card;
        card.widget = scene;
        card.setGraph = [guard, inputs](const OrbitGraph& graph) {
            inputs->graph = std::make_shared<const OrbitGraph>(graph);
            if (guard) guard->setInputs(*inputs);
        };
        card.setActive = [guard, inputs](bool active) {
            inputs->active = active;
            if (guard) guard->setInputs(*inputs);
        };
        return card;
    };
    makers.full = [&account, &kit, noteReader = std::move(noteReader)](const OrbitGraph& graph, OrbitCamera& camera, std::optional<QString> focus,
                             const QHash<QString, double>& pulses, std::function<void()> close,
                             QWidget* parent) -> MindGraphFull {
        auto* full = new OrbitFull(account, kit, graph, camera, std::move(focus), pulses, parent);
        // The maker keeps its own note reader function, so it can serve each full view it builds.
        full->setNoteReaderMaker(noteReader);
        QObject::connect(full, &OrbitFull::closeRequested, full, [close = std::move(close)] {
            if (close) close();
        });
        const QPointer<OrbitFull> guard(full);
        MindGraphFull made;
        made.widget = full;
        made.setGraph = [guard](const OrbitGraph& graph) {
            if (guard) guard->setGraph(graph);
        };
        made.setPulses = [guard](const QHash<QString, double>& pulses) {
            if (guard) guard->setPulses(pulses);
        };
        return made;
    };
}

}  // namespace MindOrbit
