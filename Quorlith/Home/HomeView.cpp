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

QVBoxLayout* stackOf(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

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

// The brief's card, on the live card surface.
class BriefSurface final : public QWidget {
public:
    explicit BriefSurface(const DesktopSettings& desktop) : desktop_(desktop) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        LiveSurface::paint(painter, rect(), LiveSurface::lookFor(desktop_));
    }

private:
    const DesktopSettings& desktop_;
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

void HomeView::renderTopBar() {
    auto* bar = new QWidget(content_);
    bar->setObjectName(QStringLiteral("home.bar"));
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    businessButton_ = new QToolButton(bar);
    businessButton_->setObjectName(QStringLiteral("home.business"));
    // The button paints only its press and focus; its label is the name and the chevron side by
    // side, centred on one line, 4 apart (the style's own text-beside-icon puts its margins and two
    // spaces' width between them). The button has no text of its own: its accessible name says it.
    businessButton_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    businessButton_->setAutoRaise(true);
    businessButton_->setFont(QLFont::headline());
    // The label's layout sizes the button (a tool button's own size hint knows nothing of it): at
    // least 44 high, as wide as the name and the chevron.
    auto* label = new QHBoxLayout(businessButton_);
    label->setContentsMargins(4, 0, 4, 0);
    label->setSpacing(4);
    label->addStrut(44);
    label->setSizeConstraint(QLayout::SetMinimumSize);
    businessName_ = new QLText(QString(), QLFont::headline(), QLText::Tone::primary, 1, businessButton_);
    businessName_->setObjectName(QStringLiteral("home.business.name"));
    businessName_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(businessName_, 0, Qt::AlignVCenter);
    businessChevron_ = new QLGlyph("chevron.up.chevron.down", QLFont::caption2().pixelSize(), false, businessButton_);
    businessChevron_->setObjectName(QStringLiteral("home.business.chevron"));
    businessChevron_->setAttribute(Qt::WA_TransparentForMouseEvents);
    businessChevron_->setFixedSize(businessChevron_->sizeHint());
    label->addWidget(businessChevron_, 0, Qt::AlignVCenter);
    setBusinessChevron();
    businessMenu_ = new QMenu(businessButton_);
    businessMenu_->setObjectName(QStringLiteral("home.business.menu"));
    // A plain press opens the menu under the name (so the button is pressed like any other, also from
    // the keyboard and by a screen reader).
    connect(businessButton_, &QToolButton::clicked, this, [this] {
        businessMenu_->popup(businessButton_->mapToGlobal(QPoint(0, businessButton_->height())));
    });
    line->addWidget(businessButton_);
    line->addStretch(1);
    auto* refreshButton = new QToolButton(bar);
    refreshButton->setObjectName(QStringLiteral("home.refresh"));
    refreshButton->setAutoRaise(true);
    refreshButton->setAccessibleName(QStringLiteral("Refresh"));
    refreshButton->setToolTip(QStringLiteral("Refresh (F5)"));
    const auto paintRefresh = [this, refreshButton] {
        refreshButton->setIcon(QIcon(Glyphs::pixmap("arrow.clockwise", 16, Color::ink(), devicePixelRatioF())));
    };
    paintRefresh();
    connect(refreshButton, &QToolButton::clicked, this, &HomeView::refresh);
    line->addWidget(refreshButton);
    Navigator* navigator = &needs_.navigator;
    auto* settings = new QLIconButton("gearshape", QStringLiteral("Settings"), QLIconSize::regular, true, QLButtonPhase::idle(),
                                      std::nullopt, [navigator] { navigator->open(Route::to(MacPlace::settings)); }, bar);
    settings->setObjectName(QStringLiteral("home.settings"));
    settings->setRoundHit(true);
    line->addWidget(settings);
    column_->addWidget(bar);
    // The bar's symbols and the menu's checkmark are pixmaps in the appearance's colours: made again
    // when it changes.
    new AppearanceWatch(bar, [this, paintRefresh] {
        setBusinessChevron();
        paintRefresh();
        businessKey_.clear();
        renderBusinessMenu();
    });
}

void HomeView::setBusinessChevron() { businessChevron_->setColor(Color::secondary()); }

void HomeView::renderHero() {
    if (!hero_->layout()) {
        auto* column = stackOf(hero_, 8);
        auto* faceRow = new QHBoxLayout;
        faceRow->setSpacing(12);
        BotViewInput face;
        face.size = 88;
        face.tappable = true;
        heroFace_ = new BotView(needs_.kit, face, hero_);
        heroFace_->setObjectName(QStringLiteral("home.bot"));
        heroFace_->setFixedSize(88, 88);
        faceRow->addWidget(heroFace_);
        auto* words = new QVBoxLayout;
        words->setSpacing(10);
        greeting_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 1, hero_);
        greeting_->setObjectName(QStringLiteral("home.greeting"));
        greeting_->setContentsMargins(12, 0, 0, 0);
        words->addWidget(greeting_);
        auto* pill = new QWidget;
        auto* pillLine = new QHBoxLayout(pill);
        pillLine->setContentsMargins(12, 6, 12, 6);
        pillLine->setSpacing(4);
        botName_ = new QLText(QString(), QLFont::title3(QFont::DemiBold), QLText::Tone::primary, 1, pill);
        botName_->setObjectName(QStringLiteral("home.botname"));
        // A long name shrinks to 0.6 of its size before it is cut.
        botName_->setMinimumScaleFactor(0.6);
        pillLine->addWidget(botName_);
        pillLine->addWidget(new MainBotBadge(13, false, pill));
        // In ink, read as it paints, so it follows a change of appearance.
        pillLine->addWidget(new QLGlyph(SymbolName("bubble.left"), QLFont::subheadline(QFont::DemiBold).pixelSize(), false, pill));
        pillLine->addStretch(1);
        auto* chat = new QLRowButton(pill, hero_);
        chat->setObjectName(QStringLiteral("home.chat"));
        chat->setMinimumHeight(44);
        // The pill presses as an icon does (shrinks and dims), not as a row: its highlight stays dark.
        QObject::disconnect(chat, &QAbstractButton::pressed, chat->highlight(), nullptr);
        QObject::disconnect(chat, &QAbstractButton::released, chat->highlight(), nullptr);
        QLIconPressStyle::apply(chat);
        connect(chat, &QAbstractButton::clicked, this, [this] { openMainChat(); });
        chatPill_ = chat;
        words->addWidget(chat, 0, Qt::AlignLeft);
        faceRow->addLayout(words, 1);
        column->addLayout(faceRow);

        auto* headline = new QLTextButton(QString(), QLTextButtonStyle{false, QLFont::largeTitle(QFont::Bold)}, hero_);
        headline->setObjectName(QStringLiteral("home.headline"));
        connect(headline, &QAbstractButton::clicked, this, &HomeView::toggleBrief);
        headline_ = headline;
        column->addWidget(headline, 0, Qt::AlignLeft);
        status_ = new QLText(QString(), QLFont::title3(), QLText::Tone::secondary, 3, hero_);
        status_->setObjectName(QStringLiteral("home.status"));
        column->addWidget(status_);
        // The day row: the team's dot, today's date, and the brief's button when there is a brief.
        dayRow_ = new QWidget(hero_);
        auto* dayLine = new QHBoxLayout(dayRow_);
        dayLine->setContentsMargins(0, 0, 0, 0);
        dayLine->setSpacing(8);
        teamDot_ = new QLDot(
            [this] {
                const std::optional<WorldHome>& home = needs_.home.home();
                if (!home || !home->state) return Color::secondary();
                return needs_.model.worldEnabled() ? QColor(0x34, 0xC7, 0x59) : Color::red();
            },
            8, false, dayRow_);
        teamDot_->setObjectName(QStringLiteral("home.teamdot"));
        dayLine->addWidget(teamDot_, 0, Qt::AlignVCenter);
        today_ = new QLText(QString(), QLFont::footnote(QFont::Medium), QLText::Tone::secondary, 1, dayRow_);
        dayLine->addWidget(today_, 0, Qt::AlignVCenter);
        dayLine->addStretch(1);
        briefButton_ = new QLTextButton(QStringLiteral("Brief"), QLTextButtonStyle{true, QLFont::footnote(QFont::DemiBold)}, dayRow_);
        briefButton_->setObjectName(QStringLiteral("home.briefbutton"));
        // "chevron.right" at the caption's semibold size after the word, a quarter turned while open.
        briefButton_->setDisclosure(QLScaledGlyph{10, QFont::DemiBold}.size());
        connect(briefButton_, &QAbstractButton::clicked, this, &HomeView::toggleBrief);
        dayLine->addWidget(briefButton_, 0, Qt::AlignVCenter);
        column->addWidget(dayRow_);
        briefHolder_ = new QWidget(hero_);
        briefHolder_->setObjectName(QStringLiteral("home.briefHolder"));
        // The card stands 4 below the day row.
        stackOf(briefHolder_, 0)->setContentsMargins(0, 4, 0, 0);
        column->addWidget(briefHolder_);
        briefHolder_->hide();
    }

    const std::optional<WorldHome>& home = needs_.home.home();
    const AppModel& model = needs_.model;
    const QDateTime now = QDateTime::currentDateTime();
    const std::optional<int> pending = HomeRules::pendingCount(home);
    const QList<AgentEvent> done = HomeRules::doneToday(home, now);
    const int working = HomeRules::workingCount(home, needs_.home.ops());
    const QString mainName = model.mainDisplayName();

    BotViewInput face = heroFace_->input();
    const std::optional<QPointF> attention = pending && *pending >= 1 ? std::optional<QPointF>(QPointF(0, 1)) : std::nullopt;
    // Handed over only when something changed, so the face's own motion is not restarted.
    if (!(face.look == model.mainBotLook()) || face.key != model.mainBotKey() || face.attention != attention || face.event != heroEvent_) {
        face.look = model.mainBotLook();
        face.key = model.mainBotKey();
        face.attention = attention;
        face.event = heroEvent_;
        heroFace_->setInput(face);
    }
    greeting_->setText(HomeRules::greeting(now.time().hour(), needs_.yourName.name()));
    botName_->setText(mainName);
    chatPill_->setAccessibleName(QStringLiteral("Chat with ") + mainName);
    auto* headline = static_cast<QLTextButton*>(headline_);
    const QString headlineText = HomeRules::headline(home, pending);
    // A new count rolls into the headline, counting up, on the headline's spring.
    if (headline->text().trimmed().isEmpty()) headline->setText(headlineText);
    else headline->rollText(headlineText, headlineAnimation(), &needs_.kit.lowPower());
    headline->setAccessibleName(headlineText.trimmed());
    // Nothing read yet: the blank line only keeps its place, it is no control.
    headline->setEnabled(!headlineText.trimmed().isEmpty());
    const std::optional<QString> status = HomeRules::statusLine(home, done, working, !model.agents().isEmpty(), now.time().hour());
    status_->setVisible(bool(status));
    if (status) status_->setText(*status);

    const bool running = model.worldEnabled();
    teamDot_->update();
    teamDot_->setAccessibleName(running ? QStringLiteral("Team running") : QStringLiteral("Team stopped"));
    today_->setText(LocaleText::skeleton(now, QStringLiteral("EEEEMMMMd")));
    const bool hasBrief = home && home->brief;
    briefButton_->setVisible(hasBrief);
    briefButton_->setAccessibleName(briefOpen_ ? QStringLiteral("Hide the brief") : QStringLiteral("Show the brief"));
    const QLMotion::Animation turn = briefAnimation();
    briefButton_->setDisclosureOpen(briefOpen_, &turn);

    const bool showBrief = briefOpen_ && hasBrief;
    const bool opening = showBrief && !briefShown_;
    if (!showBrief && briefShown_ && insideAnEffect(briefHolder_)) {
        briefHolder_->hide();
    } else if (!showBrief && briefShown_) {
        // Closing: the card goes up towards the top edge as it fades, then the holder takes no room.
        QPointer<HomeView> self(this);
        QLTransition::leave(briefHolder_, QLTransition::Far{.edge = Qt::TopEdge}, briefAnimation(), &needs_.kit.lowPower(), [self] {
            if (self && !self->briefShown_) self->briefHolder_->hide();
        });
    }
    briefShown_ = showBrief;
    if (!showBrief) return;
    if (opening) briefHolder_->show();
    // The card is made again only when what it says changed; its button keeps the keyboard otherwise.
    const Brief& brief = *home->brief;
    QStringList key{model.mainDisplayName(), model.mainBotKey(), brief.moneyLine.value_or(QString()), brief.headline.value_or(QString())};
    if (brief.stripe) key << brief.stripe->state << brief.stripe->line.value_or(QString());
    key << brief.risks.value_or(QStringList());
    const QString joined = key.join(QChar(0x1f));
    const BotLook look = model.mainBotLook();
    if (!briefCard_ || joined != briefKey_ || look != briefLook_) {
        briefKey_ = joined;
        briefLook_ = look;
        QWidget* card = briefCard(brief);
        briefHolder_->layout()->addWidget(card);
        if (briefCard_) retireWidget(briefCard_, card);
        briefCard_ = card;
    }
    // Opening: it comes down from the top edge as it fades in.
    if (opening && !insideAnEffect(briefHolder_)) QLTransition::arrive(briefHolder_, QLTransition::Far{.edge = Qt::TopEdge}, briefAnimation(), &needs_.kit.lowPower());
}

