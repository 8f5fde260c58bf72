#pragma once

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotMotion.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Stores/Work/HomeRules.h"
#include "Quorlith/Views/ApprovalCardView.h"
#include "Quorlith/Wire/JobRecords.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>
#include <QWidget>
#include <optional>

namespace QLMotion {
struct Animation;
}

class AppModel;
class BotStage;
class BotView;
class FirstRunStore;
class HomeModel;
class HomeStart;
class HomeTeam;
class KeyedRows;
class MarkdownMemo;
class NavStack;
class Navigator;
class Notices;
class Preferences;
class NumbersStrip;
class QLSectionHeader;
class QLGlyph;
class QLText;
class QLTextButton;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class Router;
class UiKit;
class YourNameStore;

// What Home works with: the window (the settings place and other areas' pages), the kit, the
// account's model, its Home model and request routine, what approval cards need, and the shared
// name, notices, preferences and Markdown memo.
struct HomeNeeds {
    Navigator& navigator;
    UiKit& kit;
    AppModel& model;
    Router& router;
    HomeModel& home;
    API api;
    ApprovalCardNeeds cards;
    YourNameStore& yourName;
    Notices& notices;
    Preferences& preferences;
    MarkdownMemo& markdown;
    FirstRunStore* firstRun = nullptr;
    // The first run's card: its top part (`done` false) or its done part, opening pages through
    // `openPage`; none: no card.
    std::function<QWidget*(bool done, std::function<void(const QString& id, const QString& title)> openPage, QWidget* parent)>
        firstRunCard;
    // The running-now section of the working-now page, over the task list it read, and how it takes a
    // later one; none: Home's least one.
    std::function<QWidget*(const OpsTasksView& ops, QWidget* parent)> runningNow;
    std::function<void(QWidget* section, const OpsTasksView& ops)> updateRunningNow;
};

// A page Home pushes on its own stack.
struct HomePush {
    enum class Kind { money, working, page, event };
    Kind kind = Kind::working;
    HomeRules::MoneyKind money = HomeRules::MoneyKind::collected;
    QString id;
    QString title;
    AgentEvent event;
    friend bool operator==(const HomePush& a, const HomePush& b) {
        return a.kind == b.kind && a.money == b.money && a.id == b.id && a.title == b.title;
    }
};
Q_DECLARE_METATYPE(HomePush)

// The home place: the business at a glance. From the top, in one column at most 640 wide: the main
// bot while a refresh runs, the business menu with the settings and Refresh buttons, then either the
// error stage (nothing could be read) or the hero (greeting, chat pill, headline, the day's sentence,
// the brief) and the placeholder until the first answer, or the sections: the team, the setup card,
// the tips, what needs the owner, the figures, what runs now, what finished today, what the bots
// picked up, and a note naming the parts that could not be read. Refresh: F5 or the button. Pages it
// opens go on its own stack; the data lives in the account's HomeModel.
class HomeView final : public QWidget {
    Q_OBJECT
public:
    explicit HomeView(HomeNeeds needs, QWidget* parent = nullptr);
    ~HomeView() override;

    [[nodiscard]] NavStack* stack() const { return stack_; }
    [[nodiscard]] QWidget* column() const { return content_; }
    [[nodiscard]] bool firstPaint() const { return firstPaint_; }
    [[nodiscard]] bool briefOpen() const { return briefOpen_; }
    [[nodiscard]] const std::optional<BotEventTrigger>& heroEvent() const { return heroEvent_; }
    [[nodiscard]] BotStage* errorStage() const { return errorStage_; }
    [[nodiscard]] QWidget* placeholder() const { return placeholder_; }
    [[nodiscard]] HomeTeam* team() const { return team_; }
    [[nodiscard]] HomeStart* start() const { return start_; }
    // The keyed lists of the sections: the approvals that need the owner, what runs now, what finished
    // today, what the bots picked up.
    [[nodiscard]] KeyedRows* needsYouCards() const { return needsCards_; }
    [[nodiscard]] KeyedRows* runningRows() const { return runningRows_; }
    [[nodiscard]] KeyedRows* doneRows() const { return doneRows_; }
    [[nodiscard]] KeyedRows* insightRows() const { return insightRows_; }
    [[nodiscard]] QToolButton* businessButton() const { return businessButton_; }
    [[nodiscard]] QMenu* businessMenu() const { return businessMenu_; }

    void toggleBrief();
    void openMainChat(const std::optional<QString>& draft = std::nullopt);
    void openInbox();
    void openBot(const QString& id);
    void push(const HomePush& page);
    void refresh();

