#include "Quorlith/Models/ModelCatalogPage.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Models/ModelPickRow.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Wire/EngineTexts.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A row drawn as a placeholder while the makers load: a grey circle and two grey bars.
class PlaceholderRow final : public QWidget {
public:
    PlaceholderRow() {
        setObjectName(QStringLiteral("models.placeholder"));
        setMinimumHeight(52);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("Loading"));
    }
    [[nodiscard]] QSize sizeHint() const override { return {300, 52}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::withOpacity(Color::ink(), 0.10));
        const qreal middle = height() / 2.0;
        painter.drawEllipse(QRectF(0, middle - 14, 28, 28));
        // "Maker name" over "Subscription on a computer", redacted.
        painter.drawRoundedRect(QRectF(40, middle - 13, 80, 11), 3, 3);
        painter.drawRoundedRect(QRectF(40, middle + 3, 150, 9), 3, 3);
    }
};

QString logoOf(const ModelCatalogView::Maker& maker) { return maker.logo.value_or(maker.id); }

QLRowGroup* rowGroup(const QList<QWidget*>& rows) {
    auto* group = new QLRowGroup(40);
    group->setRows(rows);
    return group;
}

QWidget* sectionHeader(const QString& title) {
    auto* header = new QLSectionHeader(title, std::nullopt, {});
    header->setContentsMargins(0, 24, 0, 4);
    return header;
}

}  // namespace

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
    // The page colour behind everything.
    QPalette page = palette();
    page.setColor(QPalette::Window, Color::paper());
    page.setColor(QPalette::Base, Color::paper());
    setPalette(page);
    setAutoFillBackground(true);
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
    glass->setColor(Color::secondary());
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
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        query_ = text;
        rebuild();
    });
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, search_, [this] { search_->setFocus(Qt::ShortcutFocusReason); });

    scopeLine_->setObjectName(QStringLiteral("models.scope"));
    scopeLine_->setContentsMargins(0, 0, 0, 8);
    column->addWidget(scopeLine_);
    problemLine_->setObjectName(QStringLiteral("models.problem"));
    problemLine_->setContentsMargins(0, 0, 0, 8);
    problemLine_->hide();
    column->addWidget(problemLine_);
    bodyLayout_ = new QVBoxLayout;
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(bodyLayout_);
    column->addStretch(1);

    connect(&store, &ModelCatalogStore::changed, this, &ModelCatalogPage::rebuild);
    rebuild();
}

void ModelCatalogPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (options_.inPopover) search_->setFocus(Qt::OtherFocusReason);
    // Every time the page comes on screen, also with a catalog held.
    if (store_) store_->load();
}

void ModelCatalogPage::setQuery(const QString& query) { search_->setText(query); }

