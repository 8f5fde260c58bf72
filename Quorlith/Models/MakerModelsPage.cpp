#include "Quorlith/Models/MakerModelsPage.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Models/ModelPickRow.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"

#include <QHBoxLayout>
#include <QPalette>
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
    std::sort(from.begin(), from.end());
    QStringList moving;
    QStringList rest;
    int before = 0;
    for (int i = 0; i < ids.size(); ++i) {
        if (from.contains(i)) {
            moving.append(ids.at(i));
            if (i < to) ++before;
        } else {
            rest.append(ids.at(i));
        }
    }
    const int at = std::clamp(to - before, 0, int(rest.size()));
    for (int i = 0; i < moving.size(); ++i) rest.insert(at + i, moving.at(i));
    return rest;
}

}  // namespace

MakerModelsPage::MakerModelsPage(ModelCatalogStore& store, Options options, QWidget* parent)
    : QWidget(parent), store_(&store), options_(std::move(options)) {
    setObjectName(QStringLiteral("models.makerPage"));
    // The page colour behind everything.
    QPalette page = palette();
    page.setColor(QPalette::Window, Color::paper());
    page.setColor(QPalette::Base, Color::paper());
    setPalette(page);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The rows take the keyboard; the page around them only scrolls.
    const ScrollColumn scrolled = makeScrollColumn(this, {.margins = {20, 0, 20, 24}, .spacing = 0});
    list_ = scrolled.column;
    list_->addStretch(1);
    outer->addWidget(scrolled.area);
    connect(&store, &ModelCatalogStore::changed, this, &MakerModelsPage::storeChanged);
    rebuild();
}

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
    if (shown_) return;
    shown_ = true;
    const ModelCatalogView::Maker* found = maker();
    routeIds_ = found ? idsOf(found->routes) : QStringList();
    rebuild();
}

void MakerModelsPage::storeChanged() {
    // The order follows the catalog whenever its list of route ids changes.
    if (shown_) {
        const ModelCatalogView::Maker* found = maker();
        const QStringList ids = found ? idsOf(found->routes) : QStringList();
        if (ids != routeIds_) routeIds_ = ids;
    }
    rebuild();
}

