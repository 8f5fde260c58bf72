#pragma once

#include "Quorlith/Wire/ModelCatalogView.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class Haptics;
class QDialog;
class KeyedRows;
class ModelCatalogStore;
class ModelStore;
class QLText;
class QVBoxLayout;

// One maker's page in the model catalog: its models (pick one for the scope), the routes that run
// them in their try order (drag a route's handle, or Alt+Up / Alt+Down on a route, to reorder), and
// the ways to connect one more route. Everything it shows comes from the catalog store, and every
// change goes through it; the page's own tasks only hold it weakly.
//
// The page is made once: models, routes and ways to connect keep their rows (by id and kind) across
// store changes and moves, so the keyboard follows a route that moves and stays on a row that stays.
class MakerModelsPage final : public QWidget {
    Q_OBJECT
public:
    // Opens the sheet that connects a way to run models, over `parent`, working with `models`;
    // `onChanged` is called when the sheet changed something. Gives the sheet it opened (none: nothing
    // opened).
    using ConnectSheet = std::function<QDialog*(ModelStore* models, std::function<void()> onChanged, QWidget* parent)>;

    struct Options {
        QString makerId;
        ModelScope scope;
        ModelStore* models = nullptr;             // handed to the connect sheet
        std::function<void(CatalogPick)> onPicked;  // told a kept pick
        std::function<void()> markDone;           // the catalog page's "done": it closes itself
        std::function<void()> dismiss;            // takes the page off the stack
        ConnectSheet connectSheet;                // none: the connect rows open nothing
        Haptics* haptics = nullptr;               // the selection feedback of each pick
    };

    MakerModelsPage(ModelCatalogStore& store, Options options, QWidget* parent = nullptr);

    // Picks a model of this maker for the scope.
    void select(const ModelCatalogView::Model& model);
    // Moves the routes at `from` to `to` (the list's move rule) and saves the order.
    void moveRoutes(QList<int> from, int to);

    [[nodiscard]] const QStringList& routeIds() const { return routeIds_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    // The kind of the connect row whose sheet is open.
    [[nodiscard]] const std::optional<QString>& connecting() const { return connecting_; }
    [[nodiscard]] QString title() const;

    static constexpr int closeDelayMs = 250;

Q_SIGNALS:
    void titleChanged(const QString& title);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] const ModelCatalogView::Maker* maker() const;
    void storeChanged();
    void makeBody();
    void render();
    void openConnect(const QString& kind);

    QPointer<ModelCatalogStore> store_;
    Options options_;
    std::optional<QString> problem_;
    std::optional<QString> connecting_;
    QStringList routeIds_;
    bool shown_ = false;
    int picks_ = 0;
    int dragFrom_ = -1;
    QVBoxLayout* list_;
    QVBoxLayout* body_ = nullptr;
    QLText* problemLine_ = nullptr;
    QWidget* modelsBlock_ = nullptr;
    QLText* connectFirst_ = nullptr;
    KeyedRows* modelRows_ = nullptr;
    QWidget* routesBlock_ = nullptr;  // the routes in their order, then the ways to connect
    KeyedRows* routeRows_ = nullptr;
    KeyedRows* connectRows_ = nullptr;
    QLText* orderNote_ = nullptr;
};
