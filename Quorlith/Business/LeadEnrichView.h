#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/EnrichRecords.h"

#include <QPointer>
#include <QWidget>

class EnrichRunRow;
class EnrichStore;
class EnrichmentSections;
class QLForm;
class QLText;

// One lead's page: what the lead record says, its latest enrichment (loaded each time the page shows),
// and a run that sends only the lead's id. Each opening makes a new store.
class LeadEnrichView final : public QWidget {
    Q_OBJECT
public:
    LeadEnrichView(QLLead lead, API api, QWidget* parent = nullptr);
    ~LeadEnrichView() override;

    [[nodiscard]] EnrichStore& store() const { return *store_; }
    [[nodiscard]] EnrichRunRow* runRow() const { return runRow_; }
    // The lead's business, else its name, else "Lead".
    [[nodiscard]] static QString titleOf(const QLLead& lead);

    // Enriches the lead; nothing while a run is under way.
    void enrich();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    QLLead lead_;
    std::unique_ptr<EnrichStore> store_;
    QLForm* form_;
    EnrichRunRow* runRow_;
    QWidget* errorSection_;
    QLText* error_;
    QWidget* resultHolder_;
    QWidget* resultSection_;
    QPointer<EnrichmentSections> sections_;
};
