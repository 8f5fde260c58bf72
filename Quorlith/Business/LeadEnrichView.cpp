/*
 * Builds one lead's page once, from the fields the lead carries, and lets the store drive what
 * changes after that. Showing the page asks the store for the latest enrichment and pressing the
 * run row asks for a new one; neither waits for the answer. render(), connected to the store's
 * `changed`, then reads the running state, the error and the result afresh, and keeps nothing
 * between calls but the sections of the last result.
 */
#include "Quorlith/Business/LeadEnrichView.h"

#include "Quorlith/Business/EnrichRunRow.h"
#include "Quorlith/Business/EnrichmentSections.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Business/EnrichStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A labelled fact of the lead; `selectable` lets the owner copy it (an address, a number).
QWidget* leadRow(const QString& label, const QString& value, bool selectable) {
    auto* row = new QWidget;
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 10, 0, 10);
    line->addWidget(new QLText(label, QLFont::body(), QLText::Tone::primary, 1, row));
    line->addStretch(1);
    auto* shown = new QLabel(value, row);
    // QLabel guesses at rich text by default; as plain text, a value that holds HTML tags is shown
    // letter for letter.
    shown->setTextFormat(Qt::PlainText);
    shown->setFont(QLFont::body());
    shown->setWordWrap(true);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (selectable) shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(shown);
    return row;
}

}  // namespace

LeadEnrichView::LeadEnrichView(QLLead lead, API api, QWidget* parent)
    : QWidget(parent), lead_(std::move(lead)), store_(std::make_unique<EnrichStore>(std::move(api))) {
    setObjectName(QStringLiteral("lead.page"));
    setWindowTitle(titleOf(lead_));
    // A paid lookup of the result that loads names this lead, before any run on this page.
    QLEnrichRequest named;
    named.leadId = lead_.id;
    store_->startFrom(named);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    form_ = new QLForm(this);
    layout->addWidget(form_);

    // A field the lead lacks adds no row. The source is not optional, so the section has at least
    // one: a lead with just a name and an email gives Name, Email and Came from.
    QList<QWidget*> facts;
    if (lead_.name) facts.append(leadRow(QStringLiteral("Name"), *lead_.name, false));
    if (lead_.business) facts.append(leadRow(QStringLiteral("Business"), *lead_.business, false));
    if (lead_.email) facts.append(leadRow(QStringLiteral("Email"), *lead_.email, true));
    if (lead_.phone) facts.append(leadRow(QStringLiteral("Phone"), *lead_.phone, true));
    facts.append(leadRow(QStringLiteral("Came from"), lead_.source, false));
    if (lead_.asked) {
        auto* asked = new QLText(*lead_.asked, QLFont::subheadline(), QLText::Tone::secondary, 0);
        asked->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        asked->setContentsMargins(0, 8, 0, 8);
        facts.append(asked);
    }
    form_->addSection(QStringLiteral("Lead"), facts);

    runRow_ = new EnrichRunRow(SymbolName("magnifyingglass"));
    runRow_->setObjectName(QStringLiteral("lead.enrich"));
    connect(runRow_, &EnrichRunRow::pressed, this, &LeadEnrichView::enrich);
    form_->addSection(std::nullopt, {runRow_},
                      QStringLiteral("Finds their website, phones, emails, social profiles, industry, size and location from public sources, "
                                     "each with where it came from."));

    error_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0);
    error_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    error_->setObjectName(QStringLiteral("lead.error"));
    // The section is kept as well as its text, so render() can hide the whole of it while there is
    // no error.
    errorSection_ = form_->addSection(std::nullopt, {error_});
    resultHolder_ = new QWidget;
    resultHolder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* resultLayout = new QVBoxLayout(resultHolder_);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultSection_ = form_->addSection(std::nullopt, {resultHolder_});

    // No signal has come yet, so the first state is drawn by hand: the store's error and result
    // decide which sections start hidden.
    connect(store_.get(), &EnrichStore::changed, this, &LeadEnrichView::render);
    render();
}

// Defined here, where EnrichStore is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
LeadEnrichView::~LeadEnrichView() = default;

QString LeadEnrichView::titleOf(const QLLead& lead) {
    if (lead.business) return *lead.business;
    if (lead.name) return *lead.name;
    return QStringLiteral("Lead");
}

void LeadEnrichView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The lambda captures nothing: it is gone once this statement ends, while the coroutine may
    // still wait, so what it needs goes in as parameters, which the coroutine keeps. A lead with
    // id 42 is asked for as "lead:42".
    [](QPointer<EnrichStore> store, QString subject) -> QCoro::Task<> {
        if (store) co_await store->loadLatest(std::move(subject));
    }(store_.get(), QStringLiteral("lead:") + lead_.id);
}

void LeadEnrichView::enrich() {
    if (store_->running()) return;
    QLEnrichRequest request;
    request.leadId = lead_.id;
    [](QPointer<EnrichStore> store, QLEnrichRequest sent) -> QCoro::Task<> {
        if (store) co_await store->enrich(std::move(sent));
    }(store_.get(), request);
}

void LeadEnrichView::render() {
    const bool running = store_->running();
    const QString label = running ? QStringLiteral("Looking it up") : store_->result() ? QStringLiteral("Enrich again") : QStringLiteral("Enrich");
    runRow_->show(label, !running, running);
    errorSection_->setVisible(store_->error().has_value());
    error_->setText(store_->error().value_or(QString()));
    const std::optional<QLEnrichment>& result = store_->result();
    // A new result is a new set of sections; the old ones hand the keyboard to them as they go.
    if (!sections_ || !result || sections_->enrichment() != *result) {
        // An equal result leaves the sections as they are, so a change of the error or the running
        // state alone does not rebuild them. The old ones are held until the new ones exist, since
        // the handover takes both.
        QPointer<EnrichmentSections> old = sections_;
        sections_ = nullptr;
        if (result) {
            sections_ = new EnrichmentSections(*result, *store_, resultHolder_);
            resultHolder_->layout()->addWidget(sections_);
        }
        retireWidget(old, sections_);
    }
    resultSection_->setVisible(result.has_value());
}

#include "moc_LeadEnrichView.cpp"
