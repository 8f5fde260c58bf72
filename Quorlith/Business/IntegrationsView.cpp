/*
 * Builds the connectors page and keeps it in step with its store, the search text, the chosen chip
 * and the "See all" choice. Data takes one path: the store, query_ and category_ feed recompute,
 * which rebuilds lists_, and render draws every part from lists_. What depends on seeAll_ or the
 * server's features goes straight to render, as neither is an input of the lists. Tiles, chips and
 * sections are matched by key, so a redraw updates the ones that stay. A pressed tile opens a
 * detail sheet, which can lead on to the key sheet or to a draft for the bot, and the page
 * remembers the sheet it opened last.
 */
#include "Quorlith/Business/IntegrationsView.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Views/MainBotLoading.h"
#include "Quorlith/Views/QLTip.h"

#include "Quorlith/Business/ConnectorChip.h"
#include "Quorlith/Business/ConnectorDetailSheet.h"
#include "Quorlith/Business/ConnectorKeySheet.h"
#include "Quorlith/Business/ConnectorTile.h"
#include "Quorlith/Business/SharingView.h"
#include "Quorlith/Business/TileFlowLayout.h"
#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/WebAuthSession.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Business/ConnectorsStore.h"
#include "Quorlith/Wire/ServerText.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int connectorsColumnWidth = 1040;

// Handed to ConnectorCatalog::lists as its test for a logo, so the catalogue code needs no
// knowledge of the logo assets.
bool catalogHasLogo(const QString& id) { return logoAssetName(id).has_value(); }

// One group chip: its title and count, and whether it is the chosen group.
struct Chip {
    // Identity of the chip between redraws: "all" for the first one, otherwise the group's key.
    QString key;
    QString title;
    QString symbol;
    // For "All" the number of visible connectors, for a group its entry in lists_.counts, or 0
    // where it has none.
    int count = 0;
    bool selected = false;
    std::optional<QString> value;  // the category it chooses; none for "All"
};

// Used both for a new chip and for one that is kept, so the two cannot come to look different.
void dressChip(ConnectorChip* button, const Chip& chip) { button->show(chip.title, SymbolName::find(chip.symbol), chip.count, chip.selected); }

// The one curve of the screen's changes: the chips, "See all" and the flat grid (the 0.18 s
// ease-in-out under reduced motion).
QLMotion::Animation screenMotion() { return QLMotion::spring(0.24, 0.82); }
}  // namespace

