#include "Quorlith/Home/HomeView.h"

#include "Quorlith/BotFace/BotStage.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/LiveSurface.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/NumbersStrip.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLEntrance.h"
#include "Quorlith/Design/PressScale.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Shimmer.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/YourNameStore.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Work/HomeModel.h"
#include "Quorlith/Views/MainBotBadge.h"
#include "Quorlith/Views/QLTip.h"
#include "Quorlith/Home/HomePages.h"
#include "Quorlith/Home/HomeParts.h"
#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/ServerText.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int columnWidth = 640;

// The numbers strip's card: a flat fill with a hairline (glass stands in as a plain fill on this desktop),
// in a rounded rectangle of radius 24 with continuous corners.
class CardFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Color::separator(), 0.5));
        painter.setBrush(Color::laidOver(Color::withOpacity(Color::ink(), 0.03), Color::paper()));
        painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 24));
    }
};

// What shows while Home has nothing yet: three rows ("A thing that needs you today", "Bot, 10 minutes
// ago", a 24 circle), 12 apart, and 32 under them the three figures ("$0,000" Collected, "$0,000" MRR,
// "0" Working now), each text redacted to a bar of its own width and line, shimmering, hidden from
// assistive technology. The measures are the list row's and the numbers strip's.
class HomePlaceholder final : public QWidget {
public:
    HomePlaceholder(bool reduceMotion, QWidget* parent)
        : QWidget(parent), shimmer_(new Shimmer(*this, reduceMotion)), figure_(NumbersStrip::figureFace(QLFont::title2(QFont::DemiBold))) {
        setObjectName(QStringLiteral("home.placeholder"));
        setFixedHeight(stripTop() + QFontMetrics(figure_).lineSpacing() + 2 + QFontMetrics(QLFont::caption()).lineSpacing());
        setAccessibleName(QString());
        setFocusPolicy(Qt::NoFocus);
    }

    // A row: 12 above and below its title (body) and meta (footnote) lines, 2 apart, at least 52.
    static int rowHeight() {
        return std::max(QLRow::minimumRowHeight,
                        12 + QFontMetrics(QLFont::body()).lineSpacing() + 2 + QFontMetrics(QLFont::footnote()).lineSpacing() + 12);
    }
    static int stripTop() { return 3 * rowHeight() + 2 * 12 + 32; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(shimmer_->opacity());
        // A redacted text: a rounded bar as wide as the words, over the middle of their line.
        const auto bar = [this](QPainterPath& path, const QString& text, const QFont& font, qreal left, qreal top) {
            const QFontMetricsF metrics(font);
            const qreal high = std::max<qreal>(4, metrics.height() * 0.7);
            const qreal wide = std::min<qreal>(metrics.horizontalAdvance(text), width() - left);
            path.addRoundedRect(QRectF(left, top + (metrics.lineSpacing() - high) / 2, wide, high), high / 3, high / 3);
        };
        QPainterPath circles;
        QPainterPath texts;
        const int bodyLine = QFontMetrics(QLFont::body()).lineSpacing();
        for (int i = 0; i < 3; ++i) {
            const qreal top = i * (rowHeight() + 12) + 12;
            circles.addEllipse(QRectF(0, top + 1, 24, 24));
            const qreal words = QLRow::leadingWidth + 12;
            bar(texts, QStringLiteral("A thing that needs you today"), QLFont::body(), words, top);
            bar(texts, QStringLiteral("Bot, 10 minutes ago"), QLFont::footnote(), words, top + bodyLine + 2);
        }
        const qreal cell = (width() - 2 * 33) / 3.0;
        const QString figures[] = {QStringLiteral("$0,000"), QStringLiteral("$0,000"), QStringLiteral("0")};
        const QString labels[] = {QStringLiteral("Collected"), QStringLiteral("MRR"), QStringLiteral("Working now")};
        for (int i = 0; i < 3; ++i) {
            const qreal left = i * (cell + 33);
            bar(texts, figures[i], figure_, left, stripTop());
            bar(texts, labels[i], QLFont::caption(), left, stripTop() + QFontMetrics(figure_).lineSpacing() + 2);
        }
        // The circles keep their quaternary fill; the words are the redaction's bars.
        painter.fillPath(circles, Color::withOpacity(Color::ink(), 0.18));
        painter.fillPath(texts, Color::withOpacity(Color::ink(), 0.08));
        if (!shimmer_->reduceMotion()) {
            painter.setClipPath(circles.united(texts));
            painter.fillRect(rect(), shimmer_->band(width()));
        }
    }

private:
    Shimmer* shimmer_;  // owned by the placeholder
    QFont figure_;
};

}  // namespace

