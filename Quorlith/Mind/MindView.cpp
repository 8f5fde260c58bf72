#include "Quorlith/Mind/MindView.h"

#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSearchField.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Mind/BusinessView.h"
#include "Quorlith/Mind/MindBotsView.h"
#include "Quorlith/Mind/MindRoster.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Mind/GraphCache.h"
#include "Quorlith/Stores/Mind/MindFocus.h"
#include "Quorlith/Stores/Mind/NeedsLook.h"
#include "Quorlith/Wire/LocaleText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The pages pushed inside the Mind place: a door's page, and a bot's page from the Bots page.
struct MindDoorRoute {
    QString door;
};
struct MindBotRoute {
    QString agentID;
};

constexpr int columnWidth = 680;
constexpr int columnInset = 20;

// A column at most 680 wide, centred across the page, with 20 inside on both sides.
QWidget* centred(QWidget* inner, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    inner->setMaximumWidth(columnWidth);
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    line->addStretch(1);
    line->addWidget(inner, 100);
    line->addStretch(1);
    return row;
}

QWidget* column(QWidget* parent, QVBoxLayout** layout, int spacing) {
    auto* inner = new QWidget(parent);
    auto* stack = new QVBoxLayout(inner);
    stack->setContentsMargins(columnInset, 0, columnInset, 0);
    stack->setSpacing(spacing);
    *layout = stack;
    return inner;
}

// What stands in for the graph card when the composition gave no maker: a quiet box of the card's size.
class CardStandIn final : public QWidget {
public:
    explicit CardStandIn(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("mind.orbit.standin")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Color::withOpacity(Color::ink(), 0.04));
    }
};

// The graph card as assistive technology sees it: one button, named by the card, that opens the full
// graph; what it holds (the graph, the expand button) is not read out on its own.
class OrbitCardAccessible final : public QAccessibleWidget {
public:
    explicit OrbitCardAccessible(QWidget* card) : QAccessibleWidget(card, QAccessible::Button) {
        addControllingSignal(QStringLiteral("destroyed()"));
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Press opens the graph; taking the keyboard stays the widget's own, as a screen reader asks for it.
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& name) override {
        if (name != pressAction()) return QAccessibleWidget::doAction(name);
        // The card's own key handling opens the graph.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &press);
    }
};

QAccessibleInterface* orbitCardFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType()) return nullptr;
    if (object->objectName() != QLatin1String("mind.orbit")) return nullptr;
    return new OrbitCardAccessible(static_cast<QWidget*>(object));
}

}  // namespace

