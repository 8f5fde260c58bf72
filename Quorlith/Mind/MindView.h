#pragma once

#include "Quorlith/Design/Motion.h"
#include "Quorlith/Graph/OrbitCamera.h"
#include "Quorlith/Mind/MindGraphMakers.h"
#include "Quorlith/Mind/MindPageText.h"
#include "Quorlith/Wire/MindBrain.h"
#include "Quorlith/Wire/OrbitGraph.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <optional>

class AccountSession;
class UiKit;
class QLineEdit;
class QLRowButton;
class QLText;
class QLTextButton;
class QLabel;
class NavStack;
class Navigator;
class QTimer;
class QLIconButton;
class QToolButton;
class KeyedRows;
class QVBoxLayout;

// The memory home of the workspace, the page of the Mind place: one sentence on how much the bots know,
// how fresh that is and how much needs a look; a search of the notes by name; the graph of notes and
// the business's own bots (a card, and full screen over the page); and the doors Notes, Business and
// rules, Bots and Skills, whose pages are pushed inside the place.
//
// Reads: the brain summary (GET "/api/world/brain") and the graph (the account's graph cache), both on
// every show, on "Try again" and on a new Mind revision. Reloads may overlap; of each read, the answer
// of the latest request that answered wins and an older one arriving late is dropped. A failed read
// keeps what was held. The graph is fetched again every 60 s while the application is active.
//
// Another screen asks for a node through the account's MindFocus: the page takes the slug and opens the
// full-screen graph on it, at once when it holds a graph, else as soon as one arrives.
class MindView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardHeight = 420;
    static constexpr int refreshMs = 60000;
    static constexpr double pulseStagger = 0.12;
    // A refreshed graph that differs takes its place on this spring (the 0.18 s curve under reduced
    // motion): the status line passes to its new words and the card comes or goes on it.
    [[nodiscard]] static QLMotion::Animation graphMotion() { return QLMotion::spring(0.4, 1.0); }

    // The doors' pages of other areas (the notes list, a bot's page, the skills) come by route from
    // `navigator`.
    MindView(AccountSession& account, UiKit& kit, Navigator& navigator, MindGraphMakers makers, QWidget* parent = nullptr);
    ~MindView() override;

    // Both reads side by side; `loaded` once both ended. Never throws.
    QCoro::Task<> reloadAll();
    // The graph's periodic read: a changed graph replaces the held one and pulses the notes that changed.
    QCoro::Task<> refreshGraph();
    void setFull(bool full);
    // Shows the full-screen graph on the node `slug` (none: unfocused), as soon as a graph is held.
    void openFull(std::optional<QString> slug);

    [[nodiscard]] const std::optional<MindBrain>& brain() const { return brain_; }
    [[nodiscard]] const std::optional<OrbitGraph>& rawGraph() const { return rawGraph_; }
    // The roster graph both graph views show.
    [[nodiscard]] const std::optional<OrbitGraph>& graph() const { return graph_; }
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] bool full() const { return full_; }
    [[nodiscard]] const std::optional<QString>& focusSlug() const { return focusSlug_; }
    [[nodiscard]] const QHash<QString, double>& pulses() const { return pulses_; }
    [[nodiscard]] QString query() const;
    // The search's matches, one row per note, kept while the note matches.
    [[nodiscard]] KeyedRows* resultRows() const { return resultRows_; }
    [[nodiscard]] QString sentence() const;
    [[nodiscard]] std::optional<QString> statusLine() const;
    // The pushed pages' depth (0: the page itself shows).
    [[nodiscard]] int depth() const;
    bool goBack();

    // Seconds since 2001-01-01 UTC, the pulses' time base.
    [[nodiscard]] static double referenceSeconds(const QDateTime& moment = QDateTime::currentDateTimeUtc());
    // The pulse start of each changed slug: now, now + 0.12, ... (a repeated slug takes the later one).
    [[nodiscard]] static QHash<QString, double> pulsesFor(const QStringList& slugs, double now);