void MakerModelsPage::rebuild() {
    if (body_) {
        // Later: a click inside the old rows may be what rebuilds them.
        list_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    routeRows_.clear();
    body_ = new QWidget;
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Filled first, then placed and shown whole: rows added to a shown widget would stay hidden.
    struct PlaceAtEnd {
        QVBoxLayout* into;
        QWidget* body;
        ~PlaceAtEnd() {
            into->insertWidget(0, body);
            body->show();
        }
    } place{list_, body_};
    Q_EMIT titleChanged(title());

    const ModelCatalogView::Maker* found = maker();
    if (!found) return;
    const ModelCatalogView::Maker makerNow = *found;  // rows keep what they show
    const bool runs = !makerNow.routes.isEmpty();

    if (problem_) {
        QLText* line = note(*problem_, QLText::Tone::red);
        line->setObjectName(QStringLiteral("models.problem"));
        line->setContentsMargins(0, 8, 0, 0);
        column->addWidget(line);
    }

    const auto addModels = [&] {
        column->addWidget(section(QStringLiteral("Models")));
        if (!runs) {
            QLText* first = note(QStringLiteral("Connect one way to run these."));
            first->setObjectName(QStringLiteral("models.connectFirst"));
            first->setContentsMargins(0, 4, 0, 4);
            column->addWidget(first);
        }
        const CatalogPick current = store_->pick(options_.scope);
        for (const ModelCatalogView::Model& model : makerNow.models) {
            auto* row = new ModelPickRow(nullptr, 0, model.name, std::nullopt, !runs, 44);
            if (model.isNew == true) row->addTrailing(note(QStringLiteral("New")));
            if (model.note) row->addTrailing(note(*model.note));
            row->setChecked(current.chosen && current.chosen->maker == options_.makerId && current.chosen->model == model.id);
            auto* button = new QLRowButton(row);
            button->setObjectName(QStringLiteral("models.model.") + model.id);
            button->setAccessibleName(model.name);
            button->setEnabled(runs);
            connect(button, &QAbstractButton::clicked, this, [this, model] { select(model); });
            column->addWidget(button);
        }
    };
    const auto addRoutes = [&] {
        column->addWidget(section(QStringLiteral("How it runs")));
        for (int position = 0; position < routeIds_.size(); ++position) {
            const auto route = std::find_if(makerNow.routes.cbegin(), makerNow.routes.cend(),
                                            [&](const ModelCatalogView::Route& r) { return r.id == routeIds_.at(position); });
            if (route == makerNow.routes.cend()) continue;
            QWidget* row = routeRow(*route, position);
            routeRows_.append(row);
            column->addWidget(row);
        }
        for (const ModelCatalogView::Connect& way : makerNow.connect) {
            auto* icon = new QLGlyph("plus.circle", 17, false);
            icon->setColor(Color::secondary());
            auto* row = new ModelPickRow(icon, 24, way.title, way.reason, false, 52);
            auto* chevron = new QLGlyph("chevron.right", 11, false);
            chevron->setColor(Color::tertiary());
            row->addTrailing(chevron);
            auto* button = new QLRowButton(row);
            button->setObjectName(QStringLiteral("models.connect.") + way.kind);
            button->setAccessibleName(way.title);
            const QString kind = way.kind;
            connect(button, &QAbstractButton::clicked, this, [this, kind] { openConnect(kind); });
            column->addWidget(button);
        }
        if (makerNow.routes.size() >= 2) {
            QLText* order = note(QStringLiteral("I try them in this order. I tell you when I use a backup."));
            order->setContentsMargins(0, 8, 0, 0);
            column->addWidget(order);
        }
    };
    if (runs) {
        addModels();
        addRoutes();
    } else {
        addRoutes();
        addModels();
    }
}

QWidget* MakerModelsPage::routeRow(const ModelCatalogView::Route& route, int position) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("models.route.") + QString::number(position));
    row->setMinimumHeight(52);
    row->setFocusPolicy(Qt::StrongFocus);
    row->setProperty("routePosition", position);
    row->installEventFilter(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(12);

    auto* number = new QLText(QString::number(position + 1), QLFont::subheadline(), QLText::Tone::secondary, 1);
    number->setObjectName(QStringLiteral("number"));
    number->setFixedWidth(14);
    layout->addWidget(number, 0, Qt::AlignVCenter);

    QWidget* icon;
    if (route.kind == QLatin1String("qai")) {
        icon = new LogoView(QStringLiteral("qai"), 22, "puzzlepiece.extension");
        icon->setObjectName(QStringLiteral("models.qaiMark"));
    } else {
        auto* glyph = new QLGlyph(route.kind == QLatin1String("key") ? SymbolName("key") : SymbolName("desktopcomputer"), 17, false);
        glyph->setColor(Color::secondary());
        glyph->setObjectName(QStringLiteral("icon"));
        icon = glyph;
    }
    auto* iconSlot = new QWidget;
    iconSlot->setFixedWidth(24);
    auto* slotLayout = new QHBoxLayout(iconSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(icon, 0, Qt::AlignCenter);
    layout->addWidget(iconSlot, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLText(route.title, QLFont::body(), QLText::Tone::primary, 1);
    title->setObjectName(QStringLiteral("title"));
    texts->addWidget(title);
    if (route.status) {
        auto* status = new QLText(*route.status, QLFont::footnote(), QLText::Tone::secondary, 1);
        status->setObjectName(QStringLiteral("status"));
        if (route.ready == false) status->setColor(Color::caution());
        texts->addWidget(status);
    }
    layout->addLayout(texts, 1);
    layout->addSpacing(8);
    row->setAccessibleName(QString::number(position + 1) + QStringLiteral(", ") + route.title +
                           (route.status ? QStringLiteral(", ") + *route.status : QString()));
    if (routeIds_.size() > 1) {
        auto* handle = new QLGlyph("line.3.horizontal", 15, false);
        handle->setObjectName(QStringLiteral("handle"));
        handle->setColor(Color::tertiary());
        handle->setCursor(Qt::OpenHandCursor);
        handle->setProperty("routePosition", position);
        handle->installEventFilter(this);
        layout->addWidget(handle, 0, Qt::AlignVCenter);
    }
    return row;
}

bool MakerModelsPage::eventFilter(QObject* watched, QEvent* event) {
    const QVariant position = watched->property("routePosition");
    if (!position.isValid()) return QWidget::eventFilter(watched, event);
    const int from = position.toInt();
    // Keyboard: Alt+Up and Alt+Down move the focused route one place.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::AltModifier) {
            if (key->key() == Qt::Key_Up && from > 0) {
                moveRoutes({from}, from - 1);
                return true;
            }
            if (key->key() == Qt::Key_Down && from + 1 < routeIds_.size()) {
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
        const int source = std::exchange(dragFrom_, -1);
        const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
        for (int i = 0; i < routeRows_.size(); ++i) {
            QWidget* row = routeRows_.at(i);
            const QRect area(row->mapToGlobal(QPoint(0, 0)), row->size());
            if (!area.contains(global.toPoint())) continue;
            const int target = row->property("routePosition").toInt();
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
    problem_.reset();
    rebuild();
    // Not bound to the page: the pick is the store's; the page only hears back while it lives.
    [](QPointer<MakerModelsPage> self, QPointer<ModelCatalogStore> store, CatalogPick pick, ModelScope scope) -> QCoro::Task<> {
        if (!store) co_return;
        const std::optional<QString> problem = co_await store->setPick(pick, scope);
        if (!self) co_return;
        if (problem) {
            self->problem_ = problem;
            self->rebuild();
            co_return;
        }
        if (self->options_.onPicked) self->options_.onPicked(pick);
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
    routeIds_ = moved(routeIds_, std::move(from), to);
    rebuild();
    if (!store_) return;
    [](QPointer<MakerModelsPage> self, QPointer<ModelCatalogStore> store, QString maker, QStringList ids) -> QCoro::Task<> {
        if (!store) co_return;
        const std::optional<QString> problem = co_await store->setRouteOrder(maker, ids);
        if (!self || !problem) co_return;
        self->problem_ = problem;
        const ModelCatalogView::Maker* found = self->maker();
        self->routeIds_ = found ? idsOf(found->routes) : QStringList();
        self->rebuild();
    }(this, store_, options_.makerId, routeIds_);
}

void MakerModelsPage::openConnect(const QString& kind) {
    connecting_ = kind;
    if (!options_.connectSheet) {
        connecting_.reset();
        return;
    }
    // The sheet is modal: when the call returns, it was closed one way or another.
    options_.connectSheet(options_.models, [store = store_] {
        if (store) store->load();
    }, this);
    connecting_.reset();
}

#include "moc_MakerModelsPage.cpp"
