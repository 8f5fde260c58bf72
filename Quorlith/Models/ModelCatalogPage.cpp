/*
 * Builds the page's widgets once in the constructor and afterwards keeps them current through
 * render, which reads the store's catalog, pick and recents and updates whichever half of the body
 * is showing. Typing, a store change and a pick all end in render. A click on a model or on Auto
 * goes to select, which asks the store to keep the pick and, if that works, tells the opener and
 * has markDone schedule the closing. A maker row goes to openMaker instead, which stacks a
 * MakerModelsPage that reports back through callbacks. The store pointer can turn null during the
 * page's life, so render and select test it before use.
 */
#include "Quorlith/Models/ModelCatalogPage.h"
#include "Quorlith/Wire/LocaleText.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Models/ModelPickRow.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Wire/EngineTexts.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A row drawn as a placeholder while the makers load: a circle and two grey bars.
class PlaceholderRow final : public QWidget {
public:
    PlaceholderRow() {
        setObjectName(QStringLiteral("models.placeholder"));
        setMinimumHeight(52);
        // The fixed vertical policy takes its height from sizeHint, so a tall column cannot
        // stretch the placeholders apart.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("Loading"));
    }
    [[nodiscard]] QSize sizeHint() const override { return {300, 52}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The icon: a circle filled with the fourth text level.
        painter.setBrush(Color::quaternary());
        // Everything is placed from the vertical middle. At the height of 52 the middle is 26: the
        // circle runs from 12 to 40, the upper bar from 13 to 24 and the lower one from 29 to 38.
        // The bars start at x 40, where the row group's hairlines start too.
        const qreal middle = height() / 2.0;
        painter.drawEllipse(QRectF(0, middle - 14, 28, 28));
        // "Maker name" over "Subscription on a computer", redacted.
        painter.setBrush(Color::withOpacity(Color::ink(), 0.10));
        painter.drawRoundedRect(QRectF(40, middle - 13, 80, 11), 3, 3);
        painter.drawRoundedRect(QRectF(40, middle + 3, 150, 9), 3, 3);
    }
};

// A maker without a logo of its own is drawn under its id, so the result serves both as the logo's
// name and as the key showLogo compares.
QString logoOf(const ModelCatalogView::Maker& maker) { return maker.logo.value_or(maker.id); }

// Rows stacked with hairlines between them, inset past the icons.
KeyedRows* catalogRowGroup() { return new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 40}); }

// A maker's logo in a row, made anew only when the logo changes.
void showLogo(ModelPickRow* row, const QString& logo, qreal size) {
    // The null test comes first because QString treats null and empty as equal: without it a row
    // that has no icon yet would pass for one already showing an empty logo name.
    if (row->iconKey().isNull() || row->iconKey() != logo) row->setIcon(new LogoView(logo, size, "puzzlepiece.extension"), logo);
}

// The cast is unchecked. It holds because the recent, found and maker buttons are all built around
// a ModelPickRow; a button with other content must not be passed to the present functions.
ModelPickRow* pickRowOf(QLRowButton* button) { return static_cast<ModelPickRow*>(button->content()); }

// Both ids have to match, so one model id offered by two makers checks a single row. A pick
// without a chosen model matches nothing.
bool isChosen(const CatalogPick& current, const QString& maker, const QString& model) {
    return current.chosen && current.chosen->maker == maker && current.chosen->model == model;
}

// A model the search found: the maker and the model, both in the catalog the search ran over.
struct FoundModel {
    // Both pointers lead into the catalog's own lists and are good only until the store replaces
    // that catalog. Anything that lives longer, such as a click handler, copies the ids instead.
    const ModelCatalogView::Maker* maker;
    const ModelCatalogView::Model* model;
};

void presentFound(QLRowButton* button, const FoundModel& found, const CatalogPick& current) {
    // A maker with no routes counts as not connected. Its models are still found by the search,
    // but the second line says so and the button is disabled, so they cannot be picked from here.
    const bool runs = !found.maker->routes.isEmpty();
    ModelPickRow* row = pickRowOf(button);
    showLogo(row, logoOf(*found.maker), 20);
    row->setTitle(found.model->name, !runs);
    row->setSecond(runs ? found.maker->name : found.maker->name + QStringLiteral(", not connected"));
    row->setChecked(isChosen(current, found.maker->id, found.model->id), true);
    // Reads back the state just set on the row, so the button's highlight and the check mark
    // cannot disagree.
    button->setShownSelected(row->checked());
    button->setObjectName(QStringLiteral("models.search.") + found.model->id);
    button->setAccessibleName(found.model->name);
    button->setEnabled(runs);
}