Q_SIGNALS:
    void reloaded();
    void graphRefreshed();
    void fullChanged(bool full);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> loadBrain(int generation);
    QCoro::Task<> loadGraph(int generation);
    void setupContent();
    QWidget* makeDoor(const QString& title, QWidget* icon, const QString& identifier, QLText** count);
    void startReload();
    void takeFocus();
    // `motion`: the change moves on it (a refresh); none: at once (a load).
    void applyRawGraph(std::optional<OrbitGraph> graph, std::optional<QLMotion::Animation> motion = std::nullopt);
    void rebuildGraph();
    void render();
    void renderResults();
    // Shows or hides the full-screen graph; an open one takes the graph and pulses held now and keeps
    // its own state, unless `fresh` asks for a new one (a new node to focus).
    void renderFull(bool fresh = false);
    // A picture of what was shown fades out over `geometry` of `parent` (the page's background colour
    // when there is none), ease-out over 0.2 s or on `motion`: how the graph, which OpenGL draws and
    // which takes no opacity of its own, comes and goes with a fade.
    void fadeOut(QWidget* parent, const QRect& geometry, const QPixmap& picture,
                 std::optional<QLMotion::Animation> motion = std::nullopt);
    void updateRefreshTimer();
    void openDoor(const QString& door);
    QWidget* doorPage(const QString& door);
    void updateBar();
    [[nodiscard]] MindPageText::State textState() const;

    QPointer<AccountSession> account_;
    UiKit& kit_;
    Navigator& navigator_;
    MindGraphMakers makers_;
    OrbitCamera camera_;
    OrbitCamera windowCamera_;

    std::optional<MindBrain> brain_;
    std::optional<OrbitGraph> rawGraph_;
    std::optional<OrbitGraph> graph_;
    std::optional<qsizetype> needsLook_;
    bool loaded_ = false;
    bool failed_ = false;
    bool full_ = false;
    std::optional<QString> focusSlug_;
    bool focusPending_ = false;  // a focus taken while no graph was held
    std::optional<QLMotion::Animation> graphChange_;  // the motion of the graph change being shown, if any
    QHash<QString, double> pulses_;
    int brainAsked_ = 0, brainApplied_ = 0;
    int graphAsked_ = 0, graphApplied_ = 0;

    // Chrome and the pushed pages.
    QToolButton* back_ = nullptr;
    QWidget* bar_ = nullptr;
    // The pushed page whose "draws its own bar" property the bar follows.
    QPointer<QWidget> watchedTop_;
    QLabel* title_ = nullptr;
    QWidget* searchBox_ = nullptr;
    QLineEdit* search_ = nullptr;
    NavStack* stack_ = nullptr;
    // The page itself.
    QLText* sentence_ = nullptr;
    QLText* status_ = nullptr;
    QLTextButton* retry_ = nullptr;
    QWidget* results_ = nullptr;
    QVBoxLayout* resultsLayout_ = nullptr;
    QLRowButton* resultsOrbit_ = nullptr;
    QWidget* resultsDivider_ = nullptr;
    KeyedRows* resultRows_ = nullptr;
    QLText* resultsNone_ = nullptr;
    QWidget* cardHost_ = nullptr;
    MindGraphCard card_;
    QLIconButton* expand_ = nullptr;
    QLText* notesCount_ = nullptr;
    QLText* botsCount_ = nullptr;
    QLText* skillsCount_ = nullptr;
    QWidget* skillsDoor_ = nullptr;
    QWidget* skillsDivider_ = nullptr;
    QWidget* fullHost_ = nullptr;
    QPointer<QWidget> fullView_;
    MindGraphFull fullGraph_;  // what the maker handed back with fullView_
    QTimer* refreshTimer_ = nullptr;
    QPointer<QWidget> notesPage_;
};