MindView::MindView(AccountSession& account, UiKit& kit, Navigator& navigator, MindGraphMakers makers, QWidget* parent)
    : QWidget(parent), account_(&account), kit_(kit), navigator_(navigator), makers_(std::move(makers)) {
    setObjectName(QStringLiteral("mind.page"));
    setupContent();
    AppModel& model = account.model();
    connect(&model, &AppModel::changed, this, [this]() {
        rebuildGraph();
        render();
    });
    connect(&account.features(), &ServerFeatures::changed, this, &MindView::render);
    MindFocus& focus = account.mindFocus();
    connect(&focus, &MindFocus::slugChanged, this, &MindView::takeFocus);
    // A screen changed notes: read the summary and the graph again.
    connect(&focus, &MindFocus::revisionChanged, this, &MindView::startReload);
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setObjectName(QStringLiteral("mind.refreshTimer"));
    refreshTimer_->setInterval(refreshMs);
    connect(refreshTimer_, &QTimer::timeout, this, [this]() { refreshGraph(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &MindView::updateRefreshTimer);
    takeFocus();
    render();
}

MindView::~MindView() = default;

void MindView::setupContent() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, Color::paper());
    setPalette(page);

    // The bar: back (on pushed pages), the inline title, and the search field (on the page itself).
    auto* bar = new QWidget(this);
    bar_ = bar;
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(12, 8, 12, 8);
    barLine->setSpacing(8);
    back_ = new QToolButton(bar);
    back_->setObjectName(QStringLiteral("mind.back"));
    back_->setAutoRaise(true);
    back_->setIcon(QIcon(Glyphs::pixmap("chevron.left", 16, Color::ink(), devicePixelRatioF())));
    back_->setAccessibleName(QStringLiteral("Back"));
    back_->setToolTip(QStringLiteral("Back"));
    connect(back_, &QToolButton::clicked, this, &MindView::goBack);
    back_->setVisible(false);
    barLine->addWidget(back_);
    title_ = new QLabel(QStringLiteral("Mind"), bar);
    title_->setObjectName(QStringLiteral("mind.title"));
    title_->setFont(QLFont::headline());
    barLine->addWidget(title_);
    barLine->addStretch(1);
    auto* searchBox = new QLSearchField(QStringLiteral("Search notes"), bar);
    searchBox_ = searchBox;
    searchBox_->setObjectName(QStringLiteral("mind.searchBox"));
    search_ = searchBox->field();
    search_->setObjectName(QStringLiteral("mind.search"));
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The notes list follows the search; it takes the text by name, since it belongs to the notes area.
        if (notesPage_ && notesPage_->metaObject()->indexOfMethod("setMindQuery(QString)") >= 0)
            QMetaObject::invokeMethod(notesPage_, "setMindQuery", Q_ARG(QString, text));
        render();
    });
    barLine->addWidget(searchBox_);
    outer->addWidget(bar);

    // The page only scrolls: Tab goes to the graph card, the doors and the rest, not to the frame.
    const ScrollColumn scrolled = makeScrollColumn(nullptr, {.margins = {0, 8, 0, 40}, .spacing = 32});
    QScrollArea* scroll = scrolled.area;
    scroll->setObjectName(QStringLiteral("mind.scroll"));
    QWidget* content = scrolled.content;
    QVBoxLayout* parts = scrolled.column;

    // The head: the sentence, the status line, "Try again".
    QVBoxLayout* headLayout = nullptr;
    QWidget* head = column(content, &headLayout, 4);
    sentence_ = new QLText(QString(), QLFont::title2(QFont::DemiBold), QLText::Tone::primary, 0, head);
    sentence_->setObjectName(QStringLiteral("mind.sentence"));
    headLayout->addWidget(sentence_);
    status_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, head);
    status_->setObjectName(QStringLiteral("mind.status"));
    headLayout->addWidget(status_);
    retry_ = new QLTextButton(QStringLiteral("Try again"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)}, head);
    retry_->setObjectName(QStringLiteral("mind.retry"));
    connect(retry_, &QLTextButton::clicked, this, &MindView::startReload);
    headLayout->addWidget(retry_, 0, Qt::AlignLeft);
    parts->addWidget(centred(head, content));

    // The search results (while a query is typed).
    results_ = column(content, &resultsLayout_, 0);
    results_->setObjectName(QStringLiteral("mind.results"));
    {
        // The results: "See ... in the orbit" over the matches, each match made once while it matches.
        auto* label = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 1);
        label->setMinimumHeight(52);
        resultsOrbit_ = new QLRowButton(label, results_);
        resultsOrbit_->setObjectName(QStringLiteral("mind.results.orbit"));
        connect(resultsOrbit_, &QLRowButton::clicked, this, [this]() { setFull(true); });
        resultsLayout_->addWidget(resultsOrbit_);
        resultsDivider_ = new QLRowDivider(0, results_);
        resultsLayout_->addWidget(resultsDivider_);
        resultRows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 0}, results_);
        resultsLayout_->addWidget(resultRows_);
        resultsNone_ = new QLText(MindPageText::nothingByThatName, QLFont::footnote(), QLText::Tone::secondary, 0, results_);
        resultsNone_->setObjectName(QStringLiteral("mind.results.none"));
        resultsNone_->setContentsMargins(0, 8, 0, 0);
        resultsLayout_->addWidget(resultsNone_);
    }
    parts->addWidget(centred(results_, content));

    // The graph card, the one part that spans the page's whole width.
    cardHost_ = new QWidget(content);
    // Qt keeps each factory once, however many pages install it.
    QAccessible::installFactory(orbitCardFactory);
    cardHost_->setObjectName(QStringLiteral("mind.orbit"));
    cardHost_->setFixedHeight(cardHeight);
    // One element for keyboard and assistive technology: Return or Space opens the graph.
    cardHost_->setFocusPolicy(Qt::StrongFocus);
    auto* cardLayout = new QVBoxLayout(cardHost_);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    if (makers_.card) card_ = makers_.card(windowCamera_, cardHost_);
    if (!card_.widget) card_.widget = new CardStandIn(cardHost_);
    card_.widget->setParent(cardHost_);
    cardLayout->addWidget(card_.widget);
    // The card only invites the user in: every click reaches the host, which opens the full graph.
    card_.widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    cardHost_->installEventFilter(this);
    // On a circle of the kit's glass, 36 across; the card itself is the element that opens the graph
    // for the keyboard and assistive technology, so the button takes no focus.
    expand_ = new QLIconButton("arrow.up.left.and.arrow.down.right", QString(), QLIconSize::small, true, QLButtonPhase::idle(),
                               std::nullopt, [this] { setFull(true); }, cardHost_);
    expand_->setObjectName(QStringLiteral("mind.orbit.expand"));
    expand_->setFixedSize(36, 36);
    expand_->setFocusPolicy(Qt::NoFocus);
    parts->addWidget(cardHost_);

    // The doors.
    QVBoxLayout* doorsLayout = nullptr;
    QWidget* doors = column(content, &doorsLayout, 0);
    doors->setObjectName(QStringLiteral("mind.doors"));
    doorsLayout->addWidget(makeDoor(QStringLiteral("Notes"), new QLGlyph("note.text", 20, false), QStringLiteral("notes"),
                                    &notesCount_));
    doorsLayout->addWidget(new QLRowDivider(0, doors));
    doorsLayout->addWidget(makeDoor(QStringLiteral("Business and rules"), new QLGlyph("building.2", 20, false),
                                    QStringLiteral("business and rules"), nullptr));
    doorsLayout->addWidget(new QLRowDivider(0, doors));
    doorsLayout->addWidget(makeDoor(QStringLiteral("Bots"), new QLGlyph("ql.bot", 20, false), QStringLiteral("bots"), &botsCount_));
    // The Skills door brings its own divider, so none trails Bots when it is hidden.
    skillsDivider_ = new QLRowDivider(0, doors);
    doorsLayout->addWidget(skillsDivider_);
    skillsDoor_ = makeDoor(QStringLiteral("Skills"), new QLGlyph("graduationcap", 20, false), QStringLiteral("skills"), &skillsCount_);
    doorsLayout->addWidget(skillsDoor_);
    parts->addWidget(centred(doors, content));
    parts->addStretch(1);

    stack_ = new NavStack(scroll, this);
    stack_->setObjectName(QStringLiteral("mind.stack"));
    stack_->setBarShown(false);  // the page draws its own back button and title above the stack
    stack_->addDestination<MindDoorRoute>([this](const MindDoorRoute& route) { return doorPage(route.door); });
    stack_->addDestination<MindBotRoute>([this](const MindBotRoute& route) -> QWidget* {
        return navigator_.page(Route::of(Route::Kind::botPage, route.agentID), stack_);
    });
    connect(stack_, &NavStack::pathChanged, this, &MindView::updateBar);
    outer->addWidget(stack_, 1);

    // The full-screen graph, over the whole page.
    fullHost_ = new QWidget(this);
    fullHost_->setObjectName(QStringLiteral("mind.full"));
    fullHost_->setAutoFillBackground(true);
    auto* fullLayout = new QVBoxLayout(fullHost_);
    fullLayout->setContentsMargins(0, 0, 0, 0);
    fullHost_->hide();

    // F5 reads the page again while the page itself shows; a pushed page (Business and rules, the
    // notes list, a bot's page) has its own, and two live shortcuts on one key would be ambiguous and
    // do nothing.
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, &MindView::startReload);
    connect(stack_, &NavStack::pathChanged, refresh, [this, refresh] { refresh->setEnabled(stack_->depth() == 0); });
}

