#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/EnrichRecords.h"

#include <QMetaType>
#include <QWidget>

class LeadListModel;
class LeadListStore;
class NavStack;
class Preferences;
class QLGlyph;
class QLTipRow;
class QLText;
class QListView;
class QToolButton;
class ServerFeatures;

// The company form, as a page of the leads screen's stack.
struct EnrichCompanyPage {
    friend bool operator==(const EnrichCompanyPage&, const EnrichCompanyPage&) = default;
};
Q_DECLARE_METATYPE(EnrichCompanyPage)

// The Leads place: the leads that came in from the business's website, calls and forms, newest first as
// the service orders them, and the way into enrichment: "Enrich a company" and, for each lead, its page.
// Enrichment shows unless the service is known to lack it. The list loads each time the screen shows and
// on Refresh (F5); a failure keeps the rows above it.
class LeadsView final : public QWidget {
    Q_OBJECT
public:
    // Without a store the screen makes its own.
    LeadsView(API api, ServerFeatures& features, LeadListStore* store = nullptr, QWidget* parent = nullptr);
    // With the app's preferences the enrichment part shows its tip ("Enrich a lead").
    LeadsView(API api, ServerFeatures& features, Preferences& preferences, QWidget* parent = nullptr);
    ~LeadsView() override;

    [[nodiscard]] LeadListStore& store() const { return *store_; }
    [[nodiscard]] NavStack* stack() const { return stack_; }
    [[nodiscard]] QListView* list() const { return list_; }
    [[nodiscard]] bool enrichmentOn() const;

    [[nodiscard]] QLTipRow* tip() const { return tip_; }

    void refresh();
    // Opens the lead's page (only while enrichment is on, and only from the list: never over a page
    // already pushed).
    void openLead(int row);

Q_SIGNALS:
    // The gear: the host shows the settings sheet of this screen.
    void settingsRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();

    QLGlyph* chevron_ = nullptr;
    QToolButton* refresh_ = nullptr;

    API api_;
    ServerFeatures& features_;
    std::unique_ptr<LeadListStore> ownStore_;
    LeadListStore* store_;
    NavStack* stack_;
    QWidget* enrichSection_;
    QWidget* leadsSection_;
    QListView* list_;
    LeadListModel* model_;
    QWidget* emptyState_;
    QLText* emptyWords_;
    QLText* error_;
    QLTipRow* tip_ = nullptr;
};
