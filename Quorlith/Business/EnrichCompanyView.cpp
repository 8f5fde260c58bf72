/*
 * Collects what is typed into four fields in one request, runs it through a store the view owns
 * and shows the outcome below. Typing updates the request and calls render(); the store's changed
 * signal calls it too, so the run row, the error and the result are set in one place. run() only
 * starts the lookup and leaves all display to those signals. The result widgets are replaced only
 * when the result itself differs.
 */
#include "Quorlith/Business/EnrichCompanyView.h"

#include "Quorlith/Business/EnrichRunRow.h"
#include "Quorlith/Business/EnrichmentSections.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Business/EnrichStore.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The prompt is also the accessible name, since the field has no label of its own.
QLineEdit* field(const QString& prompt, const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(prompt);
    edit->setAccessibleName(prompt);
    edit->setFrame(false);
    edit->setMinimumHeight(40);
    return edit;
}

}  // namespace

EnrichCompanyView::EnrichCompanyView(API api, QWidget* parent)
    : QWidget(parent), store_(std::make_unique<EnrichStore>(std::move(api))) {
    setObjectName(QStringLiteral("enrich.company"));
    setWindowTitle(QStringLiteral("Enrich a company"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    form_ = new QLForm(this);
    layout->addWidget(form_);

    website_ = field(QStringLiteral("Website, like bluepipeplumbing.com"), QStringLiteral("enrich.website"), nullptr);
    QLineEdit* company = field(QStringLiteral("Company name"), QStringLiteral("enrich.companyName"), nullptr);
    QLineEdit* email = field(QStringLiteral("Work email"), QStringLiteral("enrich.email"), nullptr);
    QLineEdit* location = field(QStringLiteral("City and state, to tell apart same names"), QStringLiteral("enrich.location"), nullptr);
    // Typed as it stands, spaces and all: the store trims what it sends. An emptied field holds an empty
    // text, which counts as nothing.
    const std::pair<QLineEdit*, std::optional<QString> QLEnrichRequest::*> bound[] = {
        {website_, &QLEnrichRequest::website}, {company, &QLEnrichRequest::company},
        {email, &QLEnrichRequest::email},      {location, &QLEnrichRequest::location}};
    // Each field is paired with a pointer to the request member it fills, so one handler serves
    // all four. textEdited reports the user's edits only; text set from code would not reach the
    // request.
    for (const auto& [edit, member] : bound)
        connect(edit, &QLineEdit::textEdited, this, [this, member](const QString& text) {
            req_.*member = text;
            render();
        });
    runRow_ = new EnrichRunRow(std::nullopt);
    runRow_->setObjectName(QStringLiteral("enrich.run"));
    connect(runRow_, &EnrichRunRow::pressed, this, &EnrichCompanyView::run);
    form_->addSection(std::nullopt, {website_, company, email, location, runRow_},
                      QStringLiteral("Reads their own public website, the public domain record and a mail check. Free. Your model writes the summary."));

    error_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0);
    error_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    error_->setObjectName(QStringLiteral("enrich.error"));
    errorSection_ = form_->addSection(std::nullopt, {error_});
    resultHolder_ = new QWidget;
    resultHolder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* resultLayout = new QVBoxLayout(resultHolder_);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultSection_ = form_->addSection(std::nullopt, {resultHolder_});

    connect(store_.get(), &EnrichStore::changed, this, &EnrichCompanyView::render);
    // Sets the first state by hand: the error and result sections are hidden and the row waits for
    // input.
    render();
}

// Defined here because unique_ptr needs the complete EnrichStore to delete it, and the header only
// declares that class.
EnrichCompanyView::~EnrichCompanyView() = default;

void EnrichCompanyView::run() {
    // The row stays pressable while grey, so the press has to be turned away here.
    if (store_->running() || req_.isEmpty()) return;
    website_->clearFocus();
    // Not tied to the screen: a lookup under way runs to its end in the store.
    [](QPointer<EnrichStore> store, QLEnrichRequest request) -> QCoro::Task<> {
        // The request is the coroutine's own copy: typing during a lookup changes the next run,
        // not this one.
        if (store) co_await store->enrich(std::move(request));
    }(store_.get(), req_);
}

void EnrichCompanyView::render() {
    const bool running = store_->running();
    // The row can start a run only when none is under way and something was entered; the spinner
    // follows `running` alone.
    runRow_->show(running ? QStringLiteral("Looking it up") : QStringLiteral("Enrich"), !running && !req_.isEmpty(), running);
    errorSection_->setVisible(store_->error().has_value());
    error_->setText(store_->error().value_or(QString()));
    const std::optional<QLEnrichment>& result = store_->result();
    // A new result is a new set of sections; the old ones hand the keyboard to them as they go.
    if (!sections_ || !result || sections_->enrichment() != *result) {
        // Signals that leave the result unchanged skip this block, so an opened source list or a
        // text selection survives them. Without a result it only takes away what was shown before.
        QPointer<EnrichmentSections> old = sections_;
        sections_ = nullptr;
        if (result) {
            sections_ = new EnrichmentSections(*result, *store_, resultHolder_);
            resultHolder_->layout()->addWidget(sections_);
        }
        // Comes after the new sections are in the layout, so there is a place for the focus to go.
        // Both pointers may be null here.
        retireWidget(old, sections_);
    }
    // The whole section is hidden, not just its content, so no empty section stays in the form.
    resultSection_->setVisible(result.has_value());
}

#include "moc_EnrichCompanyView.cpp"
