/*
 * Shows one maker's models and run routes, and turns picks, reorders and connect requests into
 * calls on the catalog store. The store's change signal ends in render(), which looks the maker up
 * afresh and refreshes the keyed rows; row clicks and filtered key and mouse events lead back into
 * select(), moveRoutes() and openConnect(). The page keeps its own route order in routeIds_, empty
 * until the first show, so a move is on screen before its save has finished. Saves run as
 * coroutines that hold page and store weakly; a refused one leaves its message in problem_ and
 * renders again.
 */
#include "Quorlith/Models/MakerModelsPage.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Models/ModelPickRow.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLText* note(const QString& text, QLText::Tone tone = QLText::Tone::secondary) {
    auto* label = new QLText(text, QLFont::footnote(), tone, 0);
    return label;
}

QWidget* section(const QString& title) {
    auto* header = new QLSectionHeader(title, std::nullopt, {});
    header->setContentsMargins(0, 16, 0, 4);
    return header;
}

QStringList idsOf(const QList<ModelCatalogView::Route>& routes) {
    QStringList ids;
    for (const ModelCatalogView::Route& route : routes) ids.append(route.id);
    return ids;
}

// The list's move rule: the rows at `from` leave their places and land, in their order, before what
// stood at `to` (an offset into the list before the move).
QStringList moved(const QStringList& ids, QList<int> from, int to) {
    // With ids a, b, c, d, `from` {1} and `to` 3, b is taken out, a, c, d stay, and b goes in at 3
    // - 1 = 2, which gives a, c, b, d. Positions outside the list match nothing and are ignored.
    std::sort(from.begin(), from.end());
    QStringList moving;
    QStringList rest;
    int before = 0;
    for (int i = 0; i < ids.size(); ++i) {
        if (from.contains(i)) {
            moving.append(ids.at(i));
            // Each row taken from above the target shifts the target up by one in the shortened
            // list, so `to` is corrected by this count.
            if (i < to) ++before;
        } else {
            rest.append(ids.at(i));
        }
    }
    // Keeps the insert position within the shortened list: a `to` past the end appends, a negative
    // one puts the rows first.
    const int at = std::clamp(to - before, 0, int(rest.size()));
    for (int i = 0; i < moving.size(); ++i) rest.insert(at + i, moving.at(i));
    return rest;
}