void ModelCatalogPage::rebuild() {
    if (body_) {
        // Later: a click inside the old rows may be what rebuilds them.
        bodyLayout_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget;
    // Filled first, then placed and shown whole: rows added to a shown widget would stay hidden.
    struct PlaceAtEnd {
        QVBoxLayout* into;
        QWidget* body;
        ~PlaceAtEnd() {
            into->addWidget(body);
            body->show();
        }
    } place{bodyLayout_, body_};
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    problemLine_->setVisible(problem_.has_value());
    problemLine_->setText(problem_.value_or(QString()));
    if (!store_) return;

    const std::optional<ModelCatalogView>& catalog = store_->catalog();
    const CatalogPick current = store_->pick(options_.scope);

    if (!trimSpacesAndTabs(query_).isEmpty()) {
        const QString needle = query_.toLower().trimmed();
        QList<QWidget*> rows;
        if (catalog) {
            for (const ModelCatalogView::Maker& maker : catalog->makers) {
                const bool runs = !maker.routes.isEmpty();
                for (const ModelCatalogView::Model& model : maker.models) {
                    if (!model.name.toLower().contains(needle) && !maker.name.toLower().contains(needle) &&
                        !model.id.toLower().contains(needle))
                        continue;
                    auto* row = new ModelPickRow(new LogoView(logoOf(maker), 20, "puzzlepiece.extension"), 28, model.name,
                                                 runs ? maker.name : maker.name + QStringLiteral(", not connected"), !runs, 52);
                    row->setChecked(current.chosen && current.chosen->maker == maker.id && current.chosen->model == model.id);
                    auto* button = new QLRowButton(row);
                    button->setObjectName(QStringLiteral("models.search.") + model.id);
                    button->setAccessibleName(model.name);
                    button->setEnabled(runs);
                    const CatalogPick pick = CatalogPick::model(maker.id, model.id);
                    connect(button, &QAbstractButton::clicked, this, [this, pick] { select(pick); });
                    rows.append(button);
                }
            }
        }
        if (rows.isEmpty()) {
            auto* none = new QLText(QStringLiteral("No model matches."), QLFont::body(), QLText::Tone::secondary, 0);
            none->setObjectName(QStringLiteral("models.nomatch"));
            none->setContentsMargins(0, 12, 0, 12);
            layout->addWidget(none);
        } else {
            layout->addWidget(rowGroup(rows));
        }
        return;
    }

    // Auto.
    auto* autoIcon = new QLGlyph("arrow.triangle.branch", 20, false);
    autoIcon->setColor(Color::secondary());
    const std::optional<ModelCatalogView::Auto> texts = catalog ? catalog->autoTexts : std::nullopt;
    auto* autoRow = new ModelPickRow(autoIcon, 28, texts && texts->title ? *texts->title : QStringLiteral("Auto"),
                                     texts && texts->sub ? *texts->sub : QStringLiteral("Best for each job"), false, 52);
    autoRow->setChecked(current.isAuto());
    auto* autoButton = new QLRowButton(autoRow);
    autoButton->setObjectName(QStringLiteral("models.auto"));
    autoButton->setAccessibleName(autoRow->titleText()->text());
    connect(autoButton, &QAbstractButton::clicked, this, [this] { select(CatalogPick::automatic()); });
    layout->addWidget(autoButton);

    // Recent.
    const QList<ModelCatalogView::Recent> recents = store_->recents();
    if (!recents.isEmpty()) {
        layout->addWidget(sectionHeader(QStringLiteral("Recent")));
        QList<QWidget*> rows;
        for (const ModelCatalogView::Recent& entry : recents) {
            const ModelCatalogView::Maker* maker = catalog ? catalog->maker(entry.maker) : nullptr;
            const QString title = entry.name ? *entry.name
                                             : (catalog ? catalog->modelName(entry.maker, entry.model) : prettyModelName(entry.model));
            auto* row = new ModelPickRow(new LogoView(maker ? logoOf(*maker) : entry.maker, 20, "puzzlepiece.extension"), 28, title,
                                         entry.route, false, 52);
            row->setChecked(current.chosen && current.chosen->maker == entry.maker && current.chosen->model == entry.model);
            auto* button = new QLRowButton(row);
            button->setObjectName(QStringLiteral("models.recent.") + entry.model);
            button->setAccessibleName(title);
            const CatalogPick pick = CatalogPick::model(entry.maker, entry.model);
            connect(button, &QAbstractButton::clicked, this, [this, pick] { select(pick); });
            rows.append(button);
        }
        layout->addWidget(rowGroup(rows));
    }

    // Makers.
    layout->addWidget(sectionHeader(QStringLiteral("Makers")));
    if (catalog) {
        QList<QWidget*> rows;
        for (const ModelCatalogView::Maker& maker : catalog->makers) rows.append(makerRow(maker, current));
        layout->addWidget(rowGroup(rows));
        if (store_->failed() && store_->lastLoaded()) {
            const QString time = QLocale().toString(store_->lastLoaded()->toLocalTime().time(), QLocale::ShortFormat);
            auto* updated = new QLText(QStringLiteral("Last updated ") + time, QLFont::footnote(), QLText::Tone::secondary, 1);
            updated->setObjectName(QStringLiteral("models.lastUpdated"));
            updated->setContentsMargins(0, 8, 0, 0);
            layout->addWidget(updated);
        }
    } else if (store_->failed()) {
        auto* failed = new QLText(QStringLiteral("I could not load the models."), QLFont::subheadline(), QLText::Tone::secondary, 0);
        failed->setObjectName(QStringLiteral("models.failed"));
        failed->setContentsMargins(0, 12, 0, 12);
        layout->addWidget(failed);
        auto* again = new QLTextButton(QStringLiteral("Try again"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)});
        again->setObjectName(QStringLiteral("models.tryAgain"));
        connect(again, &QAbstractButton::clicked, this, [store = store_] {
            if (store) store->load();
        });
        layout->addWidget(again, 0, Qt::AlignLeft);
    } else {
        QList<QWidget*> rows;
        for (int i = 0; i < 4; ++i) rows.append(new PlaceholderRow);
        layout->addWidget(rowGroup(rows));
    }
}