    static constexpr int firstPaintMs = 1000;
    static constexpr int openBotDelayMs = 250;
    // The springs of what moves (each the 0.18 s curve under reduced motion): a needs-you card joining
    // the three, the headline's new count, the brief card opening.
    [[nodiscard]] static QLMotion::Animation cardAnimation();
    [[nodiscard]] static QLMotion::Animation headlineAnimation();
    [[nodiscard]] static QLMotion::Animation briefAnimation();
    // A network answer of the home call is put in place on this spring: sections it brings fade in.
    [[nodiscard]] static QLMotion::Animation answerAnimation();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    // Shows or hides the refreshing face at the top.
    void showRefreshing(bool refreshing);
    void renderTopBar();
    void renderHero();
    void renderNeedsYou(const QList<Approval>& pending);
    void renderRunning(const QList<OpsTaskItem>& running);
    void renderDone(const std::optional<WorldHome>& home, const QDateTime& now);
    void renderInsights(const std::optional<WorldHome>& home);
    void renderBusinessMenu();
    // The name's symbol, in the secondary colour of the appearance in force.
    void setBusinessChevron();
    void renderStrip(const HomeRules::Strip& figures);
    void observeCounts();
    QWidget* makePage(const HomePush& page);
    QWidget* briefCard(const Brief& brief);
    QWidget* slot(const char* name);
    QVBoxLayout* sectionBody(QWidget* slot);
    static QVBoxLayout* stackOf(QWidget* widget, int spacing);
    void reveal(QWidget* slot, bool shown, int entrance);

    HomeNeeds needs_;
    NavStack* stack_;
    QWidget* root_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* column_;
    bool started_ = false;
    bool firstPaint_ = true;
    bool firstPaintEnding_ = false;
    bool briefOpen_ = false;
    std::optional<int> lastPending_;
    int lastDone_ = 0;
    // The current business last shown in the top bar (none before the businesses are read).
    std::optional<QString> shownBusiness_;
    bool countsSeen_ = false;
    std::optional<BotEventTrigger> heroEvent_;

    BotView* refreshFace_ = nullptr;
    QToolButton* businessButton_ = nullptr;
    QMenu* businessMenu_ = nullptr;
    BotStage* errorStage_ = nullptr;
    QWidget* hero_ = nullptr;
    BotView* heroFace_ = nullptr;
    QLText* greeting_ = nullptr;
    QLText* botName_ = nullptr;
    QWidget* chatPill_ = nullptr;
    QWidget* headline_ = nullptr;
    QLText* status_ = nullptr;
    QWidget* dayRow_ = nullptr;
    QWidget* teamDot_ = nullptr;
    QLText* today_ = nullptr;
    QLTextButton* briefButton_ = nullptr;
    QWidget* briefHolder_ = nullptr;
    bool briefShown_ = false;  // the brief card is open, or on its way in
    QWidget* briefCard_ = nullptr;
    QString briefKey_;
    BotLook briefLook_;  // the main bot's face on the card, kept apart: a look has no text form
    QString businessKey_;
    QLText* businessName_ = nullptr;
    QLGlyph* businessChevron_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* sections_ = nullptr;
    HomeTeam* team_ = nullptr;
    // The sections shown whenever there is content, which enter together after the greeting.
    QList<QPointer<QWidget>> alwaysSections_;
    bool alwaysEntered_ = false;
    static constexpr int alwaysEntrance = 1;
    static constexpr int heroPullUp = -24;
    bool refreshShown_ = false;
    HomeStart* start_ = nullptr;
    QWidget* needsYou_ = nullptr;
    QLSectionHeader* needsHeader_ = nullptr;
    KeyedRows* needsCards_ = nullptr;
    QWidget* stripSlot_ = nullptr;
    QWidget* stripFrame_ = nullptr;
    NumbersStrip* numbers_ = nullptr;
    QString stripKey_;
    KeyedRows* runningRows_ = nullptr;
    QLSectionHeader* doneHeader_ = nullptr;
    KeyedRows* doneRows_ = nullptr;
    QHash<QString, AgentEvent> doneEvents_;  // the events the done rows open, by id
    KeyedRows* insightRows_ = nullptr;
    QHash<QString, QString> insightPrompts_;  // what each insight's action asks the main bot, by id
    QLText* failedNote_ = nullptr;
    QWidget* runningSlot_ = nullptr;
    QWidget* doneSlot_ = nullptr;
    QWidget* insightsSlot_ = nullptr;
    QWidget* failedSlot_ = nullptr;
};