// One way the maker's models run, in its place in the try order:
//
//   [n] 12 [mark] 12 [title          ] 8 [handle]
//                    [status         ]
//
// It takes the keyboard itself (Alt+Up and Alt+Down move it); the page filters its keys and the
// handle's mouse.
class MakerRouteRow final : public QWidget {
public:
    // The row has no texts, no mark and no `routePosition` until present() is called, so present()
    // has to follow at once. The filter sits on both the row and its handle, because keys arrive
    // at the focused row and the mouse press at the handle.
    explicit MakerRouteRow(QObject* filter) {
        setMinimumHeight(52);
        setFocusPolicy(Qt::StrongFocus);
        installEventFilter(filter);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(12);

        // Equal-width digits in a fixed width keep the titles in line when a route's number
        // changes.
        number_ = new QLText(QString(), QLFont::monospacedDigits(QLFont::subheadline()), QLText::Tone::secondary, 1);
        number_->setObjectName(QStringLiteral("number"));
        number_->setFixedWidth(14);
        layout->addWidget(number_, 0, Qt::AlignVCenter);

        // The mark is replaced when a route's kind changes. This slot of fixed width stays, so the
        // mark keeps its place in the row's layout and the title does not shift between the 22 and
        // 17 sizes.
        markSlot_ = new QWidget;
        markSlot_->setFixedWidth(24);
        auto* slotLayout = new QHBoxLayout(markSlot_);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(markSlot_, 0, Qt::AlignVCenter);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        title_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 1);
        title_->setObjectName(QStringLiteral("title"));
        texts->addWidget(title_);
        status_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 1);
        status_->setObjectName(QStringLiteral("status"));
        texts->addWidget(status_);
        layout->addLayout(texts, 1);
        layout->addSpacing(8);

        handle_ = new QLGlyph("line.3.horizontal", 15, false);
        handle_->setObjectName(QStringLiteral("handle"));
        ModelPickRow::tint(handle_, &Color::tertiary);
        handle_->setCursor(Qt::OpenHandCursor);
        handle_->installEventFilter(filter);
        layout->addWidget(handle_, 0, Qt::AlignVCenter);
    }

    // `movable`: more than one route, so the handle shows.
    void present(const ModelCatalogView::Route& route, int position, bool movable) {
        setObjectName(QStringLiteral("models.route.") + QString::number(position));
        // The page's eventFilter() reads this property to learn which route an event belongs to.
        // It is set on row and handle alike, and again at every present(), since a kept row may
        // have moved.
        setProperty("routePosition", position);
        handle_->setProperty("routePosition", position);
        number_->setText(QString::number(position + 1));
        if (!mark_ || route.kind != kind_) showMark(route.kind);
        title_->setText(route.title);
        // Must come before the isVisibleTo() test below: a status that has just gone away is then
        // hidden already and is cleared at once, with no animation.
        status_->setVisible(route.status.has_value());
        const QString status = route.status.value_or(QString());
        // Only a route whose `ready` is false is tinted; otherwise the empty colour is passed.
        const std::optional<QColor> tint = route.ready == false ? std::optional<QColor>(Color::caution()) : std::nullopt;
        // A new state line replaces the one shown through the kit's content swap; the first is set at once.
        if (!status_->text().isEmpty() && status_->text() != status && status_->isVisibleTo(this)) {
            QLTransition::swap(status_, [this, status, tint] {
                status_->setText(status);
                status_->setColor(tint);
            }, QLMotion::spring(0.5, 1.0), nullptr);
        } else {
            // Also taken when the text is unchanged, so a new tint alone shows without an
            // animation.
            status_->setText(status);
            status_->setColor(tint);
        }
        // Read out as number, title and, if there is one, status, parted by commas. The number is
        // the one on screen, so position 0 is spoken as 1.
        setAccessibleName(QString::number(position + 1) + QStringLiteral(", ") + route.title +
                          (route.status ? QStringLiteral(", ") + *route.status : QString()));
        handle_->setVisible(movable);
    }

private:
    // Replaces the mark for a new kind. Deleting the old widget also takes it out of the slot's
    // layout, and on the first call there is none to delete. A kind other than "qai" or "key" gets
    // the computer glyph.
    void showMark(const QString& kind) {
        kind_ = kind;
        // A picture only: nothing in it holds the keyboard.
        delete mark_;
        if (kind == QLatin1String("qai")) {
            mark_ = new LogoView(QStringLiteral("qai"), 22, "puzzlepiece.extension");
            mark_->setObjectName(QStringLiteral("models.qaiMark"));
        } else {
            auto* glyph = new QLGlyph(kind == QLatin1String("key") ? SymbolName("key") : SymbolName("desktopcomputer"), 17, false);
            ModelPickRow::tint(glyph, &Color::secondary);
            glyph->setObjectName(QStringLiteral("icon"));
            mark_ = glyph;
        }
        static_cast<QHBoxLayout*>(markSlot_->layout())->addWidget(mark_, 0, Qt::AlignCenter);
        // Qt does not show a child at once when it joins a parent that is already on screen. If
        // the slot is still hidden, the mark appears together with it.
        if (markSlot_->isVisible()) mark_->show();
    }

    QString kind_;
    QLText* number_;
    QWidget* markSlot_;
    QWidget* mark_ = nullptr;
    QLText* title_;
    QLText* status_;
    QLGlyph* handle_;
};

