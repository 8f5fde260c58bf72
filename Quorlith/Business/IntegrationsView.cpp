#include "Quorlith/Business/IntegrationsView.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Views/QLTip.h"

#include "Quorlith/Business/ConnectorDetailSheet.h"
#include "Quorlith/Business/ConnectorKeySheet.h"
#include "Quorlith/Business/ConnectorTile.h"
#include "Quorlith/Business/SharingView.h"
#include "Quorlith/Business/TileFlowLayout.h"
#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/WebAuthSession.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Business/ConnectorsStore.h"
#include "Quorlith/Wire/ServerText.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int connectorsColumnWidth = 1040;

bool catalogHasLogo(const QString& id) { return logoAssetName(id).has_value(); }

QIcon connectorsGlyphIcon(const QString& name, const QColor& color, qreal ratio) {
    const std::optional<SymbolName> symbol = SymbolName::find(name);
    return symbol ? QIcon(Glyphs::pixmap(*symbol, 14, color, ratio)) : QIcon();
}

void clearConnectorsLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        if (QLayout* inner = item->layout()) clearConnectorsLayout(inner);
        delete item;
    }
}
}  // namespace

IntegrationsView::IntegrationsView(ConnectorsNeeds needs, QWidget* parent)
    : QWidget(parent), needs_(std::move(needs)), store_(std::make_unique<ConnectorsStore>(needs_.api)) {
    setObjectName(QStringLiteral("connectors.page"));
    setWindowTitle(QStringLiteral("Connectors"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* root = new QWidget;
    root->setWindowTitle(QStringLiteral("Connectors"));
    stack_ = new NavStack(root, this);
    outer->addWidget(stack_);
    stack_->addDestination<SharingPage>([this](const SharingPage&) { return new SharingView(needs_.api, needs_.present); });

    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 12, 0, 0);
    rootLayout->setSpacing(8);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 0, 16, 0);
    bar->addWidget(new QLText(QStringLiteral("Connectors"), QLFont::headline(), QLText::Tone::primary, 1, root));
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
    connect(refreshButton, &QToolButton::clicked, this, &IntegrationsView::refresh);
    bar->addWidget(refreshButton);
    rootLayout->addLayout(bar);
    tipSlot_ = new QVBoxLayout;
    tipSlot_->setContentsMargins(16, 0, 16, 0);
    rootLayout->addLayout(tipSlot_);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), root);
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

    catchAll_ = new QWidget(holder);
    catchAll_->setObjectName(QStringLiteral("connectors.catchall"));
    new QVBoxLayout(catchAll_);
    catchAll_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(catchAll_);

    auto* chipsScroll = new QScrollArea(holder);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setFixedHeight(58);
    chipsScroll->setAccessibleName(QStringLiteral("Groups"));
    chipsScroll->viewport()->setAutoFillBackground(false);
    chips_ = new QWidget;
    chips_->setObjectName(QStringLiteral("connectors.chips"));
    chips_->setAccessibleName(QStringLiteral("Groups"));
    chipsLayout_ = new QHBoxLayout(chips_);
    chipsLayout_->setContentsMargins(0, 2, 0, 2);
    chipsLayout_->setSpacing(8);
    chipsScroll->setWidget(chips_);
    column->addWidget(chipsScroll);

    main_ = new QWidget(holder);
    main_->setObjectName(QStringLiteral("connectors.main"));
    mainLayout_ = new QVBoxLayout(main_);
    mainLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(main_);

    sharing_ = new QPushButton(QStringLiteral("Share part of an account"), holder);
    sharing_->setObjectName(QStringLiteral("connectors.sharing"));
    sharing_->setAccessibleName(QStringLiteral("Share part of an account"));
    sharing_->setIcon(connectorsGlyphIcon(QStringLiteral("person.2"), Color::ink(), devicePixelRatioF()));
    sharing_->setMinimumHeight(44);
    connect(sharing_, &QPushButton::clicked, this, &IntegrationsView::openSharing);
    column->addWidget(sharing_, 0, Qt::AlignLeft);

    error_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, holder);
    error_->setObjectName(QStringLiteral("connectors.error"));
    column->addWidget(error_);
    column->addStretch(1);

    loading_ = new BotLoading(needs_.kit, needs_.model.mainBotLook(), needs_.model.mainBotKey(), 56, std::nullopt, this);

    connect(store_.get(), &ConnectorsStore::changed, this, &IntegrationsView::recompute);
    connect(&needs_.features, &ServerFeatures::changed, this, &IntegrationsView::render);
    recompute();
}