QWidget* ModelCatalogPage::makerRow(const ModelCatalogView::Maker& maker, const CatalogPick& current) {
    const QString second =
        maker.sub ? *maker.sub : (!maker.routes.isEmpty() ? maker.routes.constFirst().title : QStringLiteral("Not connected"));
    auto* row = new ModelPickRow(new LogoView(logoOf(maker), 28, "puzzlepiece.extension"), 0, maker.name, second, false, 52);
    row->setChecked(current.chosen && current.chosen->maker == maker.id);
    auto* chevron = new QLGlyph("chevron.right", 11, false);
    chevron->setColor(Color::tertiary());
    row->addTrailing(chevron, true);
    auto* button = new QLRowButton(row);
    button->setObjectName(QStringLiteral("models.maker.") + maker.id);
    button->setAccessibleName(maker.name);
    const QString id = maker.id;
    connect(button, &QAbstractButton::clicked, this, [this, id] { openMaker(id); });
    return button;
}

void ModelCatalogPage::openMaker(const QString& makerId) {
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
    options.markDone = [self = QPointer<ModelCatalogPage>(this)] {
        if (self) self->markDone();
    };
    options.dismiss = [self = QPointer<ModelCatalogPage>(this)] {
        if (self) self->popMaker();
    };
    options.connectSheet = options_.connectSheet;
    makerPage_ = new MakerModelsPage(*store_, std::move(options));
    connect(makerPage_, &MakerModelsPage::titleChanged, title, &QLText::setText);
    title->setText(makerPage_->title());
    frame->addWidget(makerPage_, 1);
    stack_->addWidget(makerFrame_);
    stack_->setCurrentWidget(makerFrame_);
}

void ModelCatalogPage::popMaker() {
    if (!makerFrame_) return;
    stack_->setCurrentWidget(root_);
    stack_->removeWidget(makerFrame_);
    makerFrame_->deleteLater();
    makerFrame_ = nullptr;
    makerPage_ = nullptr;
}

void ModelCatalogPage::select(const CatalogPick& pick) {
    ++picks_;
    problem_.reset();
    rebuild();
    [](QPointer<ModelCatalogPage> self, QPointer<ModelCatalogStore> store, CatalogPick pick, ModelScope scope) -> QCoro::Task<> {
        if (!store) co_return;
        const std::optional<QString> problem = co_await store->setPick(pick, scope);
        if (!self) co_return;
        if (problem) {
            self->problem_ = problem;
            self->rebuild();
            co_return;
        }
        if (self->options_.onPicked) self->options_.onPicked(pick);
        if (self) self->markDone();
    }(this, store_, pick, options_.scope);
}

void ModelCatalogPage::markDone() {
    // Only the first kept pick closes the page.
    if (done_) return;
    done_ = true;
    QTimer::singleShot(closeDelayMs, this, &ModelCatalogPage::closeNow);
}

void ModelCatalogPage::closeNow() {
    if (options_.close) options_.close();
    else window()->close();
}

#include "moc_ModelCatalogPage.cpp"