// Builds every widget first and fills them last: the closing recompute reaches render, which
// touches the tiles, chips, texts and loading picture without checking that they exist. A widget
// that render uses must therefore be made above that call. No load starts here; showEvent does
// that.
IntegrationsView::IntegrationsView(ConnectorsNeeds needs, QWidget* parent)
    : QWidget(parent), needs_(std::move(needs)), store_(std::make_unique<ConnectorsStore>(needs_.api)) {
    setObjectName(QStringLiteral("connectors.page"));
    setWindowTitle(QStringLiteral("Connectors"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* root = new QWidget;
    root->setWindowTitle(QStringLiteral("Connectors"));
    // root is the bottom page of the stack. The sharing page is pushed over it, while the loading
    // picture belongs to the whole view.
    stack_ = new NavStack(root, this);
    outer->addWidget(stack_);
    stack_->addDestination<SharingPage>([this](const SharingPage&) { return new SharingView(needs_.api, needs_.present); });

    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 12, 0, 0);
    rootLayout->setSpacing(8);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 0, 16, 0);
    auto* heading = new QLText(QStringLiteral("Connectors"), QLFont::headline(), QLText::Tone::primary, 1, root);
    heading->setProperty(NavStack::pageHeadingProperty, true);
    bar->addWidget(heading);
    bar->addStretch(1);
    search_ = new QLineEdit(root);
    search_->setObjectName(QStringLiteral("connectors.search"));
    search_->setPlaceholderText(QStringLiteral("Search tools"));
    search_->setAccessibleName(QStringLiteral("Search tools"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumWidth(220);
    connect(search_, &QLineEdit::textChanged, this, &IntegrationsView::setQuery);
    bar->addWidget(search_);
    auto* refreshButton = new QToolButton(root);
    refreshButton->setObjectName(QStringLiteral("connectors.refresh"));
    refreshButton->setToolTip(QStringLiteral("Refresh (F5)"));
    refreshButton->setAccessibleName(QStringLiteral("Refresh"));
    refreshButton->setAutoRaise(true);
    refreshButton->setIcon(QIcon(Glyphs::pixmap("arrow.clockwise", 16, Color::ink(), devicePixelRatioF())));
    refreshButton_ = refreshButton;
    connect(refreshButton, &QToolButton::clicked, this, &IntegrationsView::refresh);
    bar->addWidget(refreshButton);
    rootLayout->addLayout(bar);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), root);
    // The shortcut answers only while the keyboard focus is in root or one of its children, so it
    // stays quiet on a page pushed over it. The find shortcut below is bound in the same way.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &IntegrationsView::refresh);
    auto* find = new QShortcut(QKeySequence::Find, root);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, search_, [this] { search_->setFocus(Qt::ShortcutFocusReason); });

    const ScrollColumn scrolled = makeScrollColumn(root, {.margins = {16, 0, 16, 96 + 24},
                                                          .spacing = 16,
                                                          .takesFocus = true,
                                                          .horizontalBar = Qt::ScrollBarAlwaysOff,
                                                          .maximumWidth = connectorsColumnWidth,
                                                          .place = ScrollColumnLook::Place::centredInRow,
                                                          .sideStretch = 1,
                                                          .clearViewport = true});
    QScrollArea* scroll = scrolled.area;
    scroll->setObjectName(QStringLiteral("connectors.scroll"));
    scroll->setAccessibleName(QStringLiteral("Connectors"));
    rootLayout->addWidget(scroll, 1);
    QWidget* holder = scrolled.content;
    QVBoxLayout* column = scrolled.column;
    // The tip leads the scrolled column (an empty slot takes no spacing).
    tipSlot_ = new QVBoxLayout;
    // Holds nothing until showTip adds the tip row, so without margins it takes no room at the
    // top.
    tipSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(tipSlot_);

    // Stands outside main_, so the cross-fades between picks, groups and list leave it in place.
    // render hides it when lists_.catchAll is empty.
    catchAll_ = new QWidget(holder);
    catchAll_->setObjectName(QStringLiteral("connectors.catchall"));
    auto* catchAllLayout = new QVBoxLayout(catchAll_);
    catchAllLayout->setContentsMargins(0, 0, 0, 0);
    catchAllTiles_ = makeGrid(QStringLiteral("connectors.catchall.grid"), catchAll_);
    catchAllLayout->addWidget(catchAllTiles_);
    column->addWidget(catchAll_);

    auto* chipsScroll = new QScrollArea(holder);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setWidgetResizable(true);
    // No scroll indicators: the wheel (either direction) moves the row, and the keyboard brings a
    // chip into view as it reaches it.
    chipsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The 4 extra pixels are the 2 above and 2 below that chipsLine keeps as margins. Change one
    // and the other must follow, or the chips are cut off, as there is no vertical bar.
    chipsScroll->setFixedHeight(int(ConnectorChip::frameHeight) + 4);
    // A scroll area receives its wheel events on the viewport, so the filter has to sit there and
    // not on the area itself.
    chipsScroll->viewport()->installEventFilter(this);
    chipsScroll_ = chipsScroll;
    chipsScroll->setAccessibleName(QStringLiteral("Groups"));
    chipsScroll->viewport()->setAutoFillBackground(false);
    auto* chipsHolder = new QWidget;
    auto* chipsLine = new QHBoxLayout(chipsHolder);
    chipsLine->setContentsMargins(0, 2, 0, 2);
    chips_ = new KeyedRows(KeyedRows::Look{.orientation = Qt::Horizontal, .spacing = 8}, chipsHolder);
    chips_->setObjectName(QStringLiteral("connectors.chips"));
    chips_->setAccessibleName(QStringLiteral("Groups"));
    chipsLine->addWidget(chips_);
    // Takes up the spare width, so a few chips stay together at the leading edge instead of
    // spreading out.
    chipsLine->addStretch(1);
    chipsScroll->setWidget(chipsHolder);
    column->addWidget(chipsScroll);

    // Holds the three parts of which showMain shows one at a time. With one parent, a single
    // transition on main_ covers any change between them.
    main_ = new QWidget(holder);
    main_->setObjectName(QStringLiteral("connectors.main"));
    auto* mainLayout = new QVBoxLayout(main_);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    // Best picks: the header, the picks and "See all".
    picksPart_ = new QWidget(main_);
    auto* picksLayout = new QVBoxLayout(picksPart_);
    picksLayout->setContentsMargins(0, 0, 0, 0);
    picksLayout->setSpacing(12);
    // The title is put together once, here. With an arrival whose business is "Corner Bakery" it
    // reads "Best picks for Corner Bakery", without one just "Best picks".
    picksLayout->addWidget(new QLSectionHeader(needs_.arrival ? QStringLiteral("Best picks for ") + needs_.arrival->business : QStringLiteral("Best picks"),
                                               std::nullopt, {}, picksPart_));
    pickTiles_ = makeGrid(QStringLiteral("connectors.picks"), picksPart_);
    picksLayout->addWidget(pickTiles_);
    // "See all N tools": a full-width row in the tertiary colour, the count at the leading edge and the
    // chevron at the trailing one, pressable over its whole rectangle.
    auto* seeAllLine = new QWidget;
    auto* seeAllLayout = new QHBoxLayout(seeAllLine);
    seeAllLayout->setContentsMargins(0, 0, 0, 0);
    seeAllLayout->setSpacing(8);
    seeAllText_ = new QLText(QString(), QLFont::body(), QLText::Tone::tertiary, 1, seeAllLine);
    seeAllText_->setObjectName(QStringLiteral("connectors.seeall.text"));
    seeAllLayout->addWidget(seeAllText_, 1, Qt::AlignVCenter);
    auto* chevronDown = new QLGlyph("chevron.down", QLFont::footnote().pixelSize(), false, seeAllLine);
    chevronDown->setColor(Color::tertiary());
    seeAllLayout->addWidget(chevronDown, 0, Qt::AlignVCenter);
    seeAllLine->setMinimumHeight(44);
    seeAllButton_ = new QLRowButton(seeAllLine, picksPart_);
    seeAllButton_->setObjectName(QStringLiteral("connectors.seeall"));
    connect(seeAllButton_, &QAbstractButton::clicked, this, &IntegrationsView::showAll);
    picksLayout->addWidget(seeAllButton_);
    mainLayout->addWidget(picksPart_);

    // All groups, a section each.
    groupSections_ = new KeyedRows(KeyedRows::Look{.spacing = 32}, main_);
    groupSections_->setObjectName(QStringLiteral("connectors.groups"));
    mainLayout->addWidget(groupSections_);

    // One ordered list (a search or a group), or the words for none.
    flatPart_ = new QWidget(main_);
    auto* flatLayout = new QVBoxLayout(flatPart_);
    flatLayout->setContentsMargins(0, 0, 0, 0);
    flatLayout->setSpacing(0);
    flatTiles_ = makeGrid(QStringLiteral("connectors.list"), flatPart_);
    // A tile that leaves the flat list shrinks to 0.96 about its centre as it fades out.
    flatTiles_->setLeave([this](QWidget* tile, std::function<void()> done) {
        QLTransition::leave(tile, QLTransition::Far{.scale = 0.96}, screenMotion(), &needs_.kit.lowPower(), std::move(done));
    });
    flatLayout->addWidget(flatTiles_);
    emptyHolder_ = new QWidget(flatPart_);
    auto* emptyLayout = new QVBoxLayout(emptyHolder_);
    emptyLayout->setContentsMargins(0, 40, 0, 0);
    empty_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 0, emptyHolder_);
    empty_->setObjectName(QStringLiteral("connectors.empty"));
    empty_->setAlignment(Qt::AlignHCenter);
    emptyLayout->addWidget(empty_);
    flatLayout->addWidget(emptyHolder_);
    mainLayout->addWidget(flatPart_);
    column->addWidget(main_);

    // The kit's glass capsule, with the symbol in front.
    sharing_ = new QLCapsuleButton(QLCapsuleButton::Look::glass, QStringLiteral("Share part of an account"), holder);
    sharing_->setObjectName(QStringLiteral("connectors.sharing"));
    sharing_->setSymbol(SymbolName("person.2"));
    sharing_->setAccessibleName(QStringLiteral("Share part of an account"));
    connect(sharing_, &QAbstractButton::clicked, this, &IntegrationsView::openSharing);
    column->addWidget(sharing_, 0, Qt::AlignLeft);

    error_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, holder);
    error_->setObjectName(QStringLiteral("connectors.error"));
    column->addWidget(error_);
    column->addStretch(1);

    // A child of the page that is in no layout, so it can lie over the stack. placeLoading has to
    // position it by hand after each change of size.
    loading_ = makeMainBotLoading(needs_.kit, needs_.model, 56, this);

    // A change in the store alters what the lists are made from, so they are rebuilt. A change in
    // the features alters only whether the sharing button shows, so drawing again is enough.
    connect(store_.get(), &ConnectorsStore::changed, this, &IntegrationsView::recompute);
    connect(&needs_.features, &ServerFeatures::changed, this, &IntegrationsView::render);
    recompute();
}

