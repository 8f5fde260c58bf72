#include "Quorlith/Bots/BotPage.h"
#include "Quorlith/Bots/BotPageLayout.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Bots/BotLookSheet.h"
#include "Quorlith/Bots/BotPageRows.h"
#include "Quorlith/Bots/BotPlaceholderText.h"
#include "Quorlith/Bots/BotRenamePage.h"
#include "Quorlith/Bots/BotRowPages.h"
#include "Quorlith/Bots/BotsLog.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Bots/BotIdentityOps.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"
#include "Quorlith/Stores/Bots/BotPages.h"
#include "Quorlith/Stores/Mind/GraphCache.h"
#include "Quorlith/Stores/Mind/MindFocus.h"
#include "Quorlith/Views/MainBotBadge.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <vector>

using BotPageLayout::column;

namespace {

QScrollArea* scroller(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows take the keyboard; the pages of the book only scroll.
    scroll->setFocusPolicy(Qt::NoFocus);
    return scroll;
}

// The hairline between the two pages of the book, in the appearance's separator colour.
class ColumnDivider final : public QWidget {
public:
    explicit ColumnDivider(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Color::separator()); }
};

}  // namespace

BotPage::BotPage(AccountSession& account, UiKit& kit, Router& router, QString agentID, std::function<void()> close, QWidget* parent)
    : QWidget(parent), account_(account), kit_(kit), router_(router), agentID_(std::move(agentID)), close_(std::move(close)),
      store_(account.botPages().store(agentID_)) {
    setObjectName(QStringLiteral("botpage"));
    setAutoFillBackground(true);
    usePaper();
    setupContent();
    // The look the store holds now is the one every screen already draws; each look after it,
    // the first one loaded included, is applied.
    if (store_.page()) lastLook_ = store_.page()->look;
    connect(&store_, &BotPageStore::changed, this, &BotPage::refresh);
    connect(&account_.model(), &AppModel::changed, this, &BotPage::refresh);
    refresh();
}

BotPage::~BotPage() = default;