void presentRecent(QLRowButton* button, const ModelCatalogView::Recent& entry, const std::optional<ModelCatalogView>& catalog,
                   const CatalogPick& current) {
    // Recents can be drawn before there is a catalog, or when their maker is not in it. The logo
    // then falls back to the maker id stored with the entry.
    const ModelCatalogView::Maker* maker = catalog ? catalog->maker(entry.maker) : nullptr;
    // The title is the name stored with the entry if there is one, then the catalog's name for the
    // model, and with no catalog at all a readable form made from the model id.
    const QString title = entry.name ? *entry.name : (catalog ? catalog->modelName(entry.maker, entry.model) : prettyModelName(entry.model));
    ModelPickRow* row = pickRowOf(button);
    showLogo(row, maker ? logoOf(*maker) : entry.maker, 20);
    row->setTitle(title, false);
    row->setSecond(entry.route);
    row->setChecked(isChosen(current, entry.maker, entry.model), true);
    button->setShownSelected(row->checked());
    button->setObjectName(QStringLiteral("models.recent.") + entry.model);
    button->setAccessibleName(title);
}

void presentMaker(QLRowButton* button, const ModelCatalogView::Maker& maker, const CatalogPick& current) {
    // The maker's own line wins, then the title of its first route, then the fixed words. A maker
    // with no line of its own and two routes therefore shows the first route's title.
    const QString second =
        maker.sub ? *maker.sub : (!maker.routes.isEmpty() ? maker.routes.constFirst().title : QStringLiteral("Not connected"));
    ModelPickRow* row = pickRowOf(button);
    showLogo(row, logoOf(maker), 28);
    row->setTitle(maker.name, false);
    row->swapSecond(second);
    // Compares the maker alone, so the row is checked whichever of this maker's models is chosen.
    row->setChecked(current.chosen && current.chosen->maker == maker.id);
    button->setAccessibleName(maker.name);
}

QWidget* sectionHeader(const QString& title) {
    auto* header = new QLSectionHeader(title, std::nullopt, {});
    header->setContentsMargins(0, 24, 0, 4);
    return header;
}

}  // namespace