// Relies on how render() builds these rows: the button's content must be a ModelPickRow holding
// labels named "new" and "note". Both are used without a null test, and findChild() finds them
// while they are hidden. With no route to run the model, the button is disabled and cannot be
// clicked.
void presentModelRow(QLRowButton* button, const ModelCatalogView::Model& model, bool runs, bool chosen) {
    auto* row = static_cast<ModelPickRow*>(button->content());
    row->setTitle(model.name, !runs);
    auto* isNew = row->findChild<QLText*>(QStringLiteral("new"));
    isNew->setVisible(model.isNew == true);
    auto* remark = row->findChild<QLText*>(QStringLiteral("note"));
    remark->setVisible(model.note.has_value());
    remark->setText(model.note.value_or(QString()));
    row->setChecked(chosen);
    button->setAccessibleName(model.name);
    button->setEnabled(runs);
}

void presentConnectRow(QLRowButton* button, const ModelCatalogView::Connect& way) {
    auto* row = static_cast<ModelPickRow*>(button->content());
    row->setTitle(way.title, false);
    row->setSecond(way.reason);
    button->setAccessibleName(way.title);
}

}  // namespace

MakerModelsPage::MakerModelsPage(ModelCatalogStore& store, Options options, QWidget* parent)
    : QWidget(parent), store_(&store), options_(std::move(options)) {
    setObjectName(QStringLiteral("models.makerPage"));
    // The page colour behind everything, in the appearance in force.
    ModelPickRow::usePaper(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The rows take the keyboard; the page around them only scrolls.
    const ScrollColumn scrolled = makeScrollColumn(this, {.margins = {20, 0, 20, 24}, .spacing = 0});
    list_ = scrolled.column;
    // The stretch goes in first and makeBody() then inserts the body at index 0, above it, so
    // short content stays at the top of the page.
    list_->addStretch(1);
    outer->addWidget(scrolled.area);
    makeBody();
    connect(&store, &ModelCatalogStore::changed, this, &MakerModelsPage::storeChanged);
    // The titleChanged sent from here comes before a caller can have connected to it; title()
    // gives the name at that point. No route rows are made yet, as routeIds_ is still empty.
    render();
}

void MakerModelsPage::makeBody() {
    auto* body = new QWidget;
    body_ = new QVBoxLayout(body);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    list_->insertWidget(0, body);
    const auto block = [] {
        auto* widget = new QWidget;
        auto* column = new QVBoxLayout(widget);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        return std::pair{widget, column};
    };

    // Stays at index 0 of the body. render() counts on this when it places the leading block at
    // index 1.
    problemLine_ = note(QString(), QLText::Tone::red);
    problemLine_->setObjectName(QStringLiteral("models.problem"));
    problemLine_->setContentsMargins(0, 8, 0, 0);
    body_->addWidget(problemLine_);

    auto [models, modelsColumn] = block();
    modelsBlock_ = models;
    modelsColumn->addWidget(section(QStringLiteral("Models")));
    connectFirst_ = note(QStringLiteral("Connect one way to run these."));
    connectFirst_->setObjectName(QStringLiteral("models.connectFirst"));
    connectFirst_->setContentsMargins(0, 4, 0, 4);
    modelsColumn->addWidget(connectFirst_);
    modelRows_ = new KeyedRows;
    modelsColumn->addWidget(modelRows_);

    auto [routes, routesColumn] = block();
    routesBlock_ = routes;
    routesColumn->addWidget(section(QStringLiteral("How it runs")));
    routeRows_ = new KeyedRows;
    routesColumn->addWidget(routeRows_);
    connectRows_ = new KeyedRows;
    routesColumn->addWidget(connectRows_);
    orderNote_ = note(QStringLiteral("I try them in this order. I tell you when I use a backup."));
    orderNote_->setContentsMargins(0, 8, 0, 0);
    routesColumn->addWidget(orderNote_);

    body_->addWidget(modelsBlock_);
    body_->addWidget(routesBlock_);
}

// Null when the store is gone, has no catalog yet, or the catalog lacks this maker. Callers test
// for that and ask again after each wait or click instead of keeping the pointer.
const ModelCatalogView::Maker* MakerModelsPage::maker() const {
    if (!store_ || !store_->catalog()) return nullptr;
    return store_->catalog()->maker(options_.makerId);
}

QString MakerModelsPage::title() const {
    const ModelCatalogView::Maker* found = maker();
    return found ? found->name : QStringLiteral("Model");
}

void MakerModelsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show takes the order from the catalog. Later shows leave routeIds_ alone, and
    // storeChanged() looks after it from then on.
    if (shown_) return;
    shown_ = true;
    const ModelCatalogView::Maker* found = maker();
    routeIds_ = found ? idsOf(found->routes) : QStringList();
    render();
}

