/*
 * Turns a set of inputs into a live drawing of the graph: the engine holds layout, selection and
 * forces, the canvas draws it, and bot faces are real widgets laid over the drawing. Inputs given
 * before the first show are just stored; the first show hands them all to the engine, and later
 * ones are compared with the previous set so that what differs is passed on. Taps come back from
 * the engine as signals. Frames run while the scene is on screen, active and the application is in
 * the foreground. The camera belongs to the caller and must outlive the scene.
 */
#include "Quorlith/Mind/OrbitScene.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Graph/OrbitCamera.h"
#include "Quorlith/Graph/OrbitCanvasView.h"
#include "Quorlith/Graph/OrbitPositionKeeper.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Mind/OrbitPositions.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <limits>

QHash<QString, SavedOrbitPositions::Point> SavedOrbitPositions::load() { return positions_.load(); }

void SavedOrbitPositions::save(const QStringList& slugs, const QList<Point>& positions, const std::optional<QString>& revision) {
    positions_.save(slugs, positions, revision);
}

namespace {

// The account's one render host, kept as long as the account lives (and by every canvas using it).
// Its context is let go on the account's clock; once the account is gone, only with the last canvas.
class OrbitRenderKeeper final : public QObject {
public:
    explicit OrbitRenderKeeper(AccountSession& account) : QObject(&account) {
        const QPointer<AccountSession> owner(&account);
        // A canvas can hold the host after the account has gone, so the callback keeps a weak
        // pointer instead of the account itself. From then on a scheduled action is dropped, not
        // run late.
        host = std::make_shared<OrbitRenderHost>([owner](int ms, QObject* context, std::function<void()> action) {
            if (owner) owner->clock().after(ms, context, std::move(action));
        });
    }
    std::shared_ptr<OrbitRenderHost> host;
};

// The whole scene is one element to assistive technology, read by its summary: the drawing and the
// faces laid over it are not elements of their own.
class SceneAccessible final : public QAccessibleWidget {
public:
    explicit SceneAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// Qt asks each installed factory about every class it meets; null for the others lets it go on to
// the next factory or its own default.
QAccessibleInterface* sceneAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("OrbitScene") && object && object->isWidgetType())
        return new SceneAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

OrbitSceneContext OrbitSceneContext::forAccount(AccountSession& account, UiKit& kit) {
    OrbitRenderKeeper* keeper = nullptr;
    // The keeper has no Q_OBJECT, so it is found with dynamic_cast rather than by its meta-object.
    // A new one becomes a child of the account, which is how the next call finds it and every
    // scene of one account shares a host.
    for (QObject* child : account.children())
        if ((keeper = dynamic_cast<OrbitRenderKeeper*>(child))) break;
    if (!keeper) keeper = new OrbitRenderKeeper(account);
    OrbitSceneContext context{kit, account.model(), std::make_shared<SavedOrbitPositions>(account.orbitPositions())};
    context.renderHost = keeper->host;
    return context;
}

OrbitScene::OrbitScene(OrbitSceneContext context, OrbitCamera& camera, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      camera_(camera),
      engine_(std::make_unique<OrbitEngine>(context_.positions.get(), context_.clock)) {
    // The factory list is global to the process, so the static initialiser adds to it once,
    // however many scenes are built.
    static const bool installed = [] {
        QAccessible::installFactory(sceneAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("orbit.scene"));
    canvas_ = new OrbitCanvasView(*engine_, context_.drawing, context_.renderHost, this);
    // Created after the canvas, so it stacks above it; being transparent to the mouse, it lets
    // presses on a face reach the canvas below.
    facesLayer_ = new QWidget(this);
    facesLayer_->setAttribute(Qt::WA_TransparentForMouseEvents);
    facesLayer_->setAttribute(Qt::WA_NoSystemBackground);
    dark_ = context_.kit.desktop().dark();
    reduceMotion_ = QLMotion::reduceMotion();
    engine_->lowPower = context_.kit.lowPower().enabled();
    // The signal connected below reports changes alone, so the state at construction has to be
    // read here.
    background_ = QGuiApplication::applicationState() == Qt::ApplicationHidden ||
                  QGuiApplication::applicationState() == Qt::ApplicationSuspended;
    setAccessibleName(summary());

    connect(engine_.get(), &OrbitEngine::facesChanged, this, &OrbitScene::rebuildFaces);
    connect(canvas_, &OrbitCanvasView::frameDrawn, this, &OrbitScene::placeFaces);
    connect(&context_.model, &AppModel::changed, this, &OrbitScene::rebuildFaces);
    // A theme switch can arrive here and again in changeEvent. Whichever comes first updates
    // dark_, and the other then returns without resetting the labels a second time.
    connect(&context_.kit.desktop(), &DesktopSettings::appearanceChanged, this, [this](bool dark) {
        if (dark == dark_) return;
        dark_ = dark;
        engine_->dark = dark;
        engine_->labels().reset();
        engine_->bumpAttributes();
    });
    connect(&context_.kit.desktop(), &DesktopSettings::reduceMotionChanged, this, [this](bool) {
        const bool reduce = QLMotion::reduceMotion();
        if (reduce == reduceMotion_) return;
        reduceMotion_ = reduce;
        engine_->reduceMotion = reduce;
        // This one change re-applies visibility from being on screen and active alone.
        engine_->setVisible(onScreen_ && inputs_.active);
        canvas_->setRunning(running());
    });
    connect(&context_.kit.lowPower(), &LowPower::changed, this, [this](bool enabled) {
        engine_->lowPower = enabled;
        engine_->wake();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        const bool background = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
        if (background == background_) return;
        background_ = background;
        applyVisibility();
    });
}

// Left to QWidget, these children would be deleted after engine_, since members are destroyed
// before the base class. Deleting the layer takes the face widgets with it. A scene already hidden
// has onScreen_ false and told the engine so in hideEvent.
OrbitScene::~OrbitScene() {
    // The canvas and the faces read the engine: they go first. A scene torn down on screen saves its
    // layout as one that is hidden would.
    delete canvas_;
    canvas_ = nullptr;
    delete facesLayer_;
    if (onScreen_) engine_->setVisible(false);
}

bool OrbitScene::running() const { return onScreen_ && inputs_.active && !background_; }

void OrbitScene::applyVisibility() {
    engine_->setVisible(running());
    canvas_->setRunning(running());
}

// Documents count as notes, and marks other than note, doc and bot are left out: 3 notes, 1 doc
// and 2 bots read "Orbit. 4 notes around 2 bots." A null graph reads as zero of both.
QString OrbitScene::summary(const OrbitGraph* graph) {
    qint64 notes = 0, bots = 0;
    if (graph) {
        for (const auto& node : graph->nodes) {
            const auto mark = node.mark();
            if (mark == OrbitGraph::Mark::note || mark == OrbitGraph::Mark::doc) ++notes;
            else if (mark == OrbitGraph::Mark::bot) ++bots;
        }
    }
    return QStringLiteral("Orbit. %1 notes around %2 bots.").arg(QLocale().toString(notes), QString::number(bots));
}

QString OrbitScene::summary() const { return summary(inputs_.graph.get()); }

// The reference's id wins. Without one the first four characters of the slug are cut off, so
// "abcd7" gives "7" and a slug of four characters or fewer gives an empty id.
QString OrbitScene::botID(const OrbitGraph::Node& node) {
    if (node.ref && node.ref->id) return *node.ref->id;
    return node.slug.mid(4);
}

// No value means that no bot was asked for, while an empty set means that one was and nothing
// matches it, or that there is no graph. A bot node matches by its own id alone; other nodes match
// when that bot loaded or used them. The result holds positions in graph->nodes, so it must be
// worked out again for each new graph.
std::optional<QSet<int>> OrbitScene::whoseNodes(const std::optional<QString>& whose, const OrbitGraph* graph) {
    if (!whose) return std::nullopt;
    QSet<int> nodes;
    if (!graph) return nodes;
    for (int i = 0; i < graph->nodes.size(); ++i) {
        const auto& node = graph->nodes.at(i);
        if (node.mark() == OrbitGraph::Mark::bot) {
            if (botID(node) == *whose) nodes.insert(i);
            continue;
        }
        const bool loaded = node.loadedBy && std::any_of(node.loadedBy->cbegin(), node.loadedBy->cend(),
                                                         [&whose](const OrbitGraph::Load& load) { return load.bot == whose; });
        if (loaded || (node.usedBy && node.usedBy->contains(*whose))) nodes.insert(i);
    }
    return nodes;
}

// Brings the engine up to the whole of inputs_ on every show the application asks for, since
// earlier inputs may have been stored without reaching it. The graph is loaded before the hidden
// set, the bot filter and the pulses, because the last two are resolved to node indices.
// Visibility comes last, so drawing starts with everything in place.
void OrbitScene::configure() {
    engine_->setCamera(&camera_);
    engine_->interactive = inputs_.interactive;
    canvas_->setInteractive(inputs_.interactive);
    engine_->dark = dark_;
    engine_->reduceMotion = reduceMotion_;
    engine_->setShowPlumbing(inputs_.showPlumbing);
    engine_->onSelect = [this](std::optional<int> index) {
        // Stored before the signal goes out, so a host that answers by handing the same selection
        // back through setInputs finds no difference and causes no second selection.
        inputs_.selected = index;
        Q_EMIT selectedChanged(index);
    };
    engine_->onOpen = [this](int index) { Q_EMIT openNode(index); };
    const OrbitGraph* held = engine_->graph();
    const OrbitGraph* given = inputs_.graph.get();
    // Graphs are compared by content, so showing the scene again with an equal graph keeps the
    // current layout. Two nulls pass this test but stop at the next one; a graph on one side alone
    // is loaded, or cleared by loading null.
    if (!held || !given || !(*held == *given)) {
        if (held != given) engine_->load(inputs_.graph, inputs_.group);
    }
    engine_->sim().setForces(inputs_.forces);
    engine_->setHidden(inputs_.hidden);
    engine_->setWhose(whoseNodes(inputs_.whose, given));
    applyPulses();
    onScreen_ = true;
    applyVisibility();
    setAccessibleName(summary());
}

void OrbitScene::setInputs(OrbitSceneInputs next) {
    // Swapped in first, because applyPulses, summary and running read inputs_ and must see the new
    // values.
    OrbitSceneInputs before = std::exchange(inputs_, std::move(next));
    if (!shownOnce_) return;
    const OrbitSceneInputs& now = inputs_;

    // The pointers are compared first to spare the deep comparison; a reload that yields an equal
    // graph in a new object does not count as a change.
    const bool graphChanged = before.graph != now.graph && !(before.graph && now.graph && *before.graph == *now.graph);
    if (graphChanged) {
        engine_->load(now.graph, now.group);
        engine_->setHidden(now.hidden);
        engine_->setWhose(whoseNodes(now.whose, now.graph.get()));
        setAccessibleName(summary());
    }
    if (now.group != before.group && engine_->graph()) {
        engine_->sim().setGroups(OrbitLayout::groups(engine_->graph()->nodes, now.group));
        engine_->wake();
    }
    if (now.interactive != before.interactive) canvas_->setInteractive(now.interactive);
    if (now.showPlumbing != before.showPlumbing) engine_->setShowPlumbing(now.showPlumbing);
    if (now.hidden != before.hidden) engine_->setHidden(now.hidden);
    if (now.whose != before.whose) engine_->setWhose(whoseNodes(now.whose, now.graph.get()));
    if (now.pulses != before.pulses) applyPulses();
    if (!(now.forces == before.forces)) engine_->sim().setForces(now.forces);
    // The second test skips a selection the engine already has, such as one that began with a tap.
    // A new one from the host also nudges its node.
    if (now.selected != before.selected && now.selected != engine_->selected()) {
        engine_->setSelected(now.selected);
        if (now.selected) engine_->sim().nudge(*now.selected);
    }
    // Runs after any new graph has been loaded, so a node index in the request refers to that
    // graph. A request equal to the previous one is not performed again, and clearing it does
    // nothing.
    if (now.request != before.request && now.request) perform(*now.request);
    if (now.active != before.active) applyVisibility();
}

// Pulses arrive by string key and the engine wants node indices, so each key is looked up in the
// engine's index. Keys the graph does not have are dropped, and without an index nothing is set.
void OrbitScene::applyPulses() {
    const auto& ix = engine_->index();
    if (!ix) return;
    QHash<int, double> pulses;
    for (auto it = inputs_.pulses.cbegin(); it != inputs_.pulses.cend(); ++it) {
        const auto found = ix->index.constFind(it.key());
        if (found != ix->index.constEnd()) pulses.insert(*found, it.value());
    }
    engine_->setPulses(pulses);
    for (auto it = pulses.cbegin(); it != pulses.cend(); ++it) engine_->sim().nudge(it.key());
}

void OrbitScene::perform(const OrbitRequest& request) {
    const QPointF centre(engine_->size.width() / 2, engine_->size.height() / 2);
    switch (request.ask) {
    case OrbitRequest::Ask::fly:
        // An index the graph cannot hold is no node: nothing flies.
        if (request.node >= 0 && request.node <= std::numeric_limits<int>::max()) engine_->fly(int(request.node), std::nullopt);
        break;
    case OrbitRequest::Ask::zoom:
        engine_->zoom(request.factor, centre);
        break;
    case OrbitRequest::Ask::fit:
        engine_->fit(true);
        break;
    }
}


void OrbitScene::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a window is restored, and
    // need no new configuration.
    if (event->spontaneous()) return;
    shownOnce_ = true;
    configure();
}

void OrbitScene::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The onScreen_ test keeps a hide without an earlier configure from reaching the engine.
    if (event->spontaneous() || !onScreen_) return;
    onScreen_ = false;
    applyVisibility();
}

void OrbitScene::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        const bool dark = context_.kit.desktop().dark();
        if (dark != dark_) {
            dark_ = dark;
            engine_->dark = dark;
            engine_->labels().reset();
            engine_->bumpAttributes();
        }
    }
}