// The scope line must read options_, not the parameter, which has already been moved from. That
// works because members are initialised in the order the class declares them, and options_ is
// declared before scopeLine_; moving it below would build the label from an empty scope. The label
// is set here once, as the scope stays the same for the page's life.
ModelCatalogPage::ModelCatalogPage(ModelCatalogStore& store, Options options, QWidget* parent)
    : QWidget(parent),
      store_(&store),
      options_(std::move(options)),
      stack_(new QStackedWidget),
      root_(new QWidget),
      search_(new QLineEdit),
      scopeLine_(new QLText(options_.scope.label(), QLFont::footnote(), QLText::Tone::secondary, 0)),
      problemLine_(new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0)) {
    setObjectName(QStringLiteral("models.catalogPage"));
    // The page colour behind everything, in the appearance in force.
    ModelPickRow::usePaper(this);
    if (options_.inPopover) resize(popoverWidth, popoverHeight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(stack_);
    stack_->addWidget(root_);

    auto* rootLayout = new QVBoxLayout(root_);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);
    if (!options_.inPopover) {
        // The page's title bar: "Model", and a Close button when the opener can close it.
        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(20, 10, 12, 4);
        auto* title = new QLText(QStringLiteral("Model"), QLFont::headline(), QLText::Tone::primary, 1);
        title->setObjectName(QStringLiteral("models.title"));
        bar->addWidget(title, 1, Qt::AlignVCenter);
        // Without a close function there is no button, and the page goes away through closeNow's
        // other ways out.
        if (options_.close) {
            auto* closeButton = new QLIconButton("xmark", QStringLiteral("Close"), QLIconSize::small, false, QLButtonPhase::idle(),
                                                 std::nullopt, [this] { options_.close(); });
            closeButton->setObjectName(QStringLiteral("models.close"));
            bar->addWidget(closeButton, 0, Qt::AlignVCenter);
        }
        rootLayout->addLayout(bar);
    }

    // The search field and the rows take the keyboard; the page around them only scrolls.
    const ScrollColumn scrolled = makeScrollColumn(
        this, {.margins = options_.inPopover ? QMargins(14, 10, 14, 16) : QMargins(20, 0, 20, 40),
               .spacing = 0,
               .horizontalBar = Qt::ScrollBarAlwaysOff,
               .maximumWidth = 680,
               .place = ScrollColumnLook::Place::centredInRow});
    QScrollArea* scroll = scrolled.area;
    QVBoxLayout* column = scrolled.column;
    rootLayout->addWidget(scroll, 1);

    // The search bar: the popover's own; outside a popover it stands in for the window's search field.
    auto* searchBar = new QWidget;
    auto* searchRow = new QHBoxLayout(searchBar);
    searchRow->setContentsMargins(0, 8, 0, 8);
    searchRow->setSpacing(8);
    auto* glass = new QLGlyph("magnifyingglass", 13, false);
    ModelPickRow::tint(glass, [] { return Color::secondary(); });
    searchRow->addWidget(glass, 0, Qt::AlignVCenter);
    search_->setObjectName(QStringLiteral("models.search"));
    search_->setPlaceholderText(QStringLiteral("Search models"));
    search_->setAccessibleName(QStringLiteral("Search models"));
    search_->setFrame(false);
    search_->setClearButtonEnabled(true);
    searchRow->addWidget(search_, 1);
    column->addWidget(searchBar);
    column->addWidget(new QLRowDivider(0));
    column->addSpacing(10);
    // The single place where query_ changes. setQuery writes to the field too, so typed and
    // programmatic searches take the same path.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        query_ = text;
        render();
    });
    // A shortcut owned by the page works while the page's window is active, wherever the focus is,
    // so the standard find key reaches the field from any row.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, search_, [this] { search_->setFocus(Qt::ShortcutFocusReason); });

    scopeLine_->setObjectName(QStringLiteral("models.scope"));
    scopeLine_->setContentsMargins(0, 0, 0, 8);
    column->addWidget(scopeLine_);
    problemLine_->setObjectName(QStringLiteral("models.problem"));
    problemLine_->setContentsMargins(0, 0, 0, 8);
    problemLine_->hide();
    column->addWidget(problemLine_);
    auto* body = new QWidget;
    // Has to run before the first render below, which uses the widgets made here without testing
    // them for null.
    makeBody(body);
    column->addWidget(body);
    column->addStretch(1);

    // The page is the receiver, so the connection ends with it. The direct call that follows fills
    // the page from what the store holds now, without waiting for the next change.
    connect(&store, &ModelCatalogStore::changed, this, &ModelCatalogPage::render);
    render();
}

// Puts two siblings in one column, the search results and the lists. Both are built up front and
// render shows at most one of them, so switching between them creates no widgets for the fixed
// parts.
void ModelCatalogPage::makeBody(QWidget* body) {
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto column = [](QWidget* widget) {
        auto* inside = new QVBoxLayout(widget);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->setSpacing(0);
        return inside;
    };

    found_ = new QWidget;
    QVBoxLayout* found = column(found_);
    foundRows_ = catalogRowGroup();
    found->addWidget(foundRows_);
    noMatch_ = new QLText(QStringLiteral("No model matches."), QLFont::body(), QLText::Tone::secondary, 0);
    noMatch_->setObjectName(QStringLiteral("models.nomatch"));
    noMatch_->setContentsMargins(0, 12, 0, 12);
    found->addWidget(noMatch_);
    layout->addWidget(found_);

    lists_ = new QWidget;
    QVBoxLayout* lists = column(lists_);
    // Auto.
    // At the title-3 size, in the secondary colour of the appearance in force.
    auto* autoIcon = new QLGlyph("arrow.triangle.branch", QLFont::title3().pixelSize(), false);
    ModelPickRow::tint(autoIcon, [] { return Color::secondary(); });
    autoRow_ = new ModelPickRow(autoIcon, 28, QStringLiteral("Auto"), QStringLiteral("Best for each job"), false, 52);
    autoButton_ = new QLRowButton(autoRow_);
    autoButton_->setObjectName(QStringLiteral("models.auto"));
    // Auto takes the same path as a model row, so feedback, problem text and closing behave alike
    // for both.
    connect(autoButton_, &QAbstractButton::clicked, this, [this] { select(CatalogPick::automatic()); });
    lists->addWidget(autoButton_);

    // Recent.
    recentHeader_ = sectionHeader(QStringLiteral("Recent"));
    lists->addWidget(recentHeader_);
    recentRows_ = catalogRowGroup();
    lists->addWidget(recentRows_);

    // Makers.
    lists->addWidget(sectionHeader(QStringLiteral("Makers")));
    makerRows_ = catalogRowGroup();
    lists->addWidget(makerRows_);
    lastUpdated_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 1);
    lastUpdated_->setObjectName(QStringLiteral("models.lastUpdated"));
    lastUpdated_->setContentsMargins(0, 8, 0, 0);
    lists->addWidget(lastUpdated_);
    failed_ = new QLText(QStringLiteral("I could not load the models."), QLFont::subheadline(), QLText::Tone::secondary, 0);
    failed_->setObjectName(QStringLiteral("models.failed"));
    failed_->setContentsMargins(0, 12, 0, 12);
    lists->addWidget(failed_);
    auto* again = new QLTextButton(QStringLiteral("Try again"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)});
    again->setObjectName(QStringLiteral("models.tryAgain"));
    // Captures a copy of the weak pointer, not the page. The returned task is dropped on purpose:
    // a QCoro task starts at once and runs on without anyone waiting for it.
    connect(again, &QAbstractButton::clicked, this, [store = store_] {
        if (store) store->load();
    });
    lists->addWidget(again, 0, Qt::AlignLeft);
    tryAgain_ = again;
    layout->addWidget(lists_);
}

void ModelCatalogPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the popover takes the focus for its search field; elsewhere the focus stays where the
    // window has it.
    if (options_.inPopover) search_->setFocus(Qt::OtherFocusReason);
    // Every time the page comes on screen, also with a catalog held.
    if (store_) store_->load();
}

// Goes through the field rather than query_, so the visible text and the filter stay equal.
// Setting the text already there sends no signal and so renders nothing.
void ModelCatalogPage::setQuery(const QString& query) { search_->setText(query); }

void ModelCatalogPage::render() {
    problemLine_->setVisible(problem_.has_value());
    problemLine_->setText(problem_.value_or(QString()));
    // Tests the trimmed text: two spaces leave the lists showing, while a letter between spaces
    // starts a search.
    const bool searching = !trimInlineSpace(query_).isEmpty();
    // With the store gone both halves are hidden and the function stops below, since nothing is
    // left to read.
    found_->setVisible(store_ && searching);
    lists_->setVisible(store_ && !searching);
    if (!store_) return;

    const std::optional<ModelCatalogView>& catalog = store_->catalog();
    // A local copy that the row functions capture by reference, along with the catalog. Those
    // captures are good only while this render runs, which is why the click handlers take their
    // own copies by value.
    const CatalogPick current = store_->pick(options_.scope);
    // The side that does not show waits as it was, and is brought up to date when it shows again.
    if (searching) renderFound(catalog, current);
    else renderLists(catalog, current);
}

// Keeps a model when the needle occurs in its name, its maker's name or its id, ignoring case.
// Typing a maker's name therefore lists all of that maker's models: three models give three rows.
// Results stay in catalog order; nothing ranks them.
void ModelCatalogPage::renderFound(const std::optional<ModelCatalogView>& catalog, const CatalogPick& current) {
    // Only spaces and tabs are cut from the ends: a line break is part of what is looked for.
    const QString needle = trimInlineSpace(query_.toLower());
    QList<FoundModel> found;
    if (catalog) {
        for (const ModelCatalogView::Maker& maker : catalog->makers)
            for (const ModelCatalogView::Model& model : maker.models)
                if (model.name.toLower().contains(needle) || maker.name.toLower().contains(needle) || model.id.toLower().contains(needle))
                    found.append({&maker, &model});
    }
    // The key joins maker and model id, so a model offered by two makers gets two rows. A row
    // whose key is still in the list is kept and refreshed by the last function; the middle one
    // builds rows for new keys. A kept row needs no new click handler, because an equal key means
    // an equal pick.
    foundRows_->setItems<QLRowButton>(
        found, [](const FoundModel& entry) -> QString { return entry.maker->id + QLatin1Char('/') + entry.model->id; },
        [this, &current](const FoundModel& entry) {
            auto* button = new QLRowButton(new ModelPickRow(nullptr, 28, QString(), QString(), false, 52));
            const CatalogPick pick = CatalogPick::model(entry.maker->id, entry.model->id);
            connect(button, &QAbstractButton::clicked, this, [this, pick] { select(pick); });
            presentFound(button, entry, current);
            return button;
        },
        [&current](QLRowButton* button, const FoundModel& entry) { presentFound(button, entry, current); });
    foundRows_->setVisible(!foundRows_->isEmpty());
    noMatch_->setVisible(foundRows_->isEmpty());
}

