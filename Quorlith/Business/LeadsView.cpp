/*
 * Shows the leads list, with a row above it for looking up any company, as the root of a
 * navigation stack. Showing the page, the refresh button and F5 all end in refresh(), which asks
 * the store to load. The store's `changed` then runs render(), and so does a change in the
 * server's features; render() works out what is visible from those two alone. Pressing the row or
 * a lead pushes a value on the stack, and the type of that value decides which page is made.
 */
#include "Quorlith/Business/LeadsView.h"

#include "Quorlith/Business/EnrichCompanyView.h"
#include "Quorlith/Business/LeadEnrichView.h"
#include "Quorlith/Business/LeadListModel.h"
#include "Quorlith/Business/LeadRowView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/Business/LeadListStore.h"
#include "Quorlith/Views/ContextSettingsButton.h"
#include "Quorlith/Views/QLTip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int leadsColumnWidth = 680;
}  // namespace

// Passing no store makes the other constructor create one. That constructor has run in full before
// this body starts, so enrichSection_ and its layout are there to take the tip.
LeadsView::LeadsView(API api, ServerFeatures& features, Preferences& preferences, QWidget* parent)
    : LeadsView(std::move(api), features, nullptr, parent) {
    // Over "Enrich a company", so it goes with the enrichment part.
    tip_ = new QLTipRow(preferences, {QLTip::enrich()}, enrichSection_);
    tip_->setObjectName(QStringLiteral("leads.tip"));
    // QLayout has no insertWidget(); the other constructor gave the section a QVBoxLayout, and
    // index 0 puts the tip above the row.
    static_cast<QVBoxLayout*>(enrichSection_->layout())->insertWidget(0, tip_);
}

LeadsView::LeadsView(API api, ServerFeatures& features, LeadListStore* store, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), features_(features) {
    setObjectName(QStringLiteral("leads.page"));
    setWindowTitle(QStringLiteral("Leads"));
    // A store passed in stays the caller's; ownStore_ holds one only when none came. It gets a
    // copy of the API, as the pages made later need api_ as well.
    if (!store) ownStore_ = std::make_unique<LeadListStore>(api_);
    store_ = store ? store : ownStore_.get();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* root = new QWidget;
    root->setWindowTitle(QStringLiteral("Leads"));
    stack_ = new NavStack(root, this);
    outer->addWidget(stack_);
    stack_->addDestination<EnrichCompanyPage>([this](const EnrichCompanyPage&) { return new EnrichCompanyView(api_); });
    stack_->addDestination<QLLead>([this](const QLLead& lead) { return new LeadEnrichView(lead, api_); });

    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 12, 0, 0);
    rootLayout->setSpacing(0);
    // The column: at most 680 wide with its margins, centred in the place.
    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    auto* holder = new QWidget(root);
    // The 40 is the column's left and right margin of 20 each, which leaves 680 for the content.
    holder->setMaximumWidth(leadsColumnWidth + 40);
    centred->addStretch(1);
    // With 100 against 1 and 1 the holder takes nearly all the width until it reaches 720; after
    // that the rest goes to both sides, 140 each in a place 1000 wide.
    centred->addWidget(holder, 100);
    centred->addStretch(1);
    rootLayout->addLayout(centred, 1);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(20);
    holder->setMinimumWidth(360);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLText(QStringLiteral("Leads"), QLFont::headline(), QLText::Tone::primary, 1, holder));
    bar->addStretch(1);
    auto* refreshButton = new QToolButton(holder);
    refreshButton->setObjectName(QStringLiteral("leads.refresh"));
    refreshButton->setToolTip(QStringLiteral("Refresh (F5)"));
    refreshButton->setAccessibleName(QStringLiteral("Refresh"));
    refreshButton->setAutoRaise(true);
    // A pixmap keeps the colour and pixel ratio it was drawn with, so changeEvent() draws it again
    // through refresh_ when the palette changes.
    refreshButton->setIcon(QIcon(Glyphs::pixmap("arrow.clockwise", 16, Color::ink(), devicePixelRatioF())));
    refresh_ = refreshButton;
    connect(refreshButton, &QToolButton::clicked, this, &LeadsView::refresh);
    bar->addWidget(refreshButton);
    // The settings that belong to this screen, in a sheet the host shows.
    auto* gear = new ContextSettingsButton(QStringLiteral("leads.settings"), holder);
    connect(gear, &QAbstractButton::clicked, this, &LeadsView::settingsRequested);
    bar->addWidget(gear);
    column->addLayout(bar);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), root);
    // F5 answers while the keyboard focus is in the root or one of its children, not in the whole
    // window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &LeadsView::refresh);

    // "Enrich a company".
    enrichSection_ = new QWidget(holder);
    auto* enrichLayout = new QVBoxLayout(enrichSection_);
    enrichLayout->setContentsMargins(0, 0, 0, 0);
    enrichLayout->setSpacing(6);
    auto* enrichContent = new QWidget;
    auto* enrichLine = new QHBoxLayout(enrichContent);
    enrichLine->setContentsMargins(0, 12, 0, 12);
    enrichLine->setSpacing(12);
    // Drawn as it paints, so it follows an appearance switch.
    enrichLine->addWidget(new QLGlyph("magnifyingglass", 16, false, enrichContent), 0, Qt::AlignVCenter);
    enrichLine->addWidget(new QLText(QStringLiteral("Enrich a company"), QLFont::body(), QLText::Tone::primary, 1, enrichContent), 1);
    chevron_ = new QLGlyph("chevron.right", 10, false, enrichContent);
    chevron_->setColor(Color::tertiary());
    enrichLine->addWidget(chevron_, 0, Qt::AlignVCenter);
    auto* enrichRow = new QLRowButton(enrichContent, enrichSection_);
    enrichRow->setObjectName(QStringLiteral("leads.enrich"));
    enrichRow->setAccessibleName(QStringLiteral("Enrich a company"));
    connect(enrichRow, &QAbstractButton::clicked, this, [this] {
        if (enrichmentOn()) stack_->push(EnrichCompanyPage{});
    });
    enrichLayout->addWidget(enrichRow);
    enrichLayout->addWidget(new QLText(QStringLiteral("Look up any business by its website, name or work email."), QLFont::footnote(),
                                       QLText::Tone::secondary, 0, enrichSection_));
    column->addWidget(enrichSection_);

    // The leads, as the service orders them: a list with a delegate, so a long list stays fast.
    leadsSection_ = new QWidget(holder);
    auto* leadsLayout = new QVBoxLayout(leadsSection_);
    leadsLayout->setContentsMargins(0, 0, 0, 0);
    leadsLayout->setSpacing(4);
    leadsLayout->addWidget(new QLSectionHeader(QStringLiteral("Newest leads"), std::nullopt, {}, leadsSection_));
    model_ = new LeadListModel(this);
    list_ = new QListView(leadsSection_);
    list_->setObjectName(QStringLiteral("leads.list"));
    list_->setAccessibleName(QStringLiteral("Newest leads"));
    list_->setModel(model_);
    // A view does not take ownership of its delegate, so the list is made its parent.
    list_->setItemDelegate(new LeadRowView(list_));
    list_->setFrameShape(QFrame::NoFrame);
    // The rows lie on the page, not on a white well.
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view can then measure one row and take it for all, which holds because LeadRowView's
    // size does not depend on the row.
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMouseTracking(true);
    // A click opens a lead, and so does Return. Desktops that open items with one click send both
    // `clicked` and `activated` for that click: the second finds the page already open.
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { openLead(index.row()); });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { openLead(index.row()); });
    leadsLayout->addWidget(list_, 1);
    column->addWidget(leadsSection_, 1);

    emptyState_ = new QWidget(holder);
    emptyState_->setObjectName(QStringLiteral("leads.empty"));
    auto* emptyLayout = new QVBoxLayout(emptyState_);
    emptyLayout->setContentsMargins(0, 6, 0, 6);
    emptyLayout->setSpacing(6);
    emptyLayout->addWidget(new QLText(QStringLiteral("No leads yet"), QLFont::headline(), QLText::Tone::primary, 1, emptyState_));
    emptyWords_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 0, emptyState_);
    emptyLayout->addWidget(emptyWords_);
    column->addWidget(emptyState_);

    error_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, holder);
    error_->setObjectName(QStringLiteral("leads.error"));
    column->addWidget(error_);
    // When the list is hidden, this spacer takes the spare height and keeps the texts at the top.
    column->addStretch(0);

    connect(store_, &LeadListStore::changed, this, &LeadsView::render);
    connect(&features_, &ServerFeatures::changed, this, &LeadsView::render);
    render();
}