HomeView::HomeView(HomeNeeds needs, QWidget* parent) : QWidget(parent), needs_(std::move(needs)) {
    setObjectName(QStringLiteral("home"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    root_ = new QWidget;
    root_->setWindowTitle(QStringLiteral("Home"));
    stack_ = new NavStack(root_, this);
    stack_->addDestination<HomePush>([this](const HomePush& page) { return makePage(page); });
    outer->addWidget(stack_);

    auto* rootLayout = new QVBoxLayout(root_);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    const ScrollColumn scrolled = makeScrollColumn(
        root_, {.margins = {20, 4, 20, 16}, .spacing = 32, .maximumWidth = columnWidth, .place = ScrollColumnLook::Place::centred});
    scroll_ = scrolled.area;
    scroll_->setObjectName(QStringLiteral("home.scroll"));
    content_ = scrolled.content;
    column_ = scrolled.column;
    rootLayout->addWidget(scroll_);

    // The main bot plays its trick at the top while a refresh runs.
    BotViewInput refreshing;
    refreshing.look = needs_.model.mainBotLook();
    refreshing.key = needs_.model.mainBotKey();
    refreshing.size = 28;
    refreshing.busy = true;
    refreshFace_ = new BotView(needs_.kit, refreshing, content_);
    refreshFace_->setObjectName(QStringLiteral("home.refreshing"));
    refreshFace_->setFixedSize(28, 28);
    refreshFace_->hide();
    column_->addWidget(refreshFace_, 0, Qt::AlignHCenter);

    renderTopBar();
    errorStage_ = nullptr;
    hero_ = new QWidget(content_);
    hero_->setObjectName(QStringLiteral("home.hero"));
    // The face row is pulled up into the room under the bar.
    column_->addSpacing(heroPullUp);
    column_->addWidget(hero_);
    QLEntrance::apply(hero_, 0, true);
    renderHero();

    placeholder_ = new HomePlaceholder(needs_.kit.desktop().reduceMotion(), content_);
    column_->addWidget(placeholder_);

    sections_ = new QWidget(content_);
    sections_->setObjectName(QStringLiteral("home.sections"));
    auto* sectionColumn = stackOf(sections_, 32);
    team_ = new HomeTeam(needs_.kit, &needs_.home, [router = &needs_.router, notices = &needs_.notices](const QString& id) {
        if (router->tab() != Router::TabID::ops) router->setTab(Router::TabID::ops);
        notices->postLater(openBotDelayMs, QStringLiteral("quorlith.openBot"), id);
    }, sections_);
    sectionColumn->addWidget(team_);
    alwaysSections_.append(team_);
    auto openPage = [this](const QString& id, const QString& title) { push(HomePush{HomePush::Kind::page, {}, id, title, {}}); };
    if (needs_.firstRunCard)
        if (QWidget* card = needs_.firstRunCard(false, openPage, sections_)) {
            sectionColumn->addWidget(card);
            alwaysSections_.append(card);
        }
    start_ = new HomeStart(HomeStart::Needs{needs_.api, needs_.kit, needs_.model, needs_.router, needs_.firstRun,
                                            [this](const QString& id, const QString& title) {
                                                push(HomePush{HomePush::Kind::page, {}, id, title, {}});
                                            }},
                           sections_);
    sectionColumn->addWidget(start_);
    alwaysSections_.append(start_);
    // The desktop has no home-screen widgets, so the widget tip is left out of the group.
    auto* tips = new QLTipRow(needs_.preferences, {QLTip::needsYou(), QLTip::runningNow()}, sections_);
    sectionColumn->addWidget(tips);
    alwaysSections_.append(tips);
    needsYou_ = slot("home.needsyou.section");
    {
        QVBoxLayout* body = sectionBody(needsYou_);
        // The trailing "See all" shows only from four approvals on.
        needsHeader_ = new QLSectionHeader(QStringLiteral("Needs you"), QStringLiteral("See all"), [this] { openInbox(); }, needsYou_);
        body->addWidget(needsHeader_);
        needsCards_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 12, -1}, needsYou_);
        needsCards_->setObjectName(QStringLiteral("home.needsyou"));
        // A card that leaves the shown three shrinks to 0.96 about its centre as it fades out.
        needsCards_->setLeave([this](QWidget* card, std::function<void()> done) {
            QLTransition::leave(card, QLTransition::Far{.scale = 0.96}, cardAnimation(), &needs_.kit.lowPower(), std::move(done));
        });
        // The cards that stay move to their new places on the same spring when the waiting ones change.
        needsCards_->setGlide([this](QWidget* card, std::function<void(qreal, bool)> step) {
            QLTransition::drive(card, QLTransition::Transition::glide, cardAnimation(), &needs_.kit.lowPower(), true, std::move(step));
        });
        body->addWidget(needsCards_);
    }
    if (needs_.firstRunCard)
        if (QWidget* card = needs_.firstRunCard(true, openPage, sections_)) {
            sectionColumn->addWidget(card);
            alwaysSections_.append(card);
        }
    stripSlot_ = slot("home.strip");
    {
        stripFrame_ = new CardFrame;
        auto* frameLayout = new QVBoxLayout(stripFrame_);
        frameLayout->setContentsMargins(16, 16, 16, 16);
        sectionBody(stripSlot_)->addWidget(stripFrame_);
    }
    runningSlot_ = slot("home.running");
    {
        QVBoxLayout* body = sectionBody(runningSlot_);
        body->addWidget(new QLSectionHeader(QStringLiteral("Running now"), std::nullopt, {}, runningSlot_));
        runningRows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 36}, runningSlot_);
        body->addWidget(runningRows_);
    }
    doneSlot_ = slot("home.done");
    {
        QVBoxLayout* body = sectionBody(doneSlot_);
        // The trailing "See all" shows only from six finished events on.
        doneHeader_ = new QLSectionHeader(QString(), QStringLiteral("See all"), [this] { openInbox(); }, doneSlot_);
        body->addWidget(doneHeader_);
        doneRows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 36}, doneSlot_);
        body->addWidget(doneRows_);
    }
    insightsSlot_ = slot("home.insights");
    {
        QVBoxLayout* body = sectionBody(insightsSlot_);
        body->addWidget(new QLSectionHeader(QStringLiteral("Picked up for you"), std::nullopt, {}, insightsSlot_));
        insightRows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 12, -1}, insightsSlot_);
        body->addWidget(insightRows_);
    }
    failedSlot_ = slot("home.failed");
    failedNote_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0);
    sectionBody(failedSlot_)->addWidget(failedNote_);
    column_->addWidget(sections_);
    column_->addStretch(1);

    connect(&needs_.home, &HomeModel::changed, this, &HomeView::render);
    connect(&needs_.model, &AppModel::changed, this, &HomeView::render);
    connect(&needs_.yourName, &YourNameStore::changed, this, &HomeView::renderHero);
    connect(&needs_.home, &HomeModel::loadEnded, this, [this] {
        // The first paint ends 1 s after the first load that ends while this view shows.
        if (!started_ || firstPaintEnding_) return;
        firstPaintEnding_ = true;
        QTimer::singleShot(firstPaintMs, this, [this] { firstPaint_ = false; });
    });
    render();
    if (QCoreApplication::arguments().contains(QStringLiteral("-QLHomeBottom")))
        QTimer::singleShot(0, this, [this] { scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum()); });
}