void ModelCatalogPage::renderLists(const std::optional<ModelCatalogView>& catalog, const CatalogPick& current) {
    // The title and the second line are optional separately, so a catalog may replace one of them
    // while the other keeps its built-in words.
    const std::optional<ModelCatalogView::Auto> texts = catalog ? catalog->autoTexts : std::nullopt;
    autoRow_->setTitle(texts && texts->title ? *texts->title : QStringLiteral("Auto"), false);
    autoRow_->setSecond(texts && texts->sub ? *texts->sub : QStringLiteral("Best for each job"));
    autoRow_->setChecked(current.isAuto(), true);
    autoButton_->setShownSelected(current.isAuto());
    // Reads the title set a few lines up and has to stay after it, or the spoken name would lag
    // one render behind.
    autoButton_->setAccessibleName(autoRow_->titleText()->text());

    // Taken from the store and not from the catalog, so this section can be filled while the
    // makers still load.
    const QList<ModelCatalogView::Recent> recents = store_->recents();
    recentRows_->setItems<QLRowButton>(
        recents, [](const ModelCatalogView::Recent& entry) -> QString { return entry.maker + QLatin1Char('/') + entry.model; },
        [this, &catalog, &current](const ModelCatalogView::Recent& entry) {
            auto* button = new QLRowButton(new ModelPickRow(nullptr, 28, QString(), QString(), false, 52));
            const CatalogPick pick = CatalogPick::model(entry.maker, entry.model);
            connect(button, &QAbstractButton::clicked, this, [this, pick] { select(pick); });
            presentRecent(button, entry, catalog, current);
            return button;
        },
        [&catalog, &current](QLRowButton* button, const ModelCatalogView::Recent& entry) { presentRecent(button, entry, catalog, current); });
    // The header hides with its rows, so no title stands over an empty section.
    recentHeader_->setVisible(!recents.isEmpty());
    recentRows_->setVisible(!recents.isEmpty());

    // The makers once the catalog is here; four placeholders while it loads; nothing after a failed
    // first load.
    const bool failedFirst = !catalog && store_->failed();
    // The prefixes keep the two kinds of row apart. No maker key can equal a placeholder key, so
    // when the catalog arrives the placeholders are dropped and not taken over as maker rows.
    // After a failed first load the list stays empty and clears the group.
    QStringList keys;
    if (catalog) {
        for (const ModelCatalogView::Maker& maker : catalog->makers) keys.append(QStringLiteral("maker:") + maker.id);
    } else if (!failedFirst) {
        for (int i = 0; i < 4; ++i) keys.append(QStringLiteral("placeholder:") + QString::number(i));
    }
    // The functions get a position, not a key, so keys and catalog->makers must stay in the same
    // order and of the same length whenever there is a catalog.
    makerRows_->sync(
        keys,
        [this, &catalog, &current](qsizetype i) -> QWidget* {
            if (!catalog) return new PlaceholderRow;
            const ModelCatalogView::Maker& maker = catalog->makers.at(i);
            auto* row = new ModelPickRow(nullptr, 0, QString(), QString(), false, 52);
            auto* chevron = new QLGlyph("chevron.right", QLFont::footnote().pixelSize(), false);
            ModelPickRow::tint(chevron, [] { return Color::tertiary(); });
            row->addTrailing(chevron, true);
            auto* button = new QLRowButton(row);
            button->setObjectName(QStringLiteral("models.maker.") + maker.id);
            // Copied because maker refers into the catalog, which the store may replace before the
            // row is clicked.
            const QString id = maker.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] { openMaker(id); });
            presentMaker(button, maker, current);
            return button;
        },
        [&catalog, &current](QWidget* row, qsizetype i) {
            // Without a catalog the kept rows are placeholders, which have nothing to update and
            // are no QLRowButton. With one, the key prefixes guarantee that the cast is right.
            if (catalog) presentMaker(static_cast<QLRowButton*>(row), catalog->makers.at(i), current);
        });
    makerRows_->setVisible(!makerRows_->isEmpty());

    // All three are needed: something to show, a failed reload, and a time to name. The time is
    // converted to the user's zone and shown without its date.
    const bool stale = catalog && store_->failed() && store_->lastLoaded();
    lastUpdated_->setVisible(stale);
    if (stale) lastUpdated_->setText(QStringLiteral("Last updated ") + LocaleText::timeOfDay(store_->lastLoaded()->toLocalTime().time()));
    failed_->setVisible(failedFirst);
    tryAgain_->setVisible(failedFirst);
}

