#pragma once

#include "Quorlith/Graph/OrbitIndex.h"
#include "Quorlith/Graph/OrbitLabels.h"
#include "Quorlith/Graph/OrbitLayout.h"
#include "Quorlith/Wire/OrbitGraph.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QSizeF>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class OrbitCamera;
class OrbitPositionKeeper;
class OrbitSim;

// The two clocks of the graph views: the media clock (monotonic seconds) for frames, input and motion,
// and the reference-date clock (seconds since 1 January 2001 UTC) the pulse start times are given in.
struct OrbitClock {
    std::function<double()> media;
    std::function<double()> reference;
    [[nodiscard]] static OrbitClock system();
    // Seconds between the Unix epoch and 1 January 2001 UTC.
    static constexpr double referenceEpoch = 978307200.0;
};

// The model of one graph view: the graph loaded into the force simulation, the node sizes, what is
// selected, hovered, hidden and lit, hit tests, fits, the camera moves that input asks for, the bots
// that wear a face, and whether frames are needed at all. The drawing reads it once a frame through
// `frame`, which copies the simulated positions into the drawing's own buffer (`drawn`), so hit tests
// and projections read the very positions being drawn. GUI thread only.
class OrbitEngine final : public QObject {
    Q_OBJECT
public:
    // `positions`: where layouts are saved and read (none: nothing is kept).
    explicit OrbitEngine(OrbitPositionKeeper* positions = nullptr, OrbitClock clock = OrbitClock::system(),
                         QObject* parent = nullptr);
    ~OrbitEngine() override;

    // The camera moved by this engine: the host's, which outlives the engine (none: the engine's own).
    void setCamera(OrbitCamera* camera);
    [[nodiscard]] OrbitCamera& camera() const { return *camera_; }
    [[nodiscard]] OrbitSim& sim() const { return *sim_; }
    [[nodiscard]] OrbitLabels& labels() { return labels_; }
    [[nodiscard]] const OrbitClock& clock() const { return clock_; }

    void load(std::shared_ptr<const OrbitGraph> graph, OrbitLayout::Group group);
    // On screen and running, or parked (the simulation sleeps and the layout is saved).
    void setVisible(bool visible);
    // One frame: steps the camera, copies up to `capacity` positions into `into` (x, y pairs) and keeps
    // the camera on the settling layout for a while after a load.
    void frame(float* into, qsizetype capacity, double now);
    // A new layout warms on the simulation's thread (260 steps or 0.35 s at most), so a graph never seen
    // opens already spread out: no frame is drawn meanwhile, the drawing keeps what it showed (`frame`
    // is not called), and the GUI thread goes on. A large layout not settled by then goes on settling on
    // screen, the camera following it.
    [[nodiscard]] bool warming() const;
    static constexpr int warmSteps = 260;
    static constexpr double warmSeconds = 0.35;
    [[nodiscard]] bool needsFrames(double now) const;
    void fit(bool animated);

    [[nodiscard]] QPointF screenPoint(int i) const;
    // On-screen radius in points (at least 0.9) and the layout radius.
    [[nodiscard]] std::pair<double, double> screenRadius(int i) const;
    // The drift of node i now, in points.
    [[nodiscard]] QPointF drift(int i) const;
    [[nodiscard]] std::optional<int> node(QPointF at, double slop) const;

    void click(QPointF at);
    bool doubleClick(QPointF at);
    bool beginDrag(QPointF at);
    // Moves the dragged node to a view point.
    void dragTo(QPointF at);
    void endDrag();
    void zoom(double factor, QPointF at);
    void fly(int i, std::optional<double> zoom);
    // Sets the last input to now and wakes the drawing.
    void touched();

    // The selected (else hovered) node with its neighbours; else the bot filter's nodes; else none.
    [[nodiscard]] const std::optional<QSet<int>>& litNodes() const { return lit_; }
    [[nodiscard]] bool isLit(int i) const { return lit_ && lit_->contains(i); }
    void updateFaces();
    // Node i is drawn: it exists, is not plumbing (unless plumbing shows) and is not hidden.
    [[nodiscard]] bool shown(int i) const;
    [[nodiscard]] double k() const;