void IntegrationsView::changeEvent(QEvent* event) {
    // The icon is a pixmap painted in one fixed colour and does not follow the palette by itself.
    // The button is tested because such an event can arrive before the constructor has made it.
    QWidget::changeEvent(event);
    // The refresh symbol in the ink of the appearance now in force.
    if (event->type() == QEvent::PaletteChange && refreshButton_)
        refreshButton_->setIcon(QIcon(Glyphs::pixmap("arrow.clockwise", 16, Color::ink(), devicePixelRatioF())));
}

bool IntegrationsView::eventFilter(QObject* watched, QEvent* event) {
    // A vertical wheel over the chips moves them sideways, as their row has no other direction.
    if (chipsScroll_ && watched == chipsScroll_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Pixel deltas are used when the device gives them, otherwise half the angle delta: one
        // ordinary notch of 120 moves the row by 60 pixels.
        const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() / 2 : wheel->pixelDelta();
        // The axis with the larger movement wins, and the vertical one on a tie. With x = 10 and y
        // = -40 the step is -40.
        const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        QScrollBar* bar = chipsScroll_->horizontalScrollBar();
        // When all the chips fit, maximum is 0 and the event takes its normal course, so the wheel
        // is not swallowed for nothing. When they do not fit, the event is consumed even at either
        // end of the row.
        if (bar->maximum() > 0 && step != 0) {
            // A negative step, the wheel turned down, raises the value and brings later chips into
            // view: from 100 with a step of -60 to 160. The bar itself keeps the value within its
            // range.
            bar->setValue(bar->value() - step);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

IntegrationsView::~IntegrationsView() {
    // A detail sheet works with a reference to this page's store. Closing it in the destructor's
    // body happens while store_ still exists, as members are destroyed only after the body has
    // run.
    if (sheet_) sheet_->close();
}

QDialog* IntegrationsView::openSheet() const { return sheet_.data(); }

// A query that trims to nothing does not count as a search. A search or a category always gives
// the flat list, even after "See all". With neither, seeAll_ gives the groups, and otherwise the
// picks show if there are any. With no picks the page falls back to the flat list, so it never
// shows an empty picks part.
IntegrationsView::Mode IntegrationsView::mode() const {
    const bool searching = !trimInlineSpace(query_).isEmpty();
    if (!searching && !category_ && !seeAll_ && !lists_.bestPicks.isEmpty()) return Mode::bestPicks;
    if (!searching && !category_ && seeAll_) return Mode::groups;
    return Mode::flat;
}

// Shown unless the service is known to lack shares: the gate the application uses everywhere.
bool IntegrationsView::sharingShown() const { return !needs_.features.isMissing(ServerFeatures::Feature::shares); }

void IntegrationsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the page is shown it loads again, so coming back to it brings the connectors up to
    // date. What was loaded before stays on view meanwhile, as nothing is cleared here.
    refresh();
    placeLoading();
}

void IntegrationsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLoading();
}

// Called on show, on resize and from render while nothing is loaded yet, as the size of the page
// or of the hint may have changed since the last time.
void IntegrationsView::placeLoading() {
    const QSize hint = loading_->sizeHint();
    // Centres the picture at its preferred size: in a page of 800 by 600 a hint of 100 by 80 lands
    // at 350, 260. Raising it afterwards keeps it above the stack, which fills the same area.
    loading_->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
    loading_->raise();
}

void IntegrationsView::showTip(Preferences& preferences) {
    // One tip row at a time: a further call while there is one changes nothing.
    if (tip_) return;
    tip_ = new QLTipRow(preferences, {QLTip::connectTools()}, this);
    tip_->setObjectName(QStringLiteral("connectors.tip"));
    // Adding it to the slot also moves it from this page to the scrolled content as its parent, so
    // it scrolls with the column.
    tipSlot_->addWidget(tip_);
}

void IntegrationsView::refresh() {
    // The store goes in as a parameter and not as a capture. A coroutine keeps its parameters in
    // its own frame, but captures live in the lambda, a temporary that is gone after this
    // statement while the load may still be waiting. The task is not awaited; the page learns of
    // new data through the store's changed signal.
    [](QPointer<ConnectorsStore> store) -> QCoro::Task<> {
        if (store) co_await store->load();
    }(store_.get());
}

void IntegrationsView::setQuery(const QString& query) {
    // Ends the loop with the search field: setText below emits textChanged, which calls this
    // method again with the text already stored. For that reason query_ must be set before the
    // field is.
    if (query_ == query) return;
    query_ = query;
    if (search_->text() != query) search_->setText(query);
    recompute();
}

void IntegrationsView::setCategory(std::optional<QString> category) {
    // Two empty optionals compare equal, so pressing "All" while it is chosen ends here too.
    if (category_ == category) {
        showChips();  // a click on the chosen chip leaves it chosen
        return;
    }
    // A chip that changes its selection is felt as one; the chips and the list below them change on
    // the screen's curve.
    needs_.kit.haptics().selection();
    const LowPower* power = &needs_.kit.lowPower();
    // One recompute redraws both the chips and the main part, so both transitions have to be
    // around it when it runs; hence one is nested in the other. category_ changes only inside, so
    // that until then mode and the chips still describe the old choice. The choice is captured by
    // value, as the parameter does not outlive this call.
    QLTransition::swap(chips_, [this, power, chosen = std::move(category)] {
        QLTransition::swap(main_, [this, chosen] {
            category_ = chosen;
            recompute();
        }, screenMotion(), power);
    }, screenMotion(), power);
}

// Only render is needed afterwards: seeAll_ decides the mode but is not an input of the lists. The
// early return keeps a second press from running the transition again.
void IntegrationsView::showAll() {
    if (seeAll_) return;
    // The picks give way to the groups with a cross-fade on the screen's curve.
    QLTransition::swap(main_, [this] {
        seeAll_ = true;
        render();
    }, screenMotion(), &needs_.kit.lowPower());
}

// The only place where lists_ is filled. It is always rebuilt whole from the current store, query
// and category, so any change to one of these has to end in a call here. Without an arrival,
// trade, business and host keep their defaults.
void IntegrationsView::recompute() {
    ConnectorCatalog::Inputs inputs;
    inputs.connectors = store_->connectors();
    inputs.loaded = store_->loaded();
    inputs.failed = store_->error().has_value();
    inputs.query = query_;
    inputs.category = category_;
    if (needs_.arrival) {
        inputs.trade = needs_.arrival->trade;
        inputs.business = needs_.arrival->business;
        inputs.host = needs_.arrival->host;
    }
    lists_ = ConnectorCatalog::lists(inputs, catalogHasLogo);
    render();
}

// Draws lists_ as it stands and can be called at any time after construction. It does not rebuild
// the lists, so a caller that changed the query or category must use recompute instead.
void IntegrationsView::render() {
    loading_->setVisible(!store_->loaded());
    if (!store_->loaded()) placeLoading();
    showTiles(catchAllTiles_, lists_.catchAll, true);
    catchAll_->setVisible(!lists_.catchAll.isEmpty());
    showChips();
    showMain();
    sharing_->setVisible(sharingShown());
    // The error shows beside whatever connectors are there and does not replace them. When it is
    // gone the text is emptied as well as hidden.
    error_->setVisible(store_->error().has_value());
    error_->setText(store_->error().value_or(QString()));
}

void IntegrationsView::showChips() {
    QList<Chip> chips;
    // "All" comes first, even when no group has connectors, and is selected exactly when no
    // category is set.
    chips.append({QStringLiteral("all"), QStringLiteral("All"), QStringLiteral("square.grid.2x2"), int(lists_.visible.size()), !category_,
                  std::nullopt});
    // An empty category_ equals no key, so "All" and a group are never selected together. If the
    // chosen group has dropped out of groupsWithConnectors, no chip is selected, yet the category
    // stays in force.
    for (const ConnectorCatalog::Group& group : lists_.groupsWithConnectors)
        chips.append({group.key, group.title, group.symbol, lists_.counts.value(group.key), category_ == group.key, group.key});
    chips_->setItems<ConnectorChip>(
        chips, [](const Chip& chip) { return chip.key; },
        [this](const Chip& chip) {
            auto* button = new ConnectorChip;
            button->setObjectName(QStringLiteral("connectors.chip.") + chip.key);
            dressChip(button, chip);
            // Connected once, when the chip is made, and not again when it is updated. That holds
            // because the value follows from the key: none for "all", the key itself for a group.
            connect(button, &QAbstractButton::clicked, this, [this, value = chip.value] { setCategory(value); });
            return button;
        },
        [](ConnectorChip* button, const Chip& chip) { dressChip(button, chip); });
}

KeyedRows* IntegrationsView::makeGrid(const QString& name, QWidget* parent) {
    auto* grid = new KeyedRows(new TileFlowLayout, parent);
    grid->setObjectName(name);
    return grid;
}

// Brings a grid to the given connectors, matched by id. Going from a, b, c to b, c, d makes one
// new tile, d, and gives b and c their newer data. Only tiles made in this call are collected, so
// with arrives set d grows in while b and c stay still.
void IntegrationsView::showTiles(KeyedRows* grid, const QList<ConnectorStatus>& connectors, bool catchAll, bool arrives) {
    QList<QPointer<ConnectorTile>> made;
    grid->setItems<ConnectorTile>(
        connectors, [](const ConnectorStatus& connector) { return connector.id; },
        [this, catchAll, &made](const ConnectorStatus& connector) {
            auto* tile = new ConnectorTile(connector, catchAll);
            // The tile's connector at the time of the press: a reload may have brought a newer one.
            connect(tile, &QAbstractButton::clicked, this, [this, tile] { open(tile->connector()); });
            made.append(tile);
            return tile;
        },
        [catchAll](ConnectorTile* tile, const ConnectorStatus& connector) { tile->setConnector(connector, catchAll); });
    // A tile that enters the flat list grows from 0.96 about its centre as it fades in.
    if (arrives)
        for (const QPointer<ConnectorTile>& tile : made)
            if (tile) QLTransition::arrive(tile, QLTransition::Far{.scale = 0.96}, screenMotion(), &needs_.kit.lowPower());
}

void IntegrationsView::showMain() {
    // Read once, so that all the parts below follow the same mode.
    const Mode shown = mode();
    picksPart_->setVisible(shown == Mode::bestPicks);
    groupSections_->setVisible(shown == Mode::groups);
    flatPart_->setVisible(shown == Mode::flat);
    // The parts not shown let their tiles go: hidden tiles hold no keyboard, and a mode shown again is
    // filled from the lists of its time.
    showTiles(pickTiles_, shown == Mode::bestPicks ? lists_.bestPicks : QList<ConnectorStatus>{}, false);
    showTiles(flatTiles_, shown == Mode::flat ? lists_.shown : QList<ConnectorStatus>{}, false, true);

    // The number is the same as on the "All" chip, written in the default locale: 1234 becomes
    // "1,234" in US English.
    const QString seeAll = QStringLiteral("See all %1 tools").arg(QLocale().toString(lists_.visible.size()));
    // The accessible name changes together with the text, and neither is touched when the count is
    // the same as before.
    if (seeAllText_->text() != seeAll) {
        seeAllText_->setText(seeAll);
        seeAllButton_->setAccessibleName(seeAll);
    }

    // In the other modes the list is empty, which removes the sections together with their tiles,
    // as is done for the two grids above.
    const QList<ConnectorCatalog::Group> groups = shown == Mode::groups ? lists_.groupsWithConnectors : QList<ConnectorCatalog::Group>{};
    groupSections_->setItems(
        groups, [](const ConnectorCatalog::Group& group) { return group.key; },
        [this](const ConnectorCatalog::Group& group) {
            auto* section = new QWidget;
            section->setObjectName(QStringLiteral("connectors.group.") + group.key);
            auto* sectionLayout = new QVBoxLayout(section);
            sectionLayout->setContentsMargins(0, 0, 0, 0);
            sectionLayout->setSpacing(12);
            // An unknown key gives an empty list, so the section would show a count of 0 and no
            // tiles.
            const QList<ConnectorStatus> members = lists_.byGroup.value(group.key);
            sectionLayout->addWidget(new QLSectionHeader(group.title, QString::number(members.size()), {}, section));
            // The name carries the group's key because the update below finds the grid again by
            // exactly this name. If the two strings differ, a kept section no longer gets new
            // tiles.
            KeyedRows* tiles = makeGrid(QStringLiteral("connectors.group.grid.") + group.key, section);
            sectionLayout->addWidget(tiles);
            showTiles(tiles, members, false);
            return section;
        },
        [this](QWidget* section, const ConnectorCatalog::Group& group) {
            const QList<ConnectorStatus> members = lists_.byGroup.value(group.key);
            // The header is found by its type, so a section should hold just one. Its note is
            // tested, as a header may have none.
            if (auto* header = section->findChild<QLSectionHeader*>(); header && header->trailingNote())
                header->trailingNote()->setText(QString::number(members.size()));
            if (auto* tiles = section->findChild<KeyedRows*>(QStringLiteral("connectors.group.grid.") + group.key))
                showTiles(tiles, members, false);
        });

    // Waits for the store to be loaded: before that an empty list means only that nothing has
    // arrived, and the loading picture is showing.
    const bool none = shown == Mode::flat && lists_.shown.isEmpty() && store_->loaded();
    emptyHolder_->setVisible(none);
    if (none)
        empty_->setText(query_.isEmpty() ? QStringLiteral("Nothing in this group yet.")
                                         : QStringLiteral("No tool called ") + query_ + QStringLiteral(". Ask your bot to add it as a custom connector."));
}

void IntegrationsView::present(QDialog* sheet) {
    // Remembered before it is shown, so openSheet, the next open and the destructor can reach it
    // whichever way it is presented.
    sheet_ = sheet;
    if (needs_.present) {
        // The caller's hook takes over the showing, and the sheet's lifetime is left to it.
        // Deletion on close is set only on the path below, where the page presents the sheet
        // itself.
        needs_.present(sheet, this);
        return;
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QLSheetCard::present(*sheet);
}

void IntegrationsView::open(const ConnectorStatus& connector, bool keys) {
    // The earlier sheet is closed first, so two are not open on top of each other. This is also
    // how the key sheet takes the place of the detail sheet when onKey calls back in here.
    if (sheet_) sheet_->close();
    // The callbacks given to the sheets may run after the page has gone, so they hold this guarded
    // pointer and do nothing once it is null.
    QPointer<IntegrationsView> self(this);
    if (keys) {
        present(new ConnectorKeySheet(needs_.api, connector, [self] {
            if (self) self->refresh();
        }, this));
        return;
    }
    ConnectorDetailSheet::Actions actions;
    // The connector is captured by value, as the action runs later, when the reference passed to
    // open may no longer be valid.
    actions.onKey = [self, connector] {
        if (self) self->open(connector, true);
    };
    actions.onAsk = [self, connector] {
        if (self) self->askBot(connector);
    };
    actions.mainBotName = needs_.model.mainDisplayName();
    actions.haptics = &needs_.kit.haptics();
    auto* sheet = new ConnectorDetailSheet(connector, *store_, needs_.web, std::move(actions), this);
    present(sheet);
}

void IntegrationsView::askBot(const ConnectorStatus& connector) {
    // The order matters: the sheet closes first so it does not stay over the other tab, and the
    // draft is set before the switch so it is there when that tab appears. A connector named
    // "Calendar" gives the draft "Connect Calendar"; nothing is sent here. Leaving comes last and
    // only if the caller gave a way to do so.
    if (sheet_) sheet_->close();
    needs_.router.setAskDraft(QStringLiteral("Connect ") + connector.name);
    needs_.router.setTab(Router::TabID::ops);
    if (needs_.leave) needs_.leave();
}

void IntegrationsView::openSharing() {
    // The gate is tested again here and not only for the button's visibility, so a call from
    // elsewhere obeys it too. The check of the top page keeps a double press from stacking a
    // second sharing page.
    if (sharingShown() && !stack_->isTop<SharingPage>()) stack_->push(SharingPage{});
}

#include "moc_IntegrationsView.cpp"