QWidget* MindView::makeDoor(const QString& title, QWidget* icon, const QString& identifier, QLText** count) {
    // | [icon 20 in a 24 box] 12 [title]  ...  [count] 12 [chevron] |, at least 52 high.
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* iconBox = new QWidget(row);
    iconBox->setFixedWidth(24);
    auto* iconLine = new QHBoxLayout(iconBox);
    iconLine->setContentsMargins(0, 0, 0, 0);
    icon->setParent(iconBox);
    icon->setFixedSize(20, 20);
    iconLine->addWidget(icon, 0, Qt::AlignCenter);
    line->addWidget(iconBox);
    line->addWidget(new QLText(title, QLFont::body(), QLText::Tone::primary, 1, row), 1, Qt::AlignVCenter);
    if (count) {
        *count = new QLText(QString(), QLFont::monospacedDigits(QLFont::body()), QLText::Tone::secondary, 1, row);
        (*count)->setObjectName(QStringLiteral("mind.door.") + identifier + QStringLiteral(".count"));
        line->addWidget(*count, 0, Qt::AlignVCenter);
    }
    auto* chevron = new QLGlyph("chevron.right", 10, false, row);
    chevron->setColor(Color::tertiary());
    line->addWidget(chevron);
    row->setMinimumHeight(52);
    auto* button = new QLRowButton(row);
    button->setObjectName(QStringLiteral("mind.door.") + identifier);
    button->setAccessibleName(title);
    connect(button, &QLRowButton::clicked, this, [this, identifier]() { openDoor(identifier); });
    return button;
}