void OrbitScene::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    facesLayer_->setGeometry(rect());
    // The engine learns the new size before the canvas is resized, so a refit is done by the time
    // the canvas takes its new geometry.
    sizeChanged(QSizeF(event->size()));
    canvas_->setGeometry(rect());
}

// The refit needs a fitted camera whose zoom is within 0.001 of 1: 1.0005 still follows the
// window, 1.01 stays as the user left it. Before the first show the size is just recorded.
void OrbitScene::sizeChanged(QSizeF size) {
    const QSizeF previous = engine_->size;
    engine_->size = size;
    if (size == previous) return;
    // A view that still shows the framing a fit left follows its window's size.
    if (camera_.fitted && std::fabs(camera_.zoom - 1.0) <= 0.001 && shownOnce_) engine_->fit(false);
}

QList<BotView*> OrbitScene::faceViews() const {
    QList<BotView*> views;
    for (const auto& face : faces_)
        if (face) views.append(face);
    return views;
}

// Runs when the engine's set of faces changes and on any change of the model, since looks and role
// keys come from there. All faces are thrown away and made anew, so pointers from faceViews do not
// survive it.
void OrbitScene::rebuildFaces() {
    for (const auto& face : faces_) delete face;
    faces_.clear();
    const OrbitGraph* graph = engine_->graph();
    if (!graph) return;
    const AppModel& model = context_.model;
    for (const int i : engine_->faces()) {
        if (i < 0 || i >= graph->nodes.size()) continue;
        const QString id = botID(graph->nodes.at(i));
        BotViewInput input;
        const auto agent = std::find_if(model.agents().cbegin(), model.agents().cend(), [&id](const Agent& a) { return a.id == id; });
        // A bot the model does not know borrows the main bot's look and role key, or the key "ops"
        // when there is no main bot.
        if (agent != model.agents().cend()) {
            input.key = agent->roleKey();
            input.look = model.lookForKey(input.key, agent->id);
        } else {
            input.look = model.mainBotLook();
            const auto main = model.mainBotID() ? model.agent(*model.mainBotID()) : std::nullopt;
            input.key = main ? main->roleKey() : QStringLiteral("ops");
        }
        input.motionSeed = QStringLiteral("orbit.") + id;
        // Starting values; placeFaces at the end sets the real size and motion.
        input.animated = false;
        input.size = 28;
        auto* view = new BotView(context_.kit, input, facesLayer_);
        // Skipped indices leave faces_ out of step with the engine's list, so each view carries
        // its own node index for placeFaces to read.
        view->setProperty("orbitNode", i);
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        view->show();
        faces_.append(view);
    }
    placeFaces();
}