void MakerModelsPage::storeChanged() {
    // The order follows the catalog whenever its list of route ids changes.
    if (shown_) {
        const ModelCatalogView::Maker* found = maker();
        const QStringList ids = found ? idsOf(found->routes) : QStringList();
        if (ids != routeIds_) routeIds_ = ids;
    }
    render();
}

void MakerModelsPage::render() {
    Q_EMIT titleChanged(title());
    const ModelCatalogView::Maker* found = maker();
    problemLine_->setVisible(found && problem_);
    modelsBlock_->setVisible(found != nullptr);
    routesBlock_->setVisible(found != nullptr);
    // Without a maker both blocks are hidden, and their rows are left as they were until a maker
    // is found again.
    if (!found) return;
    const ModelCatalogView::Maker makerNow = *found;  // rows keep what they show
    const bool runs = !makerNow.routes.isEmpty();
    problemLine_->setText(problem_.value_or(QString()));

    // A maker that runs shows its models first; one that does not, the ways to connect it first.
    QWidget* first = runs ? modelsBlock_ : routesBlock_;
    // Moves the block only when it is out of place, so an ordinary store change does not disturb
    // the layout. When the first route arrives, the models block goes from index 2 to 1 and the
    // routes block slips to 2.
    if (body_->indexOf(first) != 1) {
        body_->removeWidget(first);
        body_->insertWidget(1, first);
    }

    connectFirst_->setVisible(!runs);
    const CatalogPick current = store_->pick(options_.scope);
    const auto chosen = [&](const ModelCatalogView::Model& model) {
        // Both ids have to match, so a pick from another maker leaves all rows here unchecked even
        // if a model id is the same.
        return current.chosen && current.chosen->maker == options_.makerId && current.chosen->model == model.id;
    };
    modelRows_->setItems<QLRowButton>(
        makerNow.models, [](const ModelCatalogView::Model& model) -> QString { return model.id; },
        [&](const ModelCatalogView::Model& model) {
            auto* row = new ModelPickRow(nullptr, 0, QString(), std::nullopt, false, 44);
            row->setSpacing(8);
            // Hidden unless the model is new or has a note: "New" right after the name, the note after
            // the flexible space.
            QLText* isNew = note(QStringLiteral("New"));
            isNew->setObjectName(QStringLiteral("new"));
            row->addAfterTitle(isNew);
            QLText* remark = note(QString());
            remark->setObjectName(QStringLiteral("note"));
            row->addTrailing(remark);
            auto* button = new QLRowButton(row);
            button->setObjectName(QStringLiteral("models.model.") + model.id);
            // The click handler outlives this render, so it keeps only the id and looks the model
            // up when clicked. A model that has left the catalog by then is simply not picked.
            const QString id = model.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] {
                const ModelCatalogView::Maker* now = maker();
                if (!now) return;
                const auto candidate = std::find_if(now->models.cbegin(), now->models.cend(),
                                                    [&](const ModelCatalogView::Model& m) { return m.id == id; });
                if (candidate != now->models.cend()) select(*candidate);
            });
            presentModelRow(button, model, runs, chosen(model));
            return button;
        },
        [&](QLRowButton* button, const ModelCatalogView::Model& model) { presentModelRow(button, model, runs, chosen(model)); });

    // The routes in the page's order (which may run ahead of the catalog while a move is saved), each
    // at its place in that order.
    struct PlacedRoute {
        // `position` is the index in routeIds_, not in `placed`. If routeIds_ is a, b, c and the
        // catalog lacks b, then c keeps position 2 and shows as 3, and moveRoutes() still moves
        // the right id.
        ModelCatalogView::Route route;
        int position;
    };
    QList<PlacedRoute> placed;
    for (int position = 0; position < routeIds_.size(); ++position) {
        const auto route = std::find_if(makerNow.routes.cbegin(), makerNow.routes.cend(),
                                        [&](const ModelCatalogView::Route& r) { return r.id == routeIds_.at(position); });
        if (route != makerNow.routes.cend()) placed.append({*route, position});
    }
    // With a single route the handle is hidden, and the range tests in eventFilter() refuse both
    // Alt moves.
    const bool movable = routeIds_.size() > 1;
    routeRows_->setItems<MakerRouteRow>(
        placed, [](const PlacedRoute& entry) -> QString { return entry.route.id; },
        [&](const PlacedRoute& entry) {
            auto* row = new MakerRouteRow(this);
            row->present(entry.route, entry.position, movable);
            return row;
        },
        [&](MakerRouteRow* row, const PlacedRoute& entry) { row->present(entry.route, entry.position, movable); });

    connectRows_->setItems<QLRowButton>(
        makerNow.connect, [](const ModelCatalogView::Connect& way) -> QString { return way.kind; },
        [this](const ModelCatalogView::Connect& way) {
            auto* icon = new QLGlyph("plus.circle", 17, false);
            ModelPickRow::tint(icon, &Color::secondary);
            auto* row = new ModelPickRow(icon, 24, QString(), QString(), false, 52);
            auto* chevron = new QLGlyph("chevron.right", QLFont::footnote().pixelSize(), false);
            ModelPickRow::tint(chevron, &Color::tertiary);
            row->addTrailing(chevron);
            auto* button = new QLRowButton(row);
            button->setObjectName(QStringLiteral("models.connect.") + way.kind);
            // The kind is both the row's key and what the click hands to openConnect(), so the
            // handler needs no copy of the record.
            const QString kind = way.kind;
            connect(button, &QAbstractButton::clicked, this, [this, kind] { openConnect(kind); });
            presentConnectRow(button, way);
            return button;
        },
        [](QLRowButton* button, const ModelCatalogView::Connect& way) { presentConnectRow(button, way); });
    orderNote_->setVisible(makerNow.routes.size() >= 2);

}