// --- Reads ---------------------------------------------------------------------------------------

void MindView::startReload() { reloadAll(); }

QCoro::Task<> MindView::reloadAll() {
    QPointer<MindView> self(this);
    // Both start now (tasks run eagerly) and run side by side; then wait for both.
    QCoro::Task<> brain = loadBrain(++brainAsked_);
    QCoro::Task<> graph = loadGraph(++graphAsked_);
    co_await brain;
    co_await graph;
    if (!self) co_return;
    loaded_ = true;
    render();
    Q_EMIT reloaded();
}

QCoro::Task<> MindView::loadBrain(int generation) {
    QPointer<MindView> self(this);
    if (!account_) co_return;
    API api = account_->api();
    std::optional<MindBrain> answer;
    try {
        answer = co_await api.get<MindBrain>(QStringLiteral("/api/world/brain"), 20);
    } catch (...) {
        // Any failure is "no answer": the held summary stays.
    }
    if (!self) co_return;
    if (answer && generation > brainApplied_) {
        brain_ = std::move(answer);
        brainApplied_ = generation;
    }
    failed_ = !brain_;
    render();
}

QCoro::Task<> MindView::loadGraph(int generation) {
    QPointer<MindView> self(this);
    QPointer<AccountSession> account = account_;
    if (!account) co_return;
    if (account->model().agents().isEmpty()) {
        co_await account->model().refresh();
        if (!self || !account) co_return;
    }
    QPointer<GraphCache> cache(&account->graph());
    std::optional<OrbitGraph> fetched = co_await cache->load();
    if (!self || !fetched || generation <= graphApplied_) co_return;
    graphApplied_ = generation;
    applyRawGraph(std::move(fetched), graphMotion());
}

QCoro::Task<> MindView::refreshGraph() {
    QPointer<MindView> self(this);
    QPointer<AccountSession> account = account_;
    if (!account) co_return;
    const int generation = ++graphAsked_;
    QPointer<GraphCache> cache(&account->graph());
    std::optional<OrbitGraph> fetched = co_await cache->load();
    if (!self) co_return;
    if (fetched && generation > graphApplied_ && !(rawGraph_ && *rawGraph_ == *fetched)) {
        graphApplied_ = generation;
        const QStringList changed = fetched->changedSlugs(rawGraph_ ? &*rawGraph_ : nullptr);
        QHash<QString, double> pulses = pulsesFor(changed, referenceSeconds());
        applyRawGraph(std::move(fetched), graphMotion());
        pulses_ = std::move(pulses);
        if (full_) renderFull();
    }
    Q_EMIT graphRefreshed();
}

double MindView::referenceSeconds(const QDateTime& moment) {
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return double(moment.toMSecsSinceEpoch() - reference) / 1000.0;
}

QHash<QString, double> MindView::pulsesFor(const QStringList& slugs, double now) {
    QHash<QString, double> pulses;
    for (qsizetype i = 0; i < slugs.size(); ++i) pulses.insert(slugs.at(i), now + pulseStagger * double(i));
    return pulses;
}

