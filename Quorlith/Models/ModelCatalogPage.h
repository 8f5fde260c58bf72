#pragma once

#include "Quorlith/Models/MakerModelsPage.h"
#include "Quorlith/Wire/ModelCatalogView.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class Haptics;
class KeyedRows;
class ModelCatalogStore;
class ModelPickRow;
class ModelStore;
class QLineEdit;
class QLRowButton;
class QLText;
class QStackedWidget;

// The page on which the user picks the AI model for one scope (this chat, a bot, a kind of work, the
// account) or leaves it to the service ("Auto"): the scope line, the Auto row, up to three recent
// models and the makers; a search over every model takes their place while the search text is not
// blank. A maker row opens that maker's page on the page's own stack. A kept pick tells the opener
// and closes the page a quarter of a second later.
//
// Each time the page comes on screen it reloads the catalog. Picks are the store's work: the page's
// own tasks hold it weakly, so a pick still applies when the page has gone.
//
// The page is made once: each row is kept by the record it shows (a maker, a recent or found model)
// across store changes and search keystrokes, so the keyboard and the scroll stay where they were.
class ModelCatalogPage final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        ModelScope scope;
        ModelStore* models = nullptr;                // handed to the makers' pages
        std::function<void(CatalogPick)> onPicked;   // after a pick was kept
        std::function<void()> close;                 // shows a Close button; none: the page dismisses itself
        std::function<void()> dismiss;               // how it dismisses itself (its opener's stack); none: its window
        bool inPopover = false;                      // own search bar, narrower margins, no Close button
        MakerModelsPage::ConnectSheet connectSheet;  // the makers' pages open it
        Haptics* haptics = nullptr;                  // the selection feedback of each pick, here and on a maker's page
    };

    ModelCatalogPage(ModelCatalogStore& store, Options options, QWidget* parent = nullptr);

    void select(const CatalogPick& pick);
    void setQuery(const QString& query);
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    [[nodiscard]] bool done() const { return done_; }
    // The maker's page on top of the stack, when one is open.
    [[nodiscard]] MakerModelsPage* makerPage() const { return makerPage_; }
    void openMaker(const QString& makerId);

    static constexpr int closeDelayMs = 250;
    static constexpr int popoverWidth = 360;
    static constexpr int popoverHeight = 480;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void makeBody(QWidget* body);
    void render();
    void renderFound(const std::optional<ModelCatalogView>& catalog, const CatalogPick& current);
    void renderLists(const std::optional<ModelCatalogView>& catalog, const CatalogPick& current);
    void markDone();
    void closeNow();
    void popMaker();

    QPointer<ModelCatalogStore> store_;
    Options options_;
    QString query_;
    std::optional<QString> problem_;
    bool done_ = false;
    int picks_ = 0;

    QStackedWidget* stack_;
    QWidget* root_;
    QLineEdit* search_;
    QLText* scopeLine_;
    QLText* problemLine_;
    // The search's results, in place of the lists while the search text is not blank.
    QWidget* found_ = nullptr;
    KeyedRows* foundRows_ = nullptr;
    QLText* noMatch_ = nullptr;
    QWidget* lists_ = nullptr;
    QLRowButton* autoButton_ = nullptr;
    ModelPickRow* autoRow_ = nullptr;
    QWidget* recentHeader_ = nullptr;
    KeyedRows* recentRows_ = nullptr;
    KeyedRows* makerRows_ = nullptr;  // the makers, or their placeholders while they load
    QLText* lastUpdated_ = nullptr;
    QLText* failed_ = nullptr;
    QWidget* tryAgain_ = nullptr;
    QPointer<MakerModelsPage> makerPage_;
    QWidget* makerFrame_ = nullptr;
};