QVBoxLayout* HomeView::stackOf(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

HomeView::~HomeView() {
    // What this visit started ends with it.
    if (started_) needs_.home.stop();
}

QWidget* HomeView::slot(const char* name) {
    auto* holder = new QWidget(sections_);
    holder->setObjectName(QString::fromLatin1(name));
    stackOf(holder, 12);
    sections_->layout()->addWidget(holder);
    holder->hide();
    return holder;
}

QVBoxLayout* HomeView::sectionBody(QWidget* holder) {
    // The section's content lives in one body, made once; its entrance plays on that body.
    auto* body = new QWidget(holder);
    holder->layout()->addWidget(body);
    return stackOf(body, 12);
}

void HomeView::reveal(QWidget* holder, bool shown, int entrance) {
    // A section enters once, when it first appears during the first paint. Later a section that a
    // network answer brings fades in on the answer's spring, and one it takes away fades out on it;
    // either counts as shown or gone at once, the fade is only how it is drawn.
    const bool arriving = shown && holder->isHidden();
    bool entered = false;
    if (arriving && entrance >= 0 && firstPaint_ && !holder->property("entered").toBool()) {
        if (QWidget* body = holder->layout()->itemAt(0)->widget()) QLEntrance::apply(body, entrance, true);
        holder->setProperty("entered", true);
        entered = true;
    }
    if (!shown && holder->isVisible() && needs_.home.answering() && !needs_.kit.lowPower().enabled()) {
        // The section goes at once; a picture of it, taking no input and unseen by assistive tools,
        // fades out where it stood.
        auto* ghost = new QLabel(sections_);
        ghost->setObjectName(QStringLiteral("home.leaving"));
        ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
        ghost->setFocusPolicy(Qt::NoFocus);
        ghost->setAccessibleName(QString());
        ghost->setPixmap(holder->grab());
        ghost->setGeometry(holder->geometry());
        ghost->show();
        ghost->raise();
        QLTransition::leave(ghost, {}, answerAnimation(), &needs_.kit.lowPower(), [ghost = QPointer<QLabel>(ghost)] {
            if (ghost) ghost->deleteLater();
        });
    }
    holder->setVisible(shown);
    if (arriving && !entered && needs_.home.answering())
        QLTransition::arrive(holder, {}, answerAnimation(), &needs_.kit.lowPower());
}

void HomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_ || event->spontaneous()) return;
    started_ = true;
    needs_.home.start();
}