void MindView::applyRawGraph(std::optional<OrbitGraph> graph, std::optional<QLMotion::Animation> motion) {
    // The same graph again (a new revision, a refresh): nothing on the page changes.
    if (graph && rawGraph_ && *graph == *rawGraph_) return;
    const bool hadGraph = graph_.has_value();
    rawGraph_ = std::move(graph);
    if (motion && isVisible()) {
        graphChange_ = motion;
        QLTransition::swap(
            status_,
            [this] {
                rebuildGraph();
                render();
            },
            *motion, &kit_.lowPower());
        graphChange_.reset();
    } else {
        rebuildGraph();
        render();
    }
    if (full_) renderFull();
    // A node asked for while no graph was held opens now.
    if (!hadGraph && graph_ && (focusPending_ || (account_ && account_->mindFocus().slug()))) {
        if (account_ && account_->mindFocus().slug()) focusSlug_ = account_->mindFocus().take();
        focusPending_ = false;
        setFull(true);
    }
}

void MindView::rebuildGraph() {
    std::optional<OrbitGraph> next;
    if (rawGraph_ && account_) next = MindRoster::of(account_->model()).graph(*rawGraph_);
    // An app model change that left the roster graph as it was changes nothing the views show.
    if (next == graph_) return;
    graph_ = std::move(next);
    if (!graph_) {
        needsLook_.reset();
        return;
    }
    needsLook_ = NeedsLook::items(*graph_).size();
    if (card_.setGraph) card_.setGraph(*graph_);
    cardHost_->setAccessibleName(MindPageText::orbitLabel(*graph_));
    // An open full-screen graph takes the new graph and keeps its selection, search and open note.
    if (fullView_ && fullGraph_.setGraph) fullGraph_.setGraph(*graph_);
}

// --- Focus and full screen ---------------------------------------------------------------------------

void MindView::takeFocus() {
    if (!account_ || !account_->mindFocus().slug()) return;
    focusSlug_ = account_->mindFocus().take();
    focusPending_ = !graph_;
    setFull(graph_.has_value());
}

void MindView::openFull(std::optional<QString> slug) {
    focusSlug_ = std::move(slug);
    focusPending_ = !graph_;
    setFull(graph_.has_value());
}

void MindView::setFull(bool full) {
    if (full == full_) {
        // Open already: a new node was asked for, which a new view flies to.
        if (full) renderFull(true);
        return;
    }
    // The full-screen graph comes over the page, and goes, with a fade: the look it leaves fades out
    // over the one it gives way to.
    // Under low power nothing moves, so no picture is taken for it.
    const bool fades = isVisible() && graph_.has_value() && !kit_.lowPower().enabled();
    const QPixmap before = !fades ? QPixmap() : full ? grab() : fullHost_->grab();
    full_ = full;
    // Each opening and closing of the full-screen graph is felt, lightly.
    kit_.haptics().impact(Haptics::Impact::Light, 1.0);
    // Closing forgets the focus: the next opening from the card shows the graph without one.
    if (!full_) {
        focusSlug_.reset();
        focusPending_ = false;
    }
    if (card_.setActive) card_.setActive(!full_);
    const QRect place = fullHost_->geometry();
    renderFull();
    if (fades) fadeOut(full_ ? fullHost_ : this, full_ ? fullHost_->rect() : place, before);
    Q_EMIT fullChanged(full_);
}

void MindView::fadeOut(QWidget* parent, const QRect& geometry, const QPixmap& picture, std::optional<QLMotion::Animation> motion) {
    auto* veil = new QLabel(parent);
    veil->setObjectName(QStringLiteral("mind.fade"));
    veil->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (picture.isNull()) veil->setAutoFillBackground(true);
    else veil->setPixmap(picture);
    veil->setGeometry(geometry);
    veil->show();
    veil->raise();
    const QPointer<QLabel> alive(veil);
    QLTransition::leave(veil, {}, motion.value_or(QLMotion::easeOut(0.2)), &kit_.lowPower(), [alive] {
        if (alive) alive->deleteLater();
    });
}