QLMotion::Animation HomeView::headlineAnimation() { return QLMotion::spring(0.5, 1.0); }

QLMotion::Animation HomeView::briefAnimation() { return QLMotion::spring(0.3, 1.0); }

QLMotion::Animation HomeView::answerAnimation() { return QLMotion::spring(0.5, 1.0); }

QWidget* HomeView::briefCard(const Brief& brief) {
    auto* card = new BriefSurface(needs_.kit.desktop());
    card->setObjectName(QStringLiteral("home.brief"));
    card->setAccessibleName(QStringLiteral("Brief"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    const AppModel& model = needs_.model;
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    BotViewInput face;
    face.look = model.mainBotLook();
    face.key = model.mainBotKey();
    face.size = 28;
    face.animated = false;
    auto* bot = new BotView(needs_.kit, face, card);
    bot->setFixedSize(28, 28);
    header->addWidget(bot);
    header->addWidget(new QLText(QStringLiteral("Today, from ") + model.mainDisplayName(), QLFont::subheadline(QFont::DemiBold),
                                 QLText::Tone::primary, 1, card));
    header->addStretch(1);
    column->addLayout(header);
    std::optional<QString> money = brief.moneyLine;
    if (brief.stripe && brief.stripe->state == QLatin1String("read") && brief.stripe->line) money = brief.stripe->line;
    if (money) {
        auto* line = new QLText(*money, QLFont::subheadline(), QLText::Tone::primary, 0, card);
        line->setObjectName(QStringLiteral("brief.money"));
        column->addWidget(line);
    }
    if (brief.headline) column->addWidget(new QLText(*brief.headline, QLFont::subheadline(), QLText::Tone::secondary, 0, card));
    for (const QString& risk : brief.risks.value_or(QStringList())) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        // The symbol at the footnote's semibold size, in ink read as it paints.
        auto* icon = new QLGlyph(SymbolName("exclamationmark.circle"), QLFont::footnote(QFont::DemiBold).pixelSize(), false, card);
        icon->setObjectName(QStringLiteral("brief.risk"));
        // On the risk's first baseline, as a symbol of its text size stands: its middle at half the
        // capitals' height above the baseline.
        const qreal middle = firstBaseline(QLFont::subheadline()) - QFontMetricsF(QLFont::footnote(QFont::DemiBold)).capHeight() / 2;
        auto* iconColumn = new QVBoxLayout;
        iconColumn->setContentsMargins(0, qMax(0, qRound(middle - icon->sizeHint().height() / 2.0)), 0, 0);
        iconColumn->addWidget(icon);
        iconColumn->addStretch(1);
        line->addLayout(iconColumn);
        line->addWidget(new QLText(risk, QLFont::subheadline(), QLText::Tone::primary, 0, card), 1);
        column->addLayout(line);
    }
    auto* talk = new QLButton(QStringLiteral("Talk it through"), QLButtonStyle{QLButtonKind::secondary, QLButtonSize::compact, false}, card);
    talk->setObjectName(QStringLiteral("brief.talk"));
    connect(talk, &QAbstractButton::clicked, this,
            [this] { openMainChat(QStringLiteral("Walk me through the daily report. What should we do next?")); });
    column->addWidget(talk, 0, Qt::AlignLeft);
    return card;
}

void HomeView::toggleBrief() {
    briefOpen_ = !briefOpen_;
    renderHero();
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