IntegrationsView::~IntegrationsView() {
    if (sheet_) sheet_->close();
}

QDialog* IntegrationsView::openSheet() const { return sheet_.data(); }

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
    refresh();
    placeLoading();
}

void IntegrationsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLoading();
}

void IntegrationsView::placeLoading() {
    const QSize hint = loading_->sizeHint();
    loading_->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
    loading_->raise();
}

void IntegrationsView::showTip(Preferences& preferences) {
    if (tip_) return;
    tip_ = new QLTipRow(preferences, {QLTip::connectTools()}, this);
    tip_->setObjectName(QStringLiteral("connectors.tip"));
    tipSlot_->addWidget(tip_);
}

void IntegrationsView::refresh() {
    [](QPointer<ConnectorsStore> store) -> QCoro::Task<> {
        if (store) co_await store->load();
    }(store_.get());
}

void IntegrationsView::setQuery(const QString& query) {
    if (query_ == query) return;
    query_ = query;
    if (search_->text() != query) search_->setText(query);
    recompute();
}

void IntegrationsView::setCategory(std::optional<QString> category) {
    if (category_ == category) {
        renderChips();
        return;
    }
    category_ = std::move(category);
    recompute();
}

void IntegrationsView::showAll() {
    seeAll_ = true;
    render();
}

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

void IntegrationsView::render() {
    loading_->setVisible(!store_->loaded());
    if (!store_->loaded()) placeLoading();
    clearConnectorsLayout(catchAll_->layout());
    if (!lists_.catchAll.isEmpty()) catchAll_->layout()->addWidget(grid(lists_.catchAll, true, QStringLiteral("connectors.catchall.grid")));
    catchAll_->setVisible(!lists_.catchAll.isEmpty());
    renderChips();
    renderMain();
    sharing_->setVisible(sharingShown());
    error_->setVisible(store_->error().has_value());
    error_->setText(store_->error().value_or(QString()));
}

void IntegrationsView::renderChips() {
    clearConnectorsLayout(chipsLayout_);
    const qreal ratio = devicePixelRatioF();
    const auto chip = [&](const QString& key, const QString& title, const QString& symbol, int count, bool selected,
                          std::optional<QString> value) {
        auto* button = new QPushButton(title + QStringLiteral("  ") + QString::number(count), chips_);
        button->setObjectName(QStringLiteral("connectors.chip.") + key);
        button->setAccessibleName(title + QStringLiteral(", ") + QString::number(count));
        button->setCheckable(true);
        button->setChecked(selected);
        button->setIcon(connectorsGlyphIcon(symbol, selected ? Color::paper() : Color::ink(), ratio));
        button->setMinimumHeight(36);
        button->setStyleSheet(selected ? QStringLiteral("QPushButton{border-radius:18px;padding:0 12px;font-weight:600;background:%1;color:%2;border:none}")
                                             .arg(Color::ink().name(), Color::paper().name())
                                       : QStringLiteral("QPushButton{border-radius:18px;padding:0 12px;background:%1;color:%2;border:1px solid %3}")
                                             .arg(Color::withOpacity(Color::ink(), 0.05).name(QColor::HexArgb), Color::ink().name(),
                                                  Color::withOpacity(Color::ink(), 0.12).name(QColor::HexArgb)));
        connect(button, &QPushButton::clicked, this, [this, value] { setCategory(value); });
        chipsLayout_->addWidget(button);
    };
    chip(QStringLiteral("all"), QStringLiteral("All"), QStringLiteral("square.grid.2x2"), int(lists_.visible.size()), !category_, std::nullopt);
    for (const ConnectorCatalog::Group& group : lists_.groupsWithConnectors)
        chip(group.key, group.title, group.symbol, lists_.counts.value(group.key), category_ == group.key, group.key);
    chipsLayout_->addStretch(1);
}

QWidget* IntegrationsView::grid(const QList<ConnectorStatus>& connectors, bool catchAll, const QString& name) {
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* flow = new TileFlowLayout(box);
    for (const ConnectorStatus& connector : connectors) {
        auto* tile = new ConnectorTile(connector, catchAll, box);
        connect(tile, &QAbstractButton::clicked, this, [this, connector] { open(connector); });
        flow->addWidget(tile);
    }
    return box;
}