void MindView::renderFull(bool fresh) {
    if (fullView_ && full_ && graph_ && !fresh) {
        // The view on screen lives on: it has the graph (rebuildGraph hands it every new one) and
        // takes the pulses.
        if (fullGraph_.setPulses) fullGraph_.setPulses(pulses_);
        return;
    }
    if (fullView_) fullView_->deleteLater();
    fullView_ = nullptr;
    fullGraph_ = {};
    if (!full_ || !graph_) {
        fullHost_->hide();
        return;
    }
    QPointer<MindView> self(this);
    std::function<void()> close = [self]() {
        if (self) self->setFull(false);
    };
    if (makers_.full) fullGraph_ = makers_.full(*graph_, camera_, focusSlug_, pulses_, close, fullHost_);
    QWidget* view = fullGraph_.widget;
    if (!view) {
        // No graph view was given: an empty overlay that can still be closed.
        view = new QWidget(fullHost_);
        auto* line = new QHBoxLayout(view);
        auto* closeButton = new QLButton(QStringLiteral("Close"), QLButtonStyle{QLButtonKind::secondary, QLButtonSize::compact, false}, view);
        closeButton->setObjectName(QStringLiteral("mind.full.close"));
        connect(closeButton, &QAbstractButton::clicked, this, close);
        line->addWidget(closeButton, 0, Qt::AlignTop | Qt::AlignRight);
    }
    fullView_ = view;
    fullHost_->layout()->addWidget(view);
    fullHost_->setGeometry(rect());
    fullHost_->show();
    fullHost_->raise();
}

// --- Showing -----------------------------------------------------------------------------------------

MindPageText::State MindView::textState() const { return MindPageText::State{brain_, loaded_, failed_, needsLook_}; }

QString MindView::sentence() const { return MindPageText::sentence(textState()); }

std::optional<QString> MindView::statusLine() const { return MindPageText::statusLine(textState()); }

QString MindView::query() const { return search_->text(); }

namespace {

bool hasDigit(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

// A count changes by rolling its figures (the spring of the page's loads, the 0.18 s curve under
// reduced motion); a line whose words change otherwise, or the first words, are set at once.
void rollCount(QLText* text, const QString& shown, const LowPower* power) {
    if (text->text() == shown) return;
    if (hasDigit(text->text()) && hasDigit(shown)) return QLTransition::rollTo(text, shown, QLMotion::spring(0.5, 1.0), power);
    text->setText(shown);
}

}

void MindView::render() {
    const LowPower* power = &kit_.lowPower();
    rollCount(sentence_, sentence(), power);
    const std::optional<QString> status = statusLine();
    status_->setText(status.value_or(QString()));
    status_->setVisible(status.has_value());
    retry_->setVisible(failed_);

    const bool searching = !query().isEmpty();
    results_->parentWidget()->setVisible(searching);
    if (searching) renderResults();
    const bool showCard = graph_ && !searching;
    if (showCard != cardHost_->isVisibleTo(this) && isVisible() && !kit_.lowPower().enabled()) {
        // The card comes and goes with a fade: it comes out of the page's background, and a picture of
        // it fades where it stood as it goes.
        const QPixmap card = showCard ? QPixmap() : cardHost_->grab();
        const QRect place = cardHost_->geometry();
        cardHost_->setVisible(showCard);
        if (showCard) fadeOut(cardHost_, cardHost_->rect(), card, graphChange_);
        else fadeOut(cardHost_->parentWidget(), place, card, graphChange_);
    } else {
        cardHost_->setVisible(showCard);
    }
    expand_->move(cardHost_->width() - 20 - expand_->width(), cardHeight - 8 - expand_->height());
    expand_->raise();

    const std::optional<qint64> facts = brain_ ? brain_->factCount : std::nullopt;
    rollCount(notesCount_, facts ? LocaleText::grouped(*facts) : QString(), power);
    notesCount_->setVisible(facts.has_value());
    if (account_) {
        rollCount(botsCount_, LocaleText::grouped(MindRoster::of(account_->model()).count()), power);
        // Skills are a door once the service is recorded as offering the bots' tools (any read of the
        // tool belt, from the bot page, the Computer screen or the settings, records it).
        const bool skills = account_->features().isOffered(ServerFeatures::Feature::tools);
        skillsDoor_->setVisible(skills);
        skillsDivider_->setVisible(skills);
    }
    const std::optional<qint64> skillCount = brain_ ? brain_->skillCount : std::nullopt;
    rollCount(skillsCount_, skillCount ? LocaleText::grouped(*skillCount) : QString(), power);
    skillsCount_->setVisible(skillCount.has_value());
}

void MindView::renderResults() {
    const QString text = query();
    resultsOrbit_->setVisible(graph_.has_value());
    static_cast<QLText*>(resultsOrbit_->content())->setText(MindPageText::seeInOrbit(text));
    resultsOrbit_->setAccessibleName(MindPageText::seeInOrbit(text));
    const QList<int> matches = MindPageText::search(graph_ ? &*graph_ : nullptr, text);
    QList<OrbitGraph::Node> nodes;
    nodes.reserve(matches.size());
    for (int index : matches) nodes.append(graph_->nodes.at(index));
    resultsDivider_->setVisible(!nodes.isEmpty());
    resultRows_->setItems<QLText>(
        nodes, [](const OrbitGraph::Node& node) -> QString { return node.slug.isEmpty() ? node.name : node.slug; },
        [](const OrbitGraph::Node& node) {
            auto* row = new QLText(node.name, QLFont::body(), QLText::Tone::primary, 0);
            row->setObjectName(QStringLiteral("mind.result"));
            row->setMinimumHeight(52);
            return row;
        },
        [](QLText* row, const OrbitGraph::Node& node) { row->setText(node.name); });
    resultsNone_->setVisible(nodes.isEmpty());
}

void MindView::updateRefreshTimer() {
    // The graph is read again every 60 s while the window is active and the page shown; the first read
    // comes 60 s after that began.
    const bool active = isVisible() && QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (!active) refreshTimer_->stop();
    else if (!refreshTimer_->isActive()) refreshTimer_->start();
}

void MindView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateRefreshTimer();
    startReload();
}