void BotPage::setupContent() {
    auto* outer = column(this, 0);
    book_ = new QWidget;
    book_->setObjectName(QStringLiteral("botpage.book"));
    book_->installEventFilter(this);
    nav_ = new NavStack(book_, this);
    outer->addWidget(nav_);
    QPointer<NavStack> nav(nav_);
    nav_->addDestination<BotPageRoute>([this, nav](const BotPageRoute& route) -> QWidget* {
        auto holder = std::make_shared<QPointer<QWidget>>();
        QWidget* page = openRowPage(route.id, route.index, [nav, holder] {
            if (nav && *holder) nav->dismiss(*holder);
        });
        *holder = page;
        return page;
    });

    auto* bookRow = new QHBoxLayout(book_);
    bookRow->setContentsMargins(0, 0, 0, 0);
    bookRow->setSpacing(0);

    // The rows take the keyboard; the pages of the book only scroll. The margins and the width of the
    // left page follow the window (setWide).
    const ScrollColumn left = makeScrollColumn(
        book_, {.spacing = 32, .horizontalBar = Qt::ScrollBarAlwaysOff, .place = ScrollColumnLook::Place::centred});
    leftScroll_ = left.area;
    leftPage_ = left.content;
    leftPage_->setObjectName(QStringLiteral("botpage.left"));
    leftLayout_ = left.column;
    bookRow->addWidget(leftScroll_, 1);

    divider_ = new ColumnDivider(book_);
    bookRow->addWidget(divider_);

    rightColumn_ = new QWidget(book_);
    rightColumn_->setObjectName(QStringLiteral("botpage.rightColumn"));
    rightColumn_->setFixedWidth(rightWidth);
    auto* right = column(rightColumn_, 0);
    howScroll_ = scroller(rightColumn_);
    howScroll_->setObjectName(QStringLiteral("botpage.howScroll"));
    right->addWidget(howScroll_);
    rightHolder_ = new QWidget(rightColumn_);
    rightHolder_->setObjectName(QStringLiteral("botpage.rightHolder"));
    auto* holder = column(rightHolder_, 0);
    // Back to How I work: a text button with the chevron before its words.
    auto* back = new QLTextButton(QStringLiteral("How I work"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)},
                                  rightHolder_);
    back->setSymbol(SymbolName("chevron.left"));
    back->setObjectName(QStringLiteral("botpage.right.back"));
    back->setAccessibleName(QStringLiteral("How I work"));
    back_ = back;
    connect(back_, &QAbstractButton::clicked, this, &BotPage::closeRightPage);
    backRow_ = new QHBoxLayout;
    backRow_->setContentsMargins(20, 8, 20, 0);
    backRow_->addWidget(back_);
    backRow_->addStretch();
    holder->addLayout(backRow_);
    right->addWidget(rightHolder_);
    rightHolder_->hide();
    bookRow->addWidget(rightColumn_);

    // Escape closes the right page while one is open (before the stack takes it as "back").
    escape_ = new QShortcut(QKeySequence::Cancel, book_);
    escape_->setContext(Qt::WidgetWithChildrenShortcut);
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, &BotPage::closeRightPage);
    auto* talkKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    talkKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(talkKey, &QShortcut::activated, this, &BotPage::talk);
    auto* refreshKey = new QShortcut(QKeySequence::Refresh, this);
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, [this] { reload(); });

    // The header: face, name (with the main-bot badge), what it helps with, its last words, Talk.
    auto* header = new QWidget(leftPage_);
    header->setObjectName(QStringLiteral("botpage.header"));
    auto* headerLayout = column(header, 12);
    headerLayout->setContentsMargins(0, 8, 0, 0);
    BotViewInput face;
    face.size = 88;
    face.animated = true;
    face.tappable = true;
    face.key = agentID_;
    face.look = account_.model().mainBotLook();
    face_ = new BotView(kit_, face, header);
    headerLayout->addWidget(face_, 0, Qt::AlignHCenter);
    auto* nameLine = new QWidget(header);
    nameLine->setObjectName(QStringLiteral("botpage.name.header"));
    auto* nameRow = new QHBoxLayout(nameLine);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(6);
    nameRow->addStretch();
    nameText_ = new QLText(QString(), QLFont::largeTitle(QFont::Bold), QLText::Tone::primary, 2, nameLine);
    nameText_->setAlignment(Qt::AlignHCenter);
    nameRow->addWidget(nameText_);
    badge_ = new MainBotBadge(17, false, nameLine);
    nameRow->addWidget(badge_);
    nameRow->addStretch();
    headerLayout->addWidget(nameLine);
    purposeText_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 3, header);
    purposeText_->setObjectName(QStringLiteral("botpage.purpose"));
    purposeText_->setAlignment(Qt::AlignHCenter);
    headerLayout->addWidget(purposeText_);
    purposePlaceholder_ = new BotPlaceholderText(QStringLiteral("I learn as we work."), QLFont::body(), header);
    headerLayout->addWidget(purposePlaceholder_, 0, Qt::AlignHCenter);
    saidText_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, header);
    saidText_->setObjectName(QStringLiteral("botpage.said"));
    saidText_->setAlignment(Qt::AlignHCenter);
    saidText_->hide();
    headerLayout->addWidget(saidText_);
    auto* talkButton = new QLButton(QStringLiteral("Talk"), QLButtonStyle{QLButtonKind::primary, QLButtonSize::regular, true},
                                    header);
    talkButton->setObjectName(QStringLiteral("botpage.talk"));
    connect(talkButton, &QAbstractButton::clicked, this, &BotPage::talk);
    headerLayout->addWidget(talkButton);
    leftLayout_->addWidget(header);

    // The failure block of a first load that failed.
    failure_ = new QWidget(leftPage_);
    failure_->setObjectName(QStringLiteral("botpage.failure"));
    auto* failure = column(failure_, 6);
    failure->addWidget(new QLText(QStringLiteral("I could not load the rest."), QLFont::subheadline(), QLText::Tone::secondary, 0,
                                  failure_));
    auto* retry = new QLTextButton(QStringLiteral("Try again"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)},
                                   failure_);
    retry->setObjectName(QStringLiteral("botpage.retry"));
    connect(retry, &QAbstractButton::clicked, this, [this] { reload(); });
    failure->addWidget(retry, 0, Qt::AlignLeft);
    leftLayout_->addWidget(failure_);
    leftLayout_->addStretch();
    makeSections();
    makeHowIWork();
    setWide(false);
}

void BotPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= wideWidth;
    if (wide != wide_) endRightFade();
    setWide(wide);
}

void BotPage::usePaper() {
    // The page stands on the appearance's paper (white, or black in the dark), and so does every page
    // opened inside it; only the window colour is the page's own, the rest follows the application.
    // Set only when it differs: setting it sends another palette change.
    if (palette().color(QPalette::Window) == Color::paper()) return;
    QPalette paper = palette();
    paper.setColor(QPalette::Window, Color::paper());
    setPalette(paper);
}

void BotPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) usePaper();
    // The rows' symbols are pictures in the appearance's colours: a new appearance draws them again.
    if (event->type() == QEvent::PaletteChange && !paletteRefreshQueued_) {
        paletteRefreshQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            paletteRefreshQueued_ = false;
            BotPageRows::redrawSymbols(this);
            refresh();
        });
    }
}

bool BotPage::eventFilter(QObject* watched, QEvent* event) {
    // Each time the book comes on screen (the page shown, or a page pushed over it gone again) the
    // bot is read afresh and checked against the graph. A window brought back from the dock is not a
    // return to the page.
    if (watched == book_ && event->type() == QEvent::Show && !event->spontaneous()) {
        reload();
        checkOrbit(this, &account_.graph(), agentID_);
    }
    return QWidget::eventFilter(watched, event);
}

bool BotPage::graphHolds(const OrbitGraph& graph, const QString& agentID) {
    const QString slug = QStringLiteral("bot:") + agentID;
    for (const OrbitGraph::Node& node : graph.nodes) {
        if (node.mark() != OrbitGraph::Mark::bot) continue;
        if ((node.ref && node.ref->id == agentID) || node.slug == slug) return true;
    }
    return false;
}

QCoro::Task<> BotPage::checkOrbit(QPointer<BotPage> page, QPointer<GraphCache> graph, QString agentID) {
    if (!graph) co_return;
    std::optional<OrbitGraph> held;
    try {
        held = co_await graph->load();
    } catch (...) {
        co_return;  // no graph: the row keeps its state
    }
    if (!page || !held) co_return;
    const bool in = graphHolds(*held, agentID);
    if (in == page->inOrbit_) co_return;
    page->inOrbit_ = in;
    page->refresh();
}

void BotPage::showInOrbit() {
    account_.mindFocus().setSlug(agentID_);
    if (router_.tab() != Router::TabID::mind) router_.setTab(Router::TabID::mind);
}

QCoro::Task<> BotPage::reload() {
    // The store outlives the page and drops its own stale answers; nothing here is touched after the await.
    return store_.load();
}

void BotPage::setWide(bool wide) {
    const bool changed = wide != wide_;
    wide_ = wide;
    divider_->setVisible(wide_);
    rightColumn_->setVisible(wide_);
    // The margins of the left page: 32 at the sides in the book, 20 in one column; 40 at the bottom.
    leftLayout_->setContentsMargins(wide_ ? 32 : 20, 0, wide_ ? 32 : 20, 40);
    // At most 520 of text in the book (plus its margins), 680 with margins in one column; centred.
    leftPage_->setMaximumWidth(wide_ ? 520 + 64 : 680);
    // How I work moves between the two layouts (it has no place yet when the page is made).
    if (changed || !howIWork_->parent()) placeHowIWork();
}

std::optional<Agent> BotPage::agent() const { return account_.model().agent(agentID_); }

QString BotPage::name() const {
    const auto& page = store_.page();
    if (page && page->name && !page->name->isEmpty()) return *page->name;
    return account_.model().botName(agentID_);
}

