#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Stores/Mind/NeedsLook.h"

#include <QWidget>
#include <functional>

class QAbstractButton;
class QLText;
class QVBoxLayout;

// The floating card of the full orbit view that walks through what needs a look, one item at a time:
// it brings the item's note into view, names it, says why, and posts the fitting decision (link two
// notes or not, a note still true). A failed post keeps the item with the words under it. The step only
// grows; the list never changes. At most one post runs at a time.
class NeedsLookCard final : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(int node)> focus;                  // bring the node into view
        std::function<void(const OrbitGraph::Node&)> open;    // open the note
        std::function<void()> close;                          // "Done"
        // A note was confirmed (the notes' revision goes up). Called even when the card is gone by then,
        // so it must guard what it reaches itself.
        std::function<void()> confirmed;
    };

    // `items` must be NeedsLook::items of this very graph.
    NeedsLookCard(API api, OrbitGraph graph, QList<NeedsLook::Item> items, Hooks hooks, QWidget* parent = nullptr);

    [[nodiscard]] static QString title(const OrbitGraph& graph, const NeedsLook::Item& item);
    [[nodiscard]] static QString detail(const OrbitGraph& graph, const NeedsLook::Item& item);

    [[nodiscard]] int step() const { return step_; }
    [[nodiscard]] bool working() const { return working_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }

    // "Next": the problem goes, the next item comes into view.
    void advance();

    static constexpr int maximumCardWidth = 520;

Q_SIGNALS:
    // After every change of what the card shows (step, working, problem).
    void changed();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void decide(const NeedsLook::Item& item, const QString& action);
    void confirmStale(int node);
    void settle(bool advanced, std::optional<QString> problem);

    API api_;
    OrbitGraph graph_;
    QList<NeedsLook::Item> items_;
    Hooks hooks_;
    int step_ = 0;
    bool working_ = false;
    bool appeared_ = false;
    std::optional<QString> problem_;
    QVBoxLayout* layout_;
    // Made once; what shows follows the step.
    QWidget* finished_ = nullptr;
    QWidget* current_ = nullptr;
    QLText* counter_ = nullptr;
    QLText* title_ = nullptr;
    QLText* detail_ = nullptr;
    QLText* problemText_ = nullptr;
    QList<QAbstractButton*> actions_;  // still true, link them, not related, open note, next
};