void HomeView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) return refresh();
    QWidget::keyPressEvent(event);
}

void HomeView::refresh() {
    [](QPointer<HomeModel> home) -> QCoro::Task<> {
        if (home) co_await home->refresh();
    }(&needs_.home);
}


void HomeView::openMainChat(const std::optional<QString>& draft) {
    Router& router = needs_.router;
    if (router.tab() != Router::TabID::ops) router.setTab(Router::TabID::ops);
    if (draft) router.setAskDraft(*draft);
}

void HomeView::openInbox() {
    if (needs_.router.tab() != Router::TabID::inbox) needs_.router.setTab(Router::TabID::inbox);
}

void HomeView::openBot(const QString& id) {
    if (needs_.router.tab() != Router::TabID::ops) needs_.router.setTab(Router::TabID::ops);
    needs_.notices.postLater(openBotDelayMs, QStringLiteral("quorlith.openBot"), id);
}

void HomeView::push(const HomePush& page) { stack_->push(page); }

QWidget* HomeView::makePage(const HomePush& page) {
    switch (page.kind) {
    case HomePush::Kind::money: {
        const std::optional<WorldHome>& home = needs_.home.home();
        std::optional<StripeMoneyLine> stripe;
        if (home && home->brief) stripe = home->brief->stripe;
        return new MoneyDetailView(needs_.api, page.money, stripe);
    }
    case HomePush::Kind::working: return new WorkingNowView(needs_.api, {needs_.runningNow, needs_.updateRunningNow});
    case HomePush::Kind::page: return new HomePageView(needs_.api, needs_.markdown, page.id, page.title);
    case HomePush::Kind::event: {
        Route route = Route::of(Route::Kind::event, page.event.id);
        route.record = QVariant::fromValue(page.event);
        return needs_.navigator.page(route, stack_);
    }
    }
    return nullptr;
}

void HomeView::observeCounts() {
    const std::optional<WorldHome>& home = needs_.home.home();
    const std::optional<int> pending = HomeRules::pendingCount(home);
    const int done = int(HomeRules::doneToday(home, QDateTime::currentDateTime()).size());
    if (countsSeen_) {
        if (lastPending_ && pending && *pending < *lastPending_ && !firstPaint_) heroEvent_ = BotEventTrigger::make(BotEvent::approval);
        if (lastDone_ >= 1 && done > lastDone_ && !firstPaint_) heroEvent_ = BotEventTrigger::make(BotEvent::success);
        if (pending.value_or(0) != lastPending_.value_or(0)) needs_.kit.haptics().selection();
    }
    countsSeen_ = true;
    lastPending_ = pending;
    lastDone_ = done;
}

