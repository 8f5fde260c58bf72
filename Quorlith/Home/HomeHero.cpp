// Home's top: the bar with the business and its menu, the hero with the greeting, the bot's face and
// headline, and the brief's card that opens in place.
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

}  // namespace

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