void MindView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateRefreshTimer();
}

void MindView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (fullHost_->isVisible()) fullHost_->setGeometry(rect());
}

bool MindView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cardHost_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            setFull(true);
            return true;
        }
    }
    if (watched == cardHost_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            setFull(true);
            return true;
        }
    }
    if (watched == watchedTop_ && event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == NavStack::ownBarProperty)
        updateBar();
    if (watched == cardHost_ && event->type() == QEvent::Resize)
        expand_->move(cardHost_->width() - 20 - expand_->width(), cardHeight - 8 - expand_->height());
    return QWidget::eventFilter(watched, event);
}

// --- Doors ---------------------------------------------------------------------------------------------

void MindView::openDoor(const QString& door) { stack_->push(MindDoorRoute{door}); }

QWidget* MindView::doorPage(const QString& door) {
    if (!account_) return nullptr;
    AccountSession& account = *account_;
    if (door == QLatin1String("notes")) {
        // The notes list opens on the page's search; the summary gives it its count and freshness.
        Route notes = Route::of(Route::Kind::notes, query());
        if (brain_) notes.record = QVariant::fromValue(*brain_);
        QWidget* page = navigator_.page(notes, stack_);
        if (page->windowTitle().isEmpty()) page->setWindowTitle(QStringLiteral("Notes"));
        notesPage_ = page;
        return page;
    }
    if (door == QLatin1String("business and rules"))
        return new BusinessView(account.api(), kit_, account.model(), stack_);
    if (door == QLatin1String("bots")) {
        QPointer<NavStack> stack(stack_);
        auto open = [stack](const QString& agentID) {
            if (stack) stack->push(MindBotRoute{agentID});
        };
        return new MindBotsView(account.model(), kit_, open, stack_);
    }
    if (door == QLatin1String("skills")) return navigator_.page(Route::of(Route::Kind::toolBelt), stack_);
    return nullptr;
}

void MindView::updateBar() {
    const bool root = stack_->depth() == 0;
    back_->setVisible(!root);
    searchBox_->setVisible(root);
    title_->setText(root ? QStringLiteral("Mind") : stack_->top()->windowTitle());
    // A pushed page that draws its own bar for now (the notes list showing a note) has the only one.
    QWidget* top = stack_->top();
    if (top != watchedTop_) {
        if (watchedTop_) watchedTop_->removeEventFilter(this);
        watchedTop_ = root ? nullptr : top;
        if (watchedTop_) watchedTop_->installEventFilter(this);
    }
    bar_->setVisible(root || !top->property(NavStack::ownBarProperty).toBool());
}

int MindView::depth() const { return int(stack_->depth()); }

bool MindView::goBack() { return stack_->pop(); }

#include "moc_MindView.cpp"