std::optional<QString> BotPage::rightPageID() const {
    if (!rightPage_) return std::nullopt;
    return rightPageID_;
}

void BotPage::refresh() {
    // A new look the service sent becomes the bot's look everywhere.
    if (store_.page()) {
        const auto look = store_.page()->look;
        if (look != lastLook_ && look)
            account_.model().applyIdentityOverride(AppModel::PageLook{look->shape, look->color, look->head}, agentID_);
        lastLook_ = look;
    }
    refreshHeader();
    refreshSections();
    refreshHowIWork();
    placeHowIWork();
}

void BotPage::refreshHeader() {
    AppModel& model = account_.model();
    BotViewInput input = face_->input();
    if (const auto bot = agent()) {
        input.key = bot->roleKey();
        input.look = model.lookForKey(bot->roleKey(), bot->id);
    } else {
        input.key = agentID_;
        input.look = model.mainBotLook();
    }
    face_->setInput(input);
    nameText_->setText(name());
    setWindowTitle(name());
    badge_->setVisible(model.mainBotID() == agentID_);

    const auto& page = store_.page();
    const bool loading = !page && !store_.problem();
    QString purpose = QStringLiteral("I learn as we work.");
    bool plain = false;
    if (page && page->purpose) {
        purpose = *page->purpose;
        plain = true;
    } else if (page && page->words && page->words->purposeEmpty) {
        purpose = *page->words->purposeEmpty;
    }
    purposeText_->setText(purpose);
    purposeText_->setTone(plain ? QLText::Tone::primary : QLText::Tone::secondary);
    // While loading the line stands as a placeholder bar of its own length.
    purposeText_->setVisible(!loading);
    purposePlaceholder_->setVisible(loading);
    showSaid(store_.said());
    failure_->setVisible(!page && store_.problem());
    logHeader();
}

QLMotion::Animation BotPage::pageAnimation() { return QLMotion::spring(0.24, 0.82); }

void BotPage::showSaid(const std::optional<QString>& said) {
    if (said) saidText_->setText(*said);
    const bool show = said.has_value();
    if (show == saidShown_) return;
    saidShown_ = show;
    // The line fades in and out with the page animation; a fade under way is cut short by the next.
    delete saidMotion_;
    auto* fade = new QGraphicsOpacityEffect(saidText_);
    fade->setOpacity(show ? 0.0 : 1.0);
    saidText_->setGraphicsEffect(fade);
    saidText_->show();
    QPointer<QLText> text(saidText_);
    auto settle = [text, show] {
        if (!text) return;
        text->setGraphicsEffect(nullptr);
        text->setVisible(show);
    };
    saidMotion_ = QLMotion::run(saidText_, 0.0, 1.0, pageAnimation(), [fade, show](const QVariant& value) {
        const double shown = std::clamp(value.toDouble(), 0.0, 1.0);
        fade->setOpacity(show ? shown : 1.0 - shown);
    });
    if (saidMotion_) connect(saidMotion_, &QVariantAnimation::finished, saidText_, settle);
    else settle();
}

void BotPage::logHeader() {
    // What the header says, for the end-to-end scenarios: they check a saved change by its words.
    if (!lcBots().isDebugEnabled()) return;
    const QString line = QStringLiteral("purpose \"%1\", said \"%2\"").arg(purposeText_->text(), store_.said().value_or(QString()));
    if (line == loggedHeader_) return;
    loggedHeader_ = line;
    qCDebug(lcBots).noquote() << QStringLiteral("bot page header in %1: %2").arg(agentID_, line);
}

bool BotPage::deletable() const {
    const auto bot = agent();
    return bot && (bot->kind == QStringLiteral("user") || bot->id.startsWith(QStringLiteral("hire-")));
}

void BotPage::openRow(const QString& id) {
    if (wide_) openRightPage(id);
    else nav_->push(BotPageRoute{id});
}

