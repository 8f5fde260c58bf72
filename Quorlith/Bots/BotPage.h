#pragma once

#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/BotPageRecords.h"
#include "Quorlith/Wire/BotRecords.h"
#include "Quorlith/Wire/ModelCatalogView.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AccountSession;
class UiKit;
class AppModel;
class BotPageStore;
class BotView;
class GraphCache;
class KeyedRows;
struct OrbitGraph;
class NavStack;
class QHBoxLayout;
class QAbstractButton;
class QLabel;
class QLText;
class QScrollArea;
class QShortcut;
class QVBoxLayout;
class QVariantAnimation;
class Router;

// A pushed page inside a bot's page: the row that asked for it and, for a piece of work, its index.
struct BotPageRoute {
    QString id;
    int index = -1;
};
Q_DECLARE_METATYPE(BotPageRoute)

// One bot's own page, drawn as a book. The left page holds the header (face, name, what the bot helps
// with, its last words, Talk), what it learned and its recent work. At a width of 900 or more (the page's
// own width) a right column of 380 stands beside it with "How I work" and "About me", or the page one of
// their rows opened; narrower, everything is one column and a row pushes its page instead. A page open
// on the right survives narrowing (the column only hides) and shows again when the page widens.
//
// The page reads the account's store of this bot (loaded when first shown, F5 and "Try again"); a save
// made on a row page goes through the same store, so the rows follow it. Ctrl+Return talks to the bot.
// `close` comes from the opener: it leaves the bot page (the page is popped only while still on top).
class BotPage final : public QWidget {
    Q_OBJECT
public:
    BotPage(AccountSession& account, UiKit& kit, Router& router, QString agentID, std::function<void()> close,
            QWidget* parent = nullptr);
    ~BotPage() override;

    // The model catalog "Runs on" opens, scoped to this bot: it calls `picked` after a pick and `close`
    // to leave. The models area makes it, so the opener hands its maker in; none: the row opens nothing.
    using CatalogPage = std::function<QWidget*(const ModelScope& scope, std::function<void()> picked, std::function<void()> close)>;
    void setCatalogPage(CatalogPage maker) { catalogPage_ = std::move(maker); }
    // Opens the tool belt over `host` ("Tools it can use" on the tools row's page); none: no link.
    using ToolBeltOpener = std::function<void(QWidget* host)>;
    void setToolBeltOpener(ToolBeltOpener opener) { toolBeltOpener_ = std::move(opener); }
    // Presents `page` as a sheet over `host` through the window, which gives it its title line and
    // its way out; none: the kit's own sheet.
    using SheetOpener = std::function<void(QWidget* page, QWidget* host)>;
    void setSheetOpener(SheetOpener opener) { sheetOpener_ = std::move(opener); }

    static constexpr int wideWidth = 900;
    static constexpr int rightWidth = 380;
    static inline const QString openBotNotice = QStringLiteral("quorlith.openBot");

    [[nodiscard]] const QString& agentID() const { return agentID_; }
    [[nodiscard]] bool wide() const { return wide_; }
    [[nodiscard]] BotPageStore& store() const { return store_; }
    // The name shown: the loaded page's name when not empty, else the app model's name for the bot.
    [[nodiscard]] QString name() const;
    // The id of the page open on the right, none without one.
    [[nodiscard]] std::optional<QString> rightPageID() const;
    [[nodiscard]] QWidget* rightPage() const { return rightPage_; }
    [[nodiscard]] NavStack* stack() const { return nav_; }
    [[nodiscard]] QLButtonPhase deletePhase() const { return deletePhase_; }
    // The bot is a node of the Mind graph (checked when the page first shows).
    [[nodiscard]] bool inOrbit() const { return inOrbit_; }
    // Whether a graph holds this bot: a bot node whose ref names it or whose slug is "bot:<id>".
    [[nodiscard]] static bool graphHolds(const OrbitGraph& graph, const QString& agentID);