void IntegrationsView::renderMain() {
    clearConnectorsLayout(mainLayout_);
    switch (mode()) {
    case Mode::bestPicks: {
        mainLayout_->setSpacing(12);
        const QString title = needs_.arrival ? QStringLiteral("Best picks for ") + needs_.arrival->business : QStringLiteral("Best picks");
        mainLayout_->addWidget(new QLSectionHeader(title, std::nullopt, {}));
        mainLayout_->addWidget(grid(lists_.bestPicks, false, QStringLiteral("connectors.picks")));
        auto* all = new QPushButton(QStringLiteral("See all %1 tools").arg(QLocale().toString(lists_.visible.size())));
        all->setObjectName(QStringLiteral("connectors.seeall"));
        all->setAccessibleName(all->text());
        all->setFlat(true);
        all->setMinimumHeight(44);
        all->setIcon(connectorsGlyphIcon(QStringLiteral("chevron.down"), Color::tertiary(), devicePixelRatioF()));
        all->setLayoutDirection(Qt::RightToLeft);
        connect(all, &QPushButton::clicked, this, &IntegrationsView::showAll);
        mainLayout_->addWidget(all);
        break;
    }
    case Mode::groups:
        mainLayout_->setSpacing(32);
        for (const ConnectorCatalog::Group& group : lists_.groupsWithConnectors) {
            auto* section = new QWidget;
            section->setObjectName(QStringLiteral("connectors.group.") + group.key);
            auto* sectionLayout = new QVBoxLayout(section);
            sectionLayout->setContentsMargins(0, 0, 0, 0);
            sectionLayout->setSpacing(12);
            const QList<ConnectorStatus> members = lists_.byGroup.value(group.key);
            sectionLayout->addWidget(new QLSectionHeader(group.title, QString::number(members.size()), {}, section));
            sectionLayout->addWidget(grid(members, false, QStringLiteral("connectors.group.grid.") + group.key));
            mainLayout_->addWidget(section);
        }
        break;
    case Mode::flat:
        mainLayout_->setSpacing(12);
        if (!lists_.shown.isEmpty()) {
            mainLayout_->addWidget(grid(lists_.shown, false, QStringLiteral("connectors.list")));
        } else if (store_->loaded()) {
            const QString words = query_.isEmpty()
                                      ? QStringLiteral("Nothing in this group yet.")
                                      : QStringLiteral("No tool called ") + query_ + QStringLiteral(". Ask your bot to add it as a custom connector.");
            auto* empty = new QLText(words, QLFont::subheadline(), QLText::Tone::secondary, 0);
            empty->setObjectName(QStringLiteral("connectors.empty"));
            empty->setAlignment(Qt::AlignHCenter);
            mainLayout_->addSpacing(40);
            mainLayout_->addWidget(empty);
        }
        break;
    }
}

void IntegrationsView::present(QDialog* sheet) {
    sheet_ = sheet;
    if (needs_.present) {
        needs_.present(sheet, this);
        return;
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void IntegrationsView::open(const ConnectorStatus& connector, bool keys) {
    if (sheet_) sheet_->close();
    QPointer<IntegrationsView> self(this);
    if (keys) {
        present(new ConnectorKeySheet(needs_.api, connector, [self] {
            if (self) self->refresh();
        }, this));
        return;
    }
    ConnectorDetailSheet::Actions actions;
    actions.onKey = [self, connector] {
        if (self) self->open(connector, true);
    };
    actions.onAsk = [self, connector] {
        if (self) self->askBot(connector);
    };
    actions.mainBotName = needs_.model.mainDisplayName();
    auto* sheet = new ConnectorDetailSheet(connector, *store_, needs_.web, std::move(actions), this);
    present(sheet);
}

void IntegrationsView::askBot(const ConnectorStatus& connector) {
    if (sheet_) sheet_->close();
    needs_.router.setAskDraft(QStringLiteral("Connect ") + connector.name);
    needs_.router.setTab(Router::TabID::ops);
    if (needs_.leave) needs_.leave();
}

void IntegrationsView::openSharing() {
    if (sharingShown() && !stack_->isTop<SharingPage>()) stack_->push(SharingPage{});
}

#include "moc_IntegrationsView.cpp"