LeadsView::~LeadsView() = default;

// Enrichment counts as on unless the server features report it missing.
bool LeadsView::enrichmentOn() const { return !features_.isMissing(ServerFeatures::Feature::enrich); }

void LeadsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The tertiary colour of the appearance now in force.
    if (event->type() != QEvent::PaletteChange) return;
    // Both got a fixed colour when they were built, so a new palette does not reach them by
    // itself.
    if (chevron_) chevron_->setColor(Color::tertiary());
    if (refresh_) refresh_->setIcon(QIcon(Glyphs::pixmap("arrow.clockwise", 16, Color::ink(), devicePixelRatioF())));
}

void LeadsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void LeadsView::refresh() {
    // The weak pointer is a parameter, not a capture: the coroutine keeps its parameters, while
    // the captures of this temporary lambda would be gone after the first wait.
    [](QPointer<LeadListStore> store) -> QCoro::Task<> {
        if (store) co_await store->load();
    }(store_);
}

// Leads stay listed while enrichment is off, but do not open. The row must be in range: with 3
// leads, rows 0 to 2 open, and -1, the row of an invalid index, does nothing.
void LeadsView::openLead(int row) {
    // The list lies on the stack's root: once a page covers it, nothing of it opens another.
    if (!enrichmentOn() || stack_->depth() > 0 || row < 0 || row >= model_->leads().size()) return;
    stack_->push(model_->leads().at(row));
}

void LeadsView::render() {
    const bool on = enrichmentOn();
    enrichSection_->setVisible(on);
    const QList<QLLead>& leads = store_->leads();
    // Kept by lead id: an unchanged answer touches no row, and the current row and scroll stay.
    model_->setLeads(leads);
    list_->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    leadsSection_->setVisible(!leads.isEmpty());
    // Before a load has ended or after a failed one, an empty list does not mean there are no
    // leads, so "No leads yet" waits for a load without error.
    emptyState_->setVisible(store_->loaded() && leads.isEmpty() && !store_->error());
    emptyWords_->setText(on ? QStringLiteral("New leads from your website, calls and forms show here. You can still enrich any company above.")
                            : QStringLiteral("New leads from your website, calls and forms show here."));
    // The error does not hide the list: leads the store still holds stay in view above it.
    error_->setVisible(store_->error().has_value());
    error_->setText(store_->error().value_or(QString()));
}

#include "moc_LeadsView.cpp"