// Called after every drawn frame to keep the faces on their nodes. They stop animating while the
// camera is touched, heads for a target or drifts: speeds of 0.3 on both axes add up to 0.6, above
// the 0.5 limit.
void OrbitScene::placeFaces() {
    const OrbitCamera& camera = engine_->camera();
    const bool still = camera.touching || camera.target || std::fabs(camera.vx) + std::fabs(camera.vy) > 0.5;
    const bool animated = inputs_.interactive && !still;
    for (const auto& face : faces_) {
        if (!face) continue;
        const int i = face->property("orbitNode").toInt();
        // The side is 2.2 times the node's radius on screen, held between 28 and 96: radius 20
        // gives 44, radius 10 gives 28 instead of 22, and radius 50 gives 96 instead of 110.
        const double size = std::max(28.0, std::min(96.0, engine_->screenRadius(i).first * 2.2));
        const QPointF p = engine_->screenPoint(i);
        // This runs every frame, so the view gets new input just when its size is off by more than
        // half a pixel or its motion changes. The geometry below follows the node regardless.
        if (std::fabs(face->input().size - size) > 0.5 || face->input().animated != animated) {
            BotViewInput input = face->input();
            input.size = size;
            input.animated = animated;
            face->setInput(input);
        }
        const int side = int(std::lround(size));
        face->setGeometry(int(std::lround(p.x() - size / 2)), int(std::lround(p.y() - size / 2)), side, side);
    }
}

#include "moc_OrbitScene.cpp"