void BotPage::openRightPage(const QString& id) {
    swapRightColumn([this, id] {
        if (rightPage_) {
            rightPage_->hide();
            rightPage_->deleteLater();
        }
        rightPageID_ = id;
        QPointer<BotPage> self(this);
        rightPage_ = openRowPage(id, -1, [self] {
            if (self) self->closeRightPage();
        });
        if (!rightPage_) {
            rightPageID_.clear();
            placeHowIWork();
            return;
        }
        rightPage_->setObjectName(QStringLiteral("botpage.right.") + id);
        static_cast<QVBoxLayout*>(rightHolder_->layout())->addWidget(rightPage_, 1);
        // The page's toolbar item (a Save) stands at the trailing end of the back row and goes with it.
        if (QWidget* item = NavStack::toolbarItem(rightPage_)) {
            backRow_->addWidget(item, 0, Qt::AlignVCenter);
            connect(rightPage_, &QObject::destroyed, item, &QObject::deleteLater);
        }
        placeHowIWork();
    });
}

void BotPage::closeRightPage() {
    if (!rightPage_) return;
    swapRightColumn([this] {
        // Deleted later: the page may be closing itself from inside one of its own handlers.
        rightPage_->hide();
        rightPage_->deleteLater();
        rightPage_ = nullptr;
        rightPageID_.clear();
        placeHowIWork();
    });
}

void BotPage::swapRightColumn(const std::function<void()>& change) {
    endRightFade();
    // Only a column on screen is faded; the one-column layout keeps the right page hidden anyway.
    const bool animate = wide_ && rightColumn_->isVisible() && rightColumn_->width() > 0;
    QPixmap before;
    if (animate) before = rightColumn_->grab();
    change();
    if (before.isNull()) return;
    // What stood there before, as a picture over the new content, fading out: a cross-fade that
    // never keeps the old page alive (it may already be on its way out).
    auto* picture = new QLabel(rightColumn_);
    picture->setObjectName(QStringLiteral("botpage.rightFade"));
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setPixmap(before);
    picture->setGeometry(rightColumn_->rect());
    auto* fade = new QGraphicsOpacityEffect(picture);
    picture->setGraphicsEffect(fade);
    picture->show();
    picture->raise();
    rightBefore_ = picture;
    rightMotion_ = QLMotion::run(picture, 0.0, 1.0, pageAnimation(), [fade](const QVariant& value) {
        fade->setOpacity(1.0 - std::clamp(value.toDouble(), 0.0, 1.0));
    });
    if (!rightMotion_) {
        endRightFade();
        return;
    }
    QPointer<QLabel> done(picture);
    connect(rightMotion_, &QVariantAnimation::finished, this, [done] {
        // Inside the animation's own signal: the picture (its owner) goes after it returns.
        if (done) done->deleteLater();
    });
}

void BotPage::endRightFade() {
    delete rightBefore_;  // takes its animation with it
}