    // The observed state: every setter compares first, then bumps `attrsVersion` and wakes the drawing.
    [[nodiscard]] const std::optional<int>& selected() const { return selected_; }
    void setSelected(std::optional<int> selected);
    [[nodiscard]] const std::optional<int>& hover() const { return hover_; }
    void setHover(std::optional<int> hover);
    [[nodiscard]] const QSet<int>& hidden() const { return hidden_; }
    void setHidden(QSet<int> hidden);
    [[nodiscard]] const std::optional<QSet<int>>& whose() const { return whose_; }
    void setWhose(std::optional<QSet<int>> whose);
    [[nodiscard]] bool showPlumbing() const { return showPlumbing_; }
    void setShowPlumbing(bool show);
    [[nodiscard]] const QHash<int, double>& pulses() const { return pulses_; }
    void setPulses(QHash<int, double> pulses);
    [[nodiscard]] const QList<int>& faces() const { return faces_; }
    void bumpAttributes();
    void wake();

    [[nodiscard]] const OrbitGraph* graph() const { return graph_.get(); }
    [[nodiscard]] const std::shared_ptr<const OrbitGraph>& sharedGraph() const { return graph_; }
    [[nodiscard]] const std::optional<OrbitIndex>& index() const { return ix_; }
    [[nodiscard]] int count() const { return count_; }
    [[nodiscard]] const std::vector<float>& radius() const { return radius_; }
    [[nodiscard]] const std::vector<int>& byDegree() const { return byDegree_; }
    [[nodiscard]] const std::vector<std::pair<quint32, quint32>>& edges() const { return edges_; }
    [[nodiscard]] int attrsVersion() const { return attrsVersion_; }
    [[nodiscard]] std::optional<int> dragNode() const { return dragNode_; }
    [[nodiscard]] bool visible() const { return visible_; }
    [[nodiscard]] double autoFitUntil() const { return autoFitUntil_; }
    [[nodiscard]] double lastInput() const { return lastInput_; }
    [[nodiscard]] const float* drawn() const { return drawn_; }
    [[nodiscard]] float driftT() const { return driftT_; }
    [[nodiscard]] double now() const { return clock_.media(); }

    // Read each frame; no observers.
    bool interactive = true;
    bool dark = true;
    bool reduceMotion = false;
    bool lowPower = false;
    QSizeF size{384, 600};
    double hz = 60;

    // Told after every click selection (none: cleared), and when a double click opens a node.
    std::function<void(std::optional<int>)> onSelect;
    std::function<void(int)> onOpen;
    // Asks the drawing to resume frames.
    std::function<void()> onWake;

    [[nodiscard]] static float nodeRadius(OrbitGraph::Mark mark, qint64 degree);
    [[nodiscard]] static double startAlpha(qsizetype count, qsizetype saved);
    // The drift of node i with layout radius r at drift time t, for a given amplitude (2; 0 when still).
    [[nodiscard]] static QPointF driftOffset(quint32 i, float r, float t, float amplitude);

Q_SIGNALS:
    void facesChanged();

private:
    void refreshLit();
    void fitTo(const float* xy, qsizetype n, bool animated, bool automatic);
    void jump(double cx, double cy, double zoom);
    void finishFlight();
    void refreshScale();

    OrbitPositionKeeper* positions_;
    OrbitClock clock_;
    std::shared_ptr<OrbitSim> sim_;
    std::unique_ptr<OrbitCamera> ownCamera_;
    OrbitCamera* camera_;
    OrbitLabels labels_;

    std::shared_ptr<const OrbitGraph> graph_;
    std::optional<OrbitIndex> ix_;
    int count_ = 0;
    std::vector<float> radius_;
    std::vector<int> byDegree_;
    std::vector<std::pair<quint32, quint32>> edges_;
    std::vector<float> fallback_;  // the positions when nobody hands a buffer (fits before any frame)
    const float* drawn_ = nullptr;
    qsizetype drawnCount_ = 0;
    int attrsVersion_ = 0;
    std::optional<int> selected_;
    std::optional<int> hover_;
    QSet<int> hidden_;
    std::optional<QSet<int>> whose_;
    std::optional<QSet<int>> lit_;
    bool showPlumbing_ = false;
    QHash<int, double> pulses_;
    double lastInput_ = 0;
    float driftT_ = 0;
    QList<int> faces_;
    std::optional<int> dragNode_;
    bool visible_ = false;
    double autoFitUntil_ = 0;
    double lastAutoFit_ = 0;
    bool fitAfterWarm_ = false;  // the first frame after a warm-up frames the warmed layout
    std::array<double, 4> fittedCamera_{};  // the camera as the load framed it: centre, zoom, span
    [[nodiscard]] std::array<double, 4> cameraPlace() const;
};