void HomeView::showRefreshing(bool refreshing) {
    if (refreshing == refreshShown_) return;
    refreshShown_ = refreshing;
    // It comes and goes on the default spring.
    const QLMotion::Animation motion = QLMotion::spring(0.55, 1.0);
    if (refreshing) {
        refreshFace_->show();
        QLTransition::arrive(refreshFace_, {}, motion, &needs_.kit.lowPower());
        return;
    }
    const QPointer<BotView> face(refreshFace_);
    QLTransition::leave(refreshFace_, {}, motion, &needs_.kit.lowPower(), [this, face] {
        if (face && !refreshShown_) face->hide();
    });
}

void HomeView::render() {
    const HomeModel& model = needs_.home;
    const std::optional<WorldHome>& home = model.home();
    observeCounts();
    showRefreshing(model.refreshing());

    // "&" in a business's name is part of the name, not a keyboard mnemonic.
    businessName_->setText(model.businessName());
    // One line, never cut: the label is as wide as the name (the button takes its label's least size).
    businessName_->setMinimumWidth(businessName_->sizeHint().width());
    businessButton_->setAccessibleName(QStringLiteral("Business, ") + model.businessName());
    renderBusinessMenu();
    // A new current business, the first one read included, is felt as a selection.
    const std::optional<QString> business = model.businesses() ? std::optional<QString>(model.businesses()->current) : std::nullopt;
    if (business != shownBusiness_) {
        shownBusiness_ = business;
        needs_.kit.haptics().selection();
    }

    // The error stage stands alone under the bar while nothing could be read.
    const bool failedStart = model.error() && !home;
    if (failedStart && !errorStage_) {
        BotStage::Input input;
        input.look = needs_.model.mainBotLook();
        input.key = needs_.model.mainBotKey();
        input.size = 72;
        input.line = QStringLiteral("I could not reach your workspace.");
        input.detail = model.error();
        QPointer<HomeModel> owner(&needs_.home);
        input.action = QLAction{QStringLiteral("Try again"), std::nullopt, [owner]() -> QCoro::Task<std::optional<QString>> {
                                    if (!owner) co_return std::nullopt;
                                    co_return co_await owner->retry();
                                }};
        input.pointsAt = BotStage::Point::action;
        input.nudges = true;
        input.isError = true;
        input.centerAt = 0.2;
        errorStage_ = new BotStage(needs_.kit, input, content_);
        errorStage_->setObjectName(QStringLiteral("home.error"));
        errorStage_->setFixedHeight(420);
        column_->insertWidget(2, errorStage_);
    }
    hero_->setVisible(!failedStart);
    placeholder_->setVisible(!failedStart && !home);
    // The sections that are always there come in second, after the greeting, on the first paint only.
    if (!failedStart && home && !alwaysEntered_) {
        alwaysEntered_ = true;
        for (const QPointer<QWidget>& section : std::as_const(alwaysSections_))
            if (section) QLEntrance::apply(section, alwaysEntrance, firstPaint_);
    }
    sections_->setVisible(!failedStart && home);
    if (!failedStart && errorStage_) {
        // "Try again" may hold the keyboard: it goes to the page that comes in its place.
        retireWidget(errorStage_, home ? sections_ : hero_);
        errorStage_ = nullptr;
    }
    renderHero();
    if (!home) return;

    const QDateTime now = QDateTime::currentDateTime();
    team_->setMembers(HomeRules::teamMembers(needs_.model, home->approvals.value_or(QList<Approval>()),
                                             home->events.value_or(QList<AgentEvent>()), now));
    renderNeedsYou(HomeRules::pendingApprovals(home));

    // The figures.
    const int working = HomeRules::workingCount(home, model.ops());
    renderStrip(HomeRules::strip(home->brief, working));

    renderRunning(HomeRules::runningItems(model.ops()).mid(0, 3));
    renderDone(home, now);
    renderInsights(home);

    const QString note = HomeRules::failedNote(home);
    failedNote_->setText(note);
    reveal(failedSlot_, !note.isEmpty(), -1);
}