QWidget* BotPage::openRowPage(const QString& kind, int index, std::function<void()> close) {
    if (kind == QStringLiteral("botpage.name"))
        return new BotRenamePage(account_.api(), account_.model(), agentID_, std::move(close));
    if (kind == QStringLiteral("botpage.runsOn")) {
        if (!catalogPage_) return nullptr;
        // The store outlives the page: the reload after a pick lands even when the catalog has gone.
        return catalogPage_(ModelScope::bot(agentID_, name()), [store = &store_] { store->load(); }, std::move(close));
    }
    static const QHash<QString, BotRowPages::Kind> kinds{
        {QStringLiteral("botpage.purposeRow"), BotRowPages::Kind::purpose},
        {QStringLiteral("learned"), BotRowPages::Kind::learned},
        {QStringLiteral("work"), BotRowPages::Kind::work},
        {QStringLiteral("botpage.history"), BotRowPages::Kind::history},
        {QStringLiteral("botpage.schedules"), BotRowPages::Kind::schedules},
        {QStringLiteral("botpage.tools"), BotRowPages::Kind::tools},
        {QStringLiteral("botpage.ask"), BotRowPages::Kind::askLevel},
        {QStringLiteral("botpage.limit"), BotRowPages::Kind::dailyLimit},
        {QStringLiteral("botpage.computer"), BotRowPages::Kind::computer},
        {QStringLiteral("botpage.voice"), BotRowPages::Kind::voice},
    };
    QString workId;
    if (kind == QStringLiteral("work") && store_.page() && index >= 0 && index < store_.page()->recentWork.size())
        workId = store_.page()->recentWork.at(index).id;
    if (kinds.contains(kind)) {
        BotRowPageNeeds needs{account_, kit_, agentID_, close, name(), workId};
        needs.router = &router_;
        QPointer<BotPage> self(this);
        needs.openNote = [self](const std::optional<QString>& noteId) {
            if (self) self->openNote(noteId);
        };
        needs.openToolBelt = toolBeltOpener_;
        if (QWidget* page = BotRowPages::make(kinds.value(kind), std::move(needs), nullptr)) return page;
    }
    // A page this build does not have yet: its name and the way back.
    auto* page = new QWidget;
    auto* layout = column(page, 12);
    layout->setContentsMargins(20, 8, 20, 20);
    layout->addWidget(new QLText(kind, QLFont::headline(), QLText::Tone::primary, 1, page));
    auto* done = new QLTextButton(QStringLiteral("Done"), QLTextButtonStyle{}, page);
    done->setObjectName(QStringLiteral("rowpage.close"));
    connect(done, &QAbstractButton::clicked, page, [close] { if (close) close(); });
    layout->addWidget(done, 0, Qt::AlignLeft);
    layout->addStretch();
    return page;
}

void BotPage::openNote(const std::optional<QString>& noteId) {
    if (!noteId || noteId->isEmpty()) return;
    account_.mindFocus().setSlug(*noteId);
    if (router_.tab() != Router::TabID::mind) router_.setTab(Router::TabID::mind);
}

void BotPage::talk() {
    if (router_.tab() != Router::TabID::ops) router_.setTab(Router::TabID::ops);
    const bool main = account_.model().mainBotID() == agentID_;
    account_.context().notices().post(openBotNotice, main ? QVariant() : QVariant(agentID_));
}

void BotPage::confirmDelete() {
    auto* box = new QLConfirmSheet(QStringLiteral("Delete ") + name() + QStringLiteral("? Its notes stay in Mind."), QString(), this);
    box->setObjectName(QStringLiteral("botpage.deleteConfirm"));
    box->setDefaultButton(box->addButton(QStringLiteral("Keep"), QLConfirmSheet::Role::cancel));
    QLButton* yes = box->addButton(QStringLiteral("Delete"), QLConfirmSheet::Role::destructive);
    yes->setObjectName(QStringLiteral("botpage.deleteConfirm.delete"));
    QPointer<BotPage> self(this);
    connect(yes, &QAbstractButton::clicked, this, [self] {
        if (self) self->deleteBot();
    });
    QLSheetCard::present(*box, this);
}

void BotPage::deleteBot() {
    deletePhase_ = QLButtonPhase::loading();
    refresh();
    runDelete(this, account_.api(), &account_.model(), agentID_, name());
}

QCoro::Task<> BotPage::runDelete(QPointer<BotPage> page, API api, QPointer<AppModel> model, QString agentID, QString name) {
    // Not tied to the page: the removal finishes (main bot cleared, list reloaded) even when it went away.
    std::optional<QString> problem;
    // Removed: the row says so at once, while the bot list reloads.
    const auto removed = [page] {
        if (!page) return;
        page->deletePhase_ = QLButtonPhase::success();
        page->kit_.haptics().impact(Haptics::Impact::Light, 1.0);
        page->refresh();
    };
    try {
        problem = co_await BotIdentityOps::removeBot(api, model, agentID, removed);
    } catch (...) {
        problem = BotIdentityOps::tryAgain;
    }
    if (!page) co_return;
    if (problem) {
        page->deletePhase_ = QLButtonPhase::failure(name + QStringLiteral(" was not deleted. ") + *problem);
        page->refresh();
        co_return;
    }
    if (page->close_) page->close_();
}
