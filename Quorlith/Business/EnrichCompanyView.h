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
class QLineEdit;

// "Enrich a company": what the owner knows of any business (its website, its name, a work email, its
// city and state), a run, and what public sources said right below. Each opening makes a new store, so
// it starts empty; nothing is loaded on opening.
class EnrichCompanyView final : public QWidget {
    Q_OBJECT
public:
    explicit EnrichCompanyView(API api, QWidget* parent = nullptr);
    ~EnrichCompanyView() override;

    [[nodiscard]] EnrichStore& store() const { return *store_; }
    [[nodiscard]] const QLEnrichRequest& request() const { return req_; }
    [[nodiscard]] EnrichRunRow* runRow() const { return runRow_; }

    // Starts a lookup of what was typed; nothing while one runs or while there is nothing to look up.
    void run();

private:
    void render();

    std::unique_ptr<EnrichStore> store_;
    QLEnrichRequest req_;
    QLForm* form_;
    QLineEdit* website_;
    EnrichRunRow* runRow_;
    QWidget* errorSection_;
    QLText* error_;
    QWidget* resultHolder_;
    QWidget* resultSection_;
    QPointer<EnrichmentSections> sections_;
};
