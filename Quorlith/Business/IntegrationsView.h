#pragma once

#include "Quorlith/Business/ConnectorCatalog.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/FirstRunRecords.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppModel;
class BotLoading;
class ConnectorsStore;
class KeyedRows;
class NavStack;
class Preferences;
class QDialog;
class QHBoxLayout;
class QLButton;
class QLCapsuleButton;
class QLineEdit;
class QLRowButton;
class QScrollArea;
class QLText;
class QLButton;
class QToolButton;
class QVBoxLayout;
class Router;
class ServerFeatures;
class UiKit;
class WebAuthSession;

// The sharing page, as a page of the connectors screen's stack.
struct SharingPage {
    friend bool operator==(const SharingPage&, const SharingPage&) = default;
};
Q_DECLARE_METATYPE(SharingPage)

// What the connectors screen works with.
struct ConnectorsNeeds {
    UiKit& kit;
    AppModel& model;
    Router& router;
    ServerFeatures& features;
    API api;
    QPointer<WebAuthSession> web;              // the window's browser sign-in; none: sign-ins fail
    std::optional<FirstRunArrival> arrival;    // the recent first run's business, for the best picks
    std::function<void(QDialog*, QWidget*)> present;  // opens a sheet over a widget (none: opened here)
    std::function<void()> leave;               // closes the connectors place (after asking the bot)
};

// The Connectors place: the workspace's connectors completed from the built-in catalog, as best picks
// for the business, as groups after "See all", or as one ordered list while searching or in a group;
// the catch-all row, the group chips, the way into sharing, the error line. A tile opens its sheet;
// every change goes through the sheets and the list is loaded again after it. Chips, tiles and group
// sections are kept by key across reloads and searches, so the keyboard and a typed search stay put.
class IntegrationsView final : public QWidget {
    Q_OBJECT
public:
    enum class Mode { bestPicks, groups, flat };

    explicit IntegrationsView(ConnectorsNeeds needs, QWidget* parent = nullptr);
    ~IntegrationsView() override;

    [[nodiscard]] ConnectorsStore& store() const { return *store_; }
    [[nodiscard]] NavStack* stack() const { return stack_; }
    [[nodiscard]] const ConnectorCatalog::Lists& lists() const { return lists_; }
    [[nodiscard]] Mode mode() const;
    [[nodiscard]] const std::optional<QString>& category() const { return category_; }
    [[nodiscard]] bool seeAll() const { return seeAll_; }
    [[nodiscard]] QDialog* openSheet() const;
    [[nodiscard]] bool sharingShown() const;

    // Puts the tip "Connect your tools" above the tiles (the tips' own rules say when it shows).
    void showTip(Preferences& preferences);
    [[nodiscard]] QWidget* tip() const { return tip_; }

    void refresh();
    void setQuery(const QString& query);
    void setCategory(std::optional<QString> category);
    void showAll();
    // Opens the connector's sheet; the key sheet when `keys`.
    void open(const ConnectorStatus& connector, bool keys = false);
    void openSharing();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void recompute();
    void render();
    void showChips();
    void showMain();
    [[nodiscard]] KeyedRows* makeGrid(const QString& name, QWidget* parent);
    void showTiles(KeyedRows* grid, const QList<ConnectorStatus>& connectors, bool catchAll, bool arrives = false);
    void present(QDialog* sheet);
    void askBot(const ConnectorStatus& connector);
    void placeLoading();

    ConnectorsNeeds needs_;
    std::unique_ptr<ConnectorsStore> store_;
    ConnectorCatalog::Lists lists_;
    QString query_;
    std::optional<QString> category_;
    bool seeAll_ = false;
    NavStack* stack_;
    QLineEdit* search_;
    QWidget* catchAll_;
    KeyedRows* catchAllTiles_;
    KeyedRows* chips_;
    QWidget* main_;
    // One part per mode, made once; the mode shows one of them.
    QWidget* picksPart_;
    KeyedRows* pickTiles_;
    QLRowButton* seeAllButton_;
    QScrollArea* chipsScroll_ = nullptr;
    QToolButton* refreshButton_ = nullptr;
    QLText* seeAllText_;
    KeyedRows* groupSections_;
    QWidget* flatPart_;
    KeyedRows* flatTiles_;
    QWidget* emptyHolder_;
    QLText* empty_;
    QLCapsuleButton* sharing_;
    QLText* error_;
    BotLoading* loading_;
    QPointer<QDialog> sheet_;
    QVBoxLayout* tipSlot_ = nullptr;
    QWidget* tip_ = nullptr;
};