bool MakerModelsPage::eventFilter(QObject* watched, QEvent* event) {
    const QVariant position = watched->property("routePosition");
    // Objects without the property are not route rows or handles, and their events pass on
    // untouched.
    if (!position.isValid()) return QWidget::eventFilter(watched, event);
    const int from = position.toInt();
    // Keyboard: Alt+Up and Alt+Down move the focused route one place.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::AltModifier) {
            // At the top or bottom of the list nothing moves and the key goes on to the row as
            // usual.
            if (key->key() == Qt::Key_Up && from > 0) {
                moveRoutes({from}, from - 1);
                return true;
            }
            if (key->key() == Qt::Key_Down && from + 1 < routeIds_.size()) {
                // `to` counts places before the move, so one step down is from + 2. For a, b, c
                // with `from` 0, the target 2 becomes index 1 once a is out, giving b, a, c; from
                // + 1 would put a back where it was.
                moveRoutes({from}, from + 2);
                return true;
            }
        }
    }
    // Mouse: press on a handle, release over another route.
    if (event->type() == QEvent::MouseButtonPress && watched->objectName() == QLatin1String("handle")) {
        dragFrom_ = from;
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && dragFrom_ >= 0) {
        // Cleared before anything else, so a release outside all rows ends the drag too, and no
        // later release can act on an old source.
        const int source = std::exchange(dragFrom_, -1);
        const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
        // Qt sends the release to the widget that was pressed, not the one under the pointer, so
        // the row dropped on is found by its screen area.
        for (QWidget* row : routeRows_->rows()) {
            const QRect area(row->mapToGlobal(QPoint(0, 0)), row->size());
            if (!area.contains(global.toPoint())) continue;
            const int target = row->property("routePosition").toInt();
            // The route takes the place of the row it is dropped on. Dragging down from 0 onto 2
            // passes 3, which becomes index 2 after the removal; dragging up from 2 onto 0 passes
            // 0 as it is. A drop on its own row saves nothing.
            if (target != source) moveRoutes({source}, target > source ? target + 1 : target);
            break;
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MakerModelsPage::select(const ModelCatalogView::Model& model) {
    const ModelCatalogView::Maker* found = maker();
    if (!found || found->routes.isEmpty() || !store_) return;
    ++picks_;
    if (options_.haptics) options_.haptics->selection();
    // A new pick takes away the message of an earlier failure before its own result is known.
    problem_.reset();
    render();
    // Not bound to the page: the pick is the store's; the page only hears back while it lives.
    [](QPointer<MakerModelsPage> self, QPointer<ModelCatalogStore> store, CatalogPick pick, ModelScope scope) -> QCoro::Task<> {
        if (!store) co_return;
        // An empty result means the pick was kept. The page may be destroyed during this wait, so
        // `self` is tested before it is used again.
        const std::optional<QString> problem = co_await store->setPick(pick, scope);
        if (!self) co_return;
        if (problem) {
            self->problem_ = problem;
            self->render();
            co_return;
        }
        if (self->options_.onPicked) self->options_.onPicked(pick);
        // The page stays up for closeDelayMs after a kept pick before it closes. With the page as
        // the timer's context, the call is dropped if the page goes first.
        QTimer::singleShot(closeDelayMs, self, [self] {
            if (!self) return;
            // Copies: marking done may close the catalog page and this page with it.
            const std::function<void()> markDone = self->options_.markDone;
            const std::function<void()> dismiss = self->options_.dismiss;
            if (markDone) markDone();
            if (dismiss) dismiss();
        });
    }(this, store_, CatalogPick::model(options_.makerId, model.id), options_.scope);
}

void MakerModelsPage::moveRoutes(QList<int> from, int to) {
    // Changes the page's order and draws it at once; the store is asked to save afterwards.
    routeIds_ = moved(routeIds_, std::move(from), to);
    render();
    if (!store_) return;
    // The coroutine takes all it needs as parameters and captures nothing. Parameters are copied
    // into its frame, while captures would die with this temporary lambda at the first wait. `ids`
    // is thus the order as it stood at this move, whatever moves follow.
    [](QPointer<MakerModelsPage> self, QPointer<ModelCatalogStore> store, QString maker, QStringList ids) -> QCoro::Task<> {
        if (!store) co_return;
        const std::optional<QString> problem = co_await store->setRouteOrder(maker, ids);
        // After a good save the order is already on screen, so only a failure goes on, to put back
        // the catalog's order and show the message.
        if (!self || !problem) co_return;
        self->problem_ = problem;
        const ModelCatalogView::Maker* found = self->maker();
        self->routeIds_ = found ? idsOf(found->routes) : QStringList();
        self->render();
    }(this, store_, options_.makerId, routeIds_);
}

void MakerModelsPage::openConnect(const QString& kind) {
    // One sheet at a time: while connecting_ is set, further clicks do nothing.
    if (connecting_ || !options_.connectSheet) return;
    // The callback holds the store weakly and not the page, so a change reported by the sheet
    // reloads the catalog without needing the page.
    QDialog* sheet = options_.connectSheet(options_.models, [store = store_] {
        if (store) store->load();
    }, this);
    // When no sheet was opened, connecting_ stays empty and the next click can try again.
    if (!sheet) return;
    // Open until it goes, however it is closed (it is deleted when it closes).
    connecting_ = kind;
    connect(sheet, &QObject::destroyed, this, [this] { connecting_.reset(); });
}

#include "moc_MakerModelsPage.cpp"
