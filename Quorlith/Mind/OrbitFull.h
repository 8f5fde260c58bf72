#pragma once

#include "Quorlith/Views/OrbitFullState.h"

#include <QHash>
#include <QSet>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class AccountSession;
class UiKit;
class NeedsLookCard;
class OrbitCamera;
class OrbitNodeCard;
class OrbitReplayBar;
class OrbitScene;
class OrbitSearchPanel;
class OrbitSettingsSheet;
class QDialog;
class QLIconButton;

// The full-screen view of the workspace graph, laid by its host over the whole Mind page: one
// interactive scene, Close, Search and "Orbit settings" over the top edge, and over the bottom edge
// the search panel, the selected node's card (or the needs-a-look card) and the replay bar; the
// settings, the graph as a list and the note reader open as sheets. It fetches nothing: the host hands
// it the graph (again whenever it reloads), the camera it keeps for the full view, a node to fly to
// and the pulses. Everything it decides lives in OrbitFullState; this widget shows that state and
// drives the scene only through its inputs.
class OrbitFull final : public QWidget {
    Q_OBJECT
public:
    // The nodes a note reader lists as linked to a node: its readable neighbours in the shown graph.
    using Related = std::function<QList<OrbitGraph::Node>(const OrbitGraph::Node& node)>;
    // The note reader is another screen's: it makes a page for a node, given the view's `Related`
    // (no maker: notes open nothing).
    using NoteReaderMaker = std::function<QWidget*(const OrbitGraph::Node& node, Related related, QWidget* parent)>;

    OrbitFull(AccountSession& account, UiKit& kit, OrbitGraph graph, OrbitCamera& camera, std::optional<QString> focus,
              QHash<QString, double> pulses, QWidget* parent = nullptr);
    ~OrbitFull() override;

    // The host's graph changed (a reload); the view keeps its own state.
    void setGraph(OrbitGraph graph);
    void setPulses(QHash<QString, double> pulses);
    void setNoteReaderMaker(NoteReaderMaker maker);

    [[nodiscard]] const OrbitFullState& state() const { return state_; }
    [[nodiscard]] OrbitScene* scene() const { return scene_; }

    static constexpr int flyInDelayMs = 350;

Q_SIGNALS:
    // Close, or Escape with nothing selected: the host removes the view.
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Shows the state: scene inputs, panels, sheets. Called after every change of the state.
    void sync();
    void syncScene();
    void syncPanels();
    // Shows or hides a bottom panel; one that comes fades in as it rises.
    void letGo(QWidget* panel);
    void showPanel(QWidget* panel, bool wanted);
    void syncSheets();
    void placeOverlays();
    void movePanel(QWidget* panel, QRect target);
    void toggleSearch();
    void requestClose();
    // Where a sheet's title and its way out stand: in a bar of the sheet's own above the page, or in
    // the bar the page draws itself.
    enum class SheetBar { own, page };
    // A window-modal sheet around what `content` makes for it (nothing made: no sheet).
    QDialog* sheet(const std::function<QWidget*(QWidget* parent)>& content, const QString& title, const char* name, SheetBar bar,
                   std::function<void()> dismissed);

    AccountSession& account_;
    UiKit& kit_;
    OrbitCamera& camera_;
    std::optional<QString> focus_;
    QHash<QString, double> pulses_;
    OrbitFullState state_;
    NoteReaderMaker noteReader_;
    std::shared_ptr<const OrbitGraph> shown_;

    OrbitScene* scene_;
    QWidget* veil_;
    QLIconButton* closeButton_;
    QLIconButton* searchButton_;
    QLIconButton* settingsButton_;
    OrbitSearchPanel* search_;
    OrbitNodeCard* card_;
    QPointer<NeedsLookCard> needs_;
    QPointer<OrbitReplayBar> replay_;
    QPointer<OrbitSettingsSheet> settings_;
    QPointer<QDialog> outline_;
    QPointer<QDialog> note_;
    std::optional<QString> shownQuery_;
    std::shared_ptr<const OrbitGraph> hitsOf_;  // the shown graph the search rows were found in
    QString loggedSelection_;
    QHash<QWidget*, int> panelTops_;  // where each shown panel is headed
    QSet<QWidget*> panelsWanted_;     // the bottom panels that show or are on their way in
    bool syncing_ = false;
    bool again_ = false;
};
