#pragma once

#include "Quorlith/Graph/OrbitEngine.h"
#include "Quorlith/Graph/OrbitLayout.h"
#include "Quorlith/Graph/OrbitPositionKeeper.h"
#include "Quorlith/Graph/OrbitRenderHost.h"
#include "Quorlith/Graph/OrbitSim.h"
#include "Quorlith/Wire/OrbitGraph.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class AccountSession;
class AppModel;
class BotView;
class OrbitCamera;
class OrbitCanvasView;
class OrbitPositions;
class UiKit;

// A host's counted ask to its scene: fly to a node, zoom about the view's centre, or frame the whole
// graph. `n` is the host's counter, raised for every ask, so asking the same thing twice is still a
// new value; the scene acts on every new value, never on the one present when it first shows.
struct OrbitRequest {
    // fly: to the node `node` of the scene's graph; zoom: by `factor` about the view's centre; fit: the
    // whole drawn graph.
    enum class Ask { fly, zoom, fit };
    Ask ask = Ask::fit;
    qint64 node = -1;
    double factor = 1;
    qint64 n = 0;  // the host's counter, one up for every request: the same ask twice is two requests
    friend bool operator==(const OrbitRequest&, const OrbitRequest&) = default;

    [[nodiscard]] static OrbitRequest flyTo(qint64 node, qint64 n) { return {Ask::fly, node, 1, n}; }
    [[nodiscard]] static OrbitRequest zoomBy(double factor, qint64 n) { return {Ask::zoom, -1, factor, n}; }
    [[nodiscard]] static OrbitRequest fitAll(qint64 n) { return {Ask::fit, -1, 1, n}; }
};

// What a host shows in its scene; it hands a whole new value whenever its own state changes and the
// scene reacts to the differences only.
struct OrbitSceneInputs {
    std::shared_ptr<const OrbitGraph> graph;
    bool interactive = false;
    std::optional<int> selected;  // the host's selection (a node index); none: nothing selected
    bool showPlumbing = false;
    QSet<int> hidden;
    OrbitLayout::Group group = OrbitLayout::Group::topic;
    std::optional<QString> whose;  // a bot id: light that bot's nodes
    QHash<QString, double> pulses;  // node slug -> pulse start, seconds since 2001-01-01 UTC
    std::optional<OrbitRequest> request;
    OrbitSim::Forces forces;
    bool active = true;  // false parks the scene while it stays on screen
};

// The account's saved node places, as the orbit engine reads and keeps them.
class SavedOrbitPositions final : public OrbitPositionKeeper {
public:
    explicit SavedOrbitPositions(OrbitPositions& positions) : positions_(positions) {}
    [[nodiscard]] QHash<QString, Point> load() override;
    void save(const QStringList& slugs, const QList<Point>& positions, const std::optional<QString>& revision) override;

private:
    OrbitPositions& positions_;
};

// What a scene needs of its surroundings. `drawing`: with OpenGL where a hardware 3.3 core context can
// be made on the render host's thread, else the painter draws the same picture.
struct OrbitSceneContext {
    UiKit& kit;
    const AppModel& model;
    // Where the engine reads and keeps the nodes' places; none: every layout starts fresh, nothing saved.
    std::shared_ptr<OrbitPositionKeeper> positions;
    OrbitClock clock = OrbitClock::system();
    OrbitDrawing drawing = OrbitDrawing::automatic;
    // The one OpenGL context of the graphs and its thread (none: the painter draws).
    std::shared_ptr<OrbitRenderHost> renderHost;

    // The kit, bot looks, saved positions and graph drawing of a signed-in account; its context is let
    // go on the account's clock.
    [[nodiscard]] static OrbitSceneContext forAccount(AccountSession& account, UiKit& kit);
};

// One graph on a screen: owns the engine for as long as it lives, shows it through the canvas, keeps
// the engine in step with the host's inputs, parks it whenever the scene is off screen, inactive or
// the application is in the background, lays an animated face over each bot the engine picks, and
// carries out the host's requests. It fetches nothing.
class OrbitScene final : public QWidget {
    Q_OBJECT
public:
    OrbitScene(OrbitSceneContext context, OrbitCamera& camera, QWidget* parent = nullptr);
    ~OrbitScene() override;

    // A new value of every input; only what differs from the previous value is acted on (before the
    // scene first shows, the value is only kept: showing applies it whole).
    void setInputs(OrbitSceneInputs inputs);
    [[nodiscard]] const OrbitSceneInputs& inputs() const { return inputs_; }

    // "Orbit. 1,204 notes around 5 bots.": notes and documents, with the locale's grouping, and bots.
    [[nodiscard]] QString summary() const;
    [[nodiscard]] static QString summary(const OrbitGraph* graph);
    // The nodes of a bot: its own bot node, and the nodes it loaded or uses; none without a bot id.
    [[nodiscard]] static std::optional<QSet<int>> whoseNodes(const std::optional<QString>& whose, const OrbitGraph* graph);
    // A bot node's bot id: its reference's id, else its slug without "bot:".
    [[nodiscard]] static QString botID(const OrbitGraph::Node& node);

    [[nodiscard]] OrbitEngine& engine() const { return *engine_; }
    [[nodiscard]] OrbitCanvasView* canvas() const { return canvas_; }
    // Whether the scene runs now: on screen, active and the application not in the background.
    [[nodiscard]] bool running() const;
    // The faces laid over the bots now (for the host's and tests' eyes).
    [[nodiscard]] QList<BotView*> faceViews() const;

Q_SIGNALS:
    // The user opened a node (a double click).
    void openNode(int index);
    // The user's click changed the selection (none: cleared).
    void selectedChanged(std::optional<int> index);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void configure();
    void applyVisibility();
    void applyPulses();
    void perform(const OrbitRequest& request);
    void placeFaces();
    void rebuildFaces();
    void sizeChanged(QSizeF size);

    OrbitSceneContext context_;
    OrbitCamera& camera_;
    std::unique_ptr<OrbitEngine> engine_;
    OrbitCanvasView* canvas_ = nullptr;
    QWidget* facesLayer_ = nullptr;
    QList<QPointer<BotView>> faces_;
    OrbitSceneInputs inputs_;
    bool onScreen_ = false;
    bool shownOnce_ = false;
    bool background_ = false;
    bool dark_ = false;
    bool reduceMotion_ = false;
};
