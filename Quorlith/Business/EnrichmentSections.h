#pragma once

#include "Quorlith/Wire/EnrichRecords.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

class EnrichStore;
class QAbstractButton;

// One enrichment result as a run of sections, the way the company form and a lead's page show it below
// their own: the business, details, ways to reach them, profiles online, what was not found, the paid
// lookups (each run only after the owner confirms its cost ceiling) and how it was found. Every fact
// names its source and opens the page it came from. Made again by the caller whenever the store's result
// changes; the sections never change the result themselves.
class EnrichmentSections final : public QWidget {
    Q_OBJECT
public:
    EnrichmentSections(QLEnrichment e, EnrichStore& store, QWidget* parent = nullptr);

    [[nodiscard]] const QLEnrichment& enrichment() const { return e_; }
    // The paid lookups' rows, in the order of the offers.
    [[nodiscard]] const QList<QAbstractButton*>& offerRows() const { return offerRows_; }

    // What the sections show, as words.
    // The facts that were looked for and not found: "website", "industry", "size", "location", "phone",
    // "email", "social profiles", in that order.
    [[nodiscard]] static QStringList missingFacts(const QLEnrichment& e);
    // How a consulted source went ("Used, $0.12", "Did not answer", or the service's own word).
    [[nodiscard]] static QString sourceRunWords(const QLEnrichSourceRun& run);
    // "Checked <time>, nothing spent." or "Checked <time>, spent $0.12.".
    [[nodiscard]] static QString checkedLine(const QLEnrichment& e);
    // "From: <source's words>" and, with a note, ". <note>".
    [[nodiscard]] static QString sourceLineText(const QString& source, const std::optional<QString>& note);
    // The website without "https://" and without slashes at either end.
    [[nodiscard]] static QString websiteText(const QString& value);
    // A profile without "https://" and "www.".
    [[nodiscard]] static QString profileText(const QString& value);
    // The address a scraped value opens: http and https only, "https://" put in front of a value with no
    // scheme; invalid for anything else, which then shows as plain text.
    [[nodiscard]] static QUrl webLink(const QString& value);

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateOffers();
    void confirm(const QLPaidOffer& offer);

    QLEnrichment e_;
    QPointer<EnrichStore> store_;
    QList<QAbstractButton*> offerRows_;
};