    // Opens a row's page on the right (replacing one open there), or closes it.
    void openRightPage(const QString& id);
    void closeRightPage();
    // Switches to the chat with this bot (no object for the main bot).
    void talk();
    // Sends the removal (after the confirmation) and leaves the page when it worked.
    void deleteBot();
    QCoro::Task<> reload();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupContent();
    void setWide(bool wide);
    void refresh();
    void refreshHeader();
    void makeSections();
    void makeHowIWork();
    void refreshSections();
    void refreshHowIWork();
    void placeHowIWork();
    void openRow(const QString& id);
    void openNote(const std::optional<QString>& noteId);
    void confirmDelete();
    // The page behind a row; `close` leaves that page only.
    QWidget* openRowPage(const QString& kind, int index, std::function<void()> close);
    [[nodiscard]] std::optional<Agent> agent() const;
    [[nodiscard]] bool deletable() const;
    QWidget* makeSection(const QString& title, KeyedRows*& rows, QWidget* parent);
    void showInOrbit();
    // The page animation: the spring (0.24, 0.82), or the short ease-in-out under reduced motion.
    [[nodiscard]] static QLMotion::Animation pageAnimation();
    // Swaps what the right column shows (a right page or How I work) as a cross-fade: `change` makes the
    // swap at once, a picture of what stood there before fades out over what stands there now.
    void swapRightColumn(const std::function<void()>& change);
    void endRightFade();
    void showSaid(const std::optional<QString>& said);
    void logHeader();
    void usePaper();
    static QCoro::Task<> checkOrbit(QPointer<BotPage> page, QPointer<GraphCache> graph, QString agentID);
    static QCoro::Task<> runDelete(QPointer<BotPage> page, API api, QPointer<AppModel> model, QString agentID,
                                   QString name);

    AccountSession& account_;
    UiKit& kit_;
    Router& router_;
    QString agentID_;
    std::function<void()> close_;
    CatalogPage catalogPage_;
    ToolBeltOpener toolBeltOpener_;
    SheetOpener sheetOpener_;
    BotPageStore& store_;

    NavStack* nav_ = nullptr;
    QWidget* book_ = nullptr;
    QScrollArea* leftScroll_ = nullptr;
    QWidget* leftPage_ = nullptr;
    QWidget* divider_ = nullptr;
    QWidget* rightColumn_ = nullptr;
    QScrollArea* howScroll_ = nullptr;
    QWidget* rightHolder_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QWidget* rightPage_ = nullptr;
    QHBoxLayout* backRow_ = nullptr;
    QShortcut* escape_ = nullptr;
    QString rightPageID_;

    BotView* face_ = nullptr;
    QLText* nameText_ = nullptr;
    QWidget* badge_ = nullptr;
    QLText* purposeText_ = nullptr;
    QWidget* purposePlaceholder_ = nullptr;
    QLText* saidText_ = nullptr;
    QPointer<QVariantAnimation> saidMotion_;
    bool saidShown_ = false;
    QPointer<QVariantAnimation> rightMotion_;
    QPointer<QLabel> rightBefore_;
    QString loggedHeader_;
    QWidget* failure_ = nullptr;
    // The sections and How I work are made once; their rows are kept by what each shows (a learned
    // item, a piece of work, a row of How I work or About me) and brought up to date from the store, so
    // a refresh leaves the keyboard where it was.
    QWidget* sections_ = nullptr;
    KeyedRows* learnedRows_ = nullptr;
    KeyedRows* workRows_ = nullptr;
    QWidget* howIWork_ = nullptr;
    KeyedRows* howRows_ = nullptr;
    KeyedRows* aboutRows_ = nullptr;
    QWidget* deleteBlock_ = nullptr;
    QAbstractButton* deleteButton_ = nullptr;
    QLText* deleteProblem_ = nullptr;
    QVBoxLayout* leftLayout_ = nullptr;

    std::optional<BotPageView::Look> lastLook_;
    bool wide_ = false;
    bool inOrbit_ = false;
    bool paletteRefreshQueued_ = false;
    QLButtonPhase deletePhase_ = QLButtonPhase::idle();
};