void ModelCatalogPage::openMaker(const QString& makerId) {
    // Clears a page already open, so the stack holds at most one maker's page above the root.
    popMaker();
    makerFrame_ = new QWidget;
    auto* frame = new QVBoxLayout(makerFrame_);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 12, 2);
    auto* back = new QLIconButton("chevron.left", QStringLiteral("Back"), QLIconSize::small, false, QLButtonPhase::idle(),
                                  std::nullopt, [this] { popMaker(); });
    back->setObjectName(QStringLiteral("models.back"));
    bar->addWidget(back, 0, Qt::AlignVCenter);
    auto* title = new QLText(QString(), QLFont::headline(), QLText::Tone::primary, 1);
    title->setObjectName(QStringLiteral("models.makerTitle"));
    bar->addWidget(title, 1, Qt::AlignVCenter);
    frame->addLayout(bar);

    MakerModelsPage::Options options;
    options.makerId = makerId;
    options.scope = options_.scope;
    options.models = options_.models;
    options.onPicked = options_.onPicked;
    // These callbacks are owned by the maker's page and may run after a wait, so they reach this
    // page through a weak pointer. A pick made there shares this page's done_ flag, and so its
    // single closing.
    options.markDone = [self = QPointer<ModelCatalogPage>(this)] {
        if (self) self->markDone();
    };
    // For the maker's page, dismissing means going back to the list, not closing the whole
    // catalog.
    options.dismiss = [self = QPointer<ModelCatalogPage>(this)] {
        if (self) self->popMaker();
    };
    options.connectSheet = options_.connectSheet;
    options.haptics = options_.haptics;
    makerPage_ = new MakerModelsPage(*store_, std::move(options));
    connect(makerPage_, &MakerModelsPage::titleChanged, title, &QLText::setText);
    // The signal covers later changes alone; the title the page already has must be fetched once
    // by hand.
    title->setText(makerPage_->title());
    frame->addWidget(makerPage_, 1);
    stack_->addWidget(makerFrame_);
    stack_->setCurrentWidget(makerFrame_);
}

void ModelCatalogPage::popMaker() {
    // Makes the call harmless when no maker's page is open, as on the first openMaker.
    if (!makerFrame_) return;
    stack_->setCurrentWidget(root_);
    stack_->removeWidget(makerFrame_);
    // Deletion waits for the event loop because this often runs inside a click of the Back button,
    // which lives in the frame itself. Deleting at once would destroy the button while it is still
    // sending its signal. removeWidget does not delete the frame.
    makerFrame_->deleteLater();
    makerFrame_ = nullptr;
    makerPage_ = nullptr;
}

void ModelCatalogPage::select(const CatalogPick& pick) {
    ++picks_;
    if (options_.haptics) options_.haptics->selection();
    // An earlier problem goes away as soon as a new pick starts, before the store has answered.
    problem_.reset();
    render();
    // The lambda captures nothing and gets everything as parameters. Parameters are copied into
    // the coroutine's frame and survive the wait, while captures would die with the temporary
    // lambda at the end of this statement.
    [](QPointer<ModelCatalogPage> self, QPointer<ModelCatalogStore> store, CatalogPick pick, ModelScope scope) -> QCoro::Task<> {
        if (!store) co_return;
        const std::optional<QString> problem = co_await store->setPick(pick, scope);
        // The page may have been destroyed while the store worked. The store's part is finished by
        // then; only the page's follow-up is skipped.
        if (!self) co_return;
        // A problem keeps the page open with its text showing. The opener is not told and done_
        // stays false, so the user can pick again.
        if (problem) {
            self->problem_ = problem;
            self->render();
            co_return;
        }
        if (self->options_.onPicked) self->options_.onPicked(pick);
        // Tested again because onPicked is the opener's code and may have destroyed the page.
        if (self) self->markDone();
    }(this, store_, pick, options_.scope);
}

void ModelCatalogPage::markDone() {
    // Only the first kept pick closes the page.
    if (done_) return;
    // Set before the timer starts and not reset later. Picks kept at 0 and 100 ms thus close the
    // page once, at 250 ms.
    done_ = true;
    // With the page as context object the timer call is dropped if the page is destroyed during
    // the delay.
    QTimer::singleShot(closeDelayMs, this, &ModelCatalogPage::closeNow);
}

void ModelCatalogPage::closeNow() {
    // The opener's close function comes first, then its dismiss function; with neither, the window
    // holding the page is closed.
    if (options_.close) options_.close();
    else if (options_.dismiss) options_.dismiss();
    else window()->close();
}

#include "moc_ModelCatalogPage.cpp"
