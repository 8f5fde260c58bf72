/*
 * Turns one finished enrichment into titled sections: facts with their sources, what was not
 * found, paid offers and a folded list of the sources asked. The constructor builds everything
 * once from its own copy of the record; a different result needs a new object. Afterwards only the
 * offer buttons follow the store, and the colours follow the palette. A paid lookup goes from an
 * offer row through confirm() to the store. The static helpers turn raw values into the words and
 * links shown.
 */
#include "Quorlith/Business/EnrichmentSections.h"

#include "Quorlith/Business/EnrichRunRow.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLChevron.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/ExternalLink.h"
#include "Quorlith/Stores/Business/EnrichStore.h"
#include "Quorlith/Wire/ServerText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A source run's words: green when it was used, orange when it did not answer, else secondary (in
// the colours of the appearance in force).
void tintRunWords(QLText* words) {
    // The state is kept on the widget as a property, so changeEvent() can choose the colour again
    // without the source run at hand.
    const QString state = words->property("state").toString();
    if (state == QLatin1String("used")) words->setColor(Color::positive());
    else if (state == QLatin1String("failed")) words->setColor(Color::caution());
    else words->setColor(std::nullopt);
}

QVBoxLayout* column(QWidget* holder, int spacing) {
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A titled section: its header, its rows with a hairline between them, and an optional footer.
QWidget* section(const std::optional<QString>& title, const QList<QWidget*>& rows, const std::optional<QString>& footer,
                 QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = column(holder, 0);
    // Without a title there is no header and no gap, as for the section of missing facts.
    if (title) {
        layout->addWidget(new QLSectionHeader(*title, std::nullopt, {}, holder));
        layout->addSpacing(4);
    }
    for (int i = 0; i < rows.size(); ++i) {
        // A divider goes before each row but the first: three rows get two, and one row or none
        // gets none.
        if (i > 0) layout->addWidget(new QLRowDivider(0, holder));
        layout->addWidget(rows.at(i));
    }
    if (footer) {
        layout->addSpacing(6);
        layout->addWidget(new QLText(*footer, QLFont::footnote(), QLText::Tone::secondary, 0, holder));
    }
    return holder;
}

// Text the owner can select and copy, as a fact's value shows.
QLabel* selectable(const QString& text, QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Without this QLabel guesses the format and would render a value that looks like markup; here
    // it shows as the characters it holds.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setFont(QLFont::body());
    return label;
}

// "From: <source>": a button that opens the page the fact came from when it has an address that may
// be opened, else plain words.
QWidget* sourceLine(const QString& source, const std::optional<QString>& url, const std::optional<QString>& note, QWidget* parent) {
    const QString text = EnrichmentSections::sourceLineText(source, note);
    const QUrl link = url ? EnrichmentSections::webLink(*url) : QUrl();
    // webLink() answers with an empty QUrl for an address it refuses, and that is not valid, so
    // both a missing and a refused address end as plain words.
    if (!link.isValid()) return new QLText(text, QLFont::caption(), QLText::Tone::secondary, 0, parent);
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(3);
    auto* words = new QLText(text, QLFont::caption(), QLText::Tone::secondary, 0, content);
    line->addWidget(words);
    auto* arrow = new QLGlyph("arrow.up.right", 9, false, content);
    arrow->setObjectName(QStringLiteral("enrich.sourceArrow"));
    arrow->setColor(Color::secondary());
    line->addWidget(arrow, 0, Qt::AlignTop);
    line->addStretch(1);
    auto* button = new QLRowButton(content, parent);
    button->setAccessibleName(text);
    button->setAccessibleDescription(QStringLiteral("Opens the page this came from"));
    // The link is captured by value, as the local one ends with this function. With the button as
    // context, the connection goes when the button does.
    QObject::connect(button, &QAbstractButton::clicked, button, [link] { openExternalLink(link); });
    return button;
}

// A value that opens its link (a site, a phone number, a profile) in link blue; plain text without one.
QWidget* linkValue(const QString& text, const QUrl& link, bool phone, QWidget* parent) {
    // The link decides whether there is a button at all, for phone numbers as well.
    if (!link.isValid()) return selectable(text, parent, Qt::AlignRight);
    auto* button = new EnrichLinkButton(text, parent);
    button->setAccessibleDescription(QStringLiteral("Opens their site"));
    QObject::connect(button, &QAbstractButton::clicked, button, [link, phone, text] {
        // For a phone the shown number is passed on, not the link; the link has then served only
        // to tell that the number can be opened.
        if (phone) openPhoneLink(text);
        else openExternalLink(link);
    });
    return button;
}

// A labelled row: the label at the leading edge, the value at the trailing edge, the source line under it.
QWidget* factRow(const QString& label, QWidget* value, QWidget* source, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = column(row, 3);
    layout->setContentsMargins(0, 8, 0, 8);
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    line->addWidget(new QLText(label, QLFont::body(), QLText::Tone::primary, 1, row), 0, Qt::AlignTop);
    line->addStretch(1);
    // Callers make the value and the source line without a parent; from here the row owns them and
    // deletes them with itself.
    value->setParent(row);
    line->addWidget(value, 0, Qt::AlignTop | Qt::AlignRight);
    layout->addLayout(line);
    source->setParent(row);
    layout->addWidget(source);
    return row;
}

QWidget* factRow(const QString& label, const QLEnrichField& fact, QWidget* parent) {
    // The plain case: the value can be selected but does not open anything, and only the source
    // line may be a link.
    return factRow(label, selectable(fact.value, nullptr, Qt::AlignRight), sourceLine(fact.source, fact.url, std::nullopt, nullptr), parent);
}

QString mailNote(const std::optional<bool>& mailOk) {
    // An unchecked address gives an empty text, which the caller turns into no note. It must not
    // read like "takes no mail", which is a real finding.
    if (!mailOk) return {};
    return *mailOk ? QStringLiteral("Its domain takes mail") : QStringLiteral("Its domain takes no mail");
}

}  // namespace

EnrichmentSections::EnrichmentSections(QLEnrichment e, EnrichStore& store, QWidget* parent)
    : QWidget(parent), e_(std::move(e)), store_(&store) {
    setObjectName(QStringLiteral("enrich.result"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = column(this, 28);

    // Business: always there, even with none of its rows.
    QList<QWidget*> business;
    if (e_.company) business.append(factRow(QStringLiteral("Company"), *e_.company, this));
    // The row shows the shortened text but builds its link from the full value, so shortening
    // cannot change where a press leads.
    if (e_.website)
        business.append(factRow(QStringLiteral("Website"), linkValue(websiteText(e_.website->value), webLink(e_.website->value), false, nullptr),
                                sourceLine(e_.website->source, e_.website->url, std::nullopt, nullptr), this));
    // The summary comes first; the description stands in when there is none. The reference binds
    // to a member of `e_`, so nothing is copied.
    const std::optional<QLEnrichField>& told = e_.summary ? e_.summary : e_.description;
    if (told) {
        auto* block = new QWidget(this);
        auto* blockLayout = column(block, 4);
        blockLayout->setContentsMargins(0, 10, 0, 10);
        blockLayout->addWidget(selectable(told->value, block));
        // The model is named only when its summary is what shows. A description stays without this
        // note even if the record names a model.
        const std::optional<QString> note =
            e_.summary && e_.model ? std::optional<QString>(QStringLiteral("Written by ") + *e_.model) : std::nullopt;
        blockLayout->addWidget(sourceLine(told->source, told->url, note, block));
        business.append(block);
    }
    layout->addWidget(section(QStringLiteral("Business"), business, std::nullopt, this));

    QList<QWidget*> details;
    // Holds pointers to the optionals so that the loop can test each fact without copying it;
    // absent facts add no row.
    const std::pair<QString, const std::optional<QLEnrichField>*> detailFacts[] = {
        {QStringLiteral("Industry"), &e_.industry}, {QStringLiteral("Size"), &e_.size}, {QStringLiteral("Location"), &e_.location},
        {QStringLiteral("Founded"), &e_.founded},   {QStringLiteral("Domain registered"), &e_.domainSince}};
    for (const auto& [label, fact] : detailFacts)
        if (*fact) details.append(factRow(label, **fact, this));
    // Unlike Business, this section and the two after it are left out when they have no rows, so
    // no bare header appears.
    if (!details.isEmpty()) layout->addWidget(section(QStringLiteral("Details"), details, std::nullopt, this));

    QList<QWidget*> reach;
    for (const QLEnrichField& phone : e_.phones)
        reach.append(factRow(QStringLiteral("Phone"), linkValue(phone.value, phoneLink(phone.value), true, nullptr),
                             sourceLine(phone.source, phone.url, std::nullopt, nullptr), this));
    for (const QLEnrichEmail& email : e_.emails) {
        // The note belongs to this one address, so two addresses in the same section can carry
        // different findings.
        const QString note = mailNote(email.mailOk);
        reach.append(factRow(QStringLiteral("Email"), selectable(email.value, nullptr, Qt::AlignRight),
                             sourceLine(email.source, email.url, note.isEmpty() ? std::nullopt : std::optional<QString>(note), nullptr), this));
    }
    if (!reach.isEmpty()) layout->addWidget(section(QStringLiteral("Reach"), reach, std::nullopt, this));

    // Each profile shows without its prefix, while the link is made from the whole value.
    QList<QWidget*> online;
    for (const QLEnrichSocial& social : e_.socials)
        online.append(factRow(socialNetworkLabel(social.network),
                              linkValue(profileText(social.value), webLink(social.value), false, nullptr),
                              sourceLine(social.source, social.url, std::nullopt, nullptr), this));
    if (!online.isEmpty()) layout->addWidget(section(QStringLiteral("Online"), online, std::nullopt, this));

    // Uses the same record as the sections above, so a fact listed as not found has no row there.
    // The section disappears when nothing on the list is missing.
    const QStringList missing = missingFacts(e_);
    if (!missing.isEmpty()) {
        auto* row = new QLText(QStringLiteral("Not found: ") + missing.join(QStringLiteral(", ")) + QLatin1Char('.'), QLFont::footnote(),
                               QLText::Tone::secondary, 0, this);
        row->setObjectName(QStringLiteral("enrich.missing"));
        layout->addWidget(section(std::nullopt, {row},
                                  QStringLiteral("Nothing is filled in by guessing. Only public pages are read, never anything behind a sign-in."),
                                  this));
    }

    if (!e_.offers.isEmpty()) {
        QList<QWidget*> rows;
        for (const QLPaidOffer& offer : e_.offers) {
            auto* content = new QWidget;
            auto* lines = column(content, 3);
            lines->setContentsMargins(0, 8, 0, 8);
            auto* top = new QHBoxLayout;
            top->addWidget(new QLText(offer.name, QLFont::body(), QLText::Tone::primary, 1, content), 1);
            // The amount is an estimate given as an upper limit; the accessible name below repeats
            // it, so it is also read aloud before a press.
            top->addWidget(new QLText(QStringLiteral("At most ") + enrichMoney(offer.estimateUsd), QLFont::subheadline(),
                                      QLText::Tone::secondary, 1, content));
            lines->addLayout(top);
            lines->addWidget(new QLText(QStringLiteral("Can fill ") + offer.fills.join(QStringLiteral(", ")), QLFont::caption(),
                                        QLText::Tone::secondary, 1, content));
            auto* button = new QLRowButton(content, this);
            button->setObjectName(QStringLiteral("enrich.offer.") + offer.source);
            button->setAccessibleName(offer.name + QStringLiteral(", at most ") + enrichMoney(offer.estimateUsd));
            // `offer` is copied into the handler. It refers to an element of the list only during
            // the loop, and a press comes much later.
            connect(button, &QAbstractButton::clicked, this, [this, offer] { confirm(offer); });
            // updateOffers() switches the rows in this list, so a button left out of it would stay
            // enabled during a lookup.
            offerRows_.append(button);
            rows.append(button);
        }
        layout->addWidget(section(QStringLiteral("Paid lookups"), rows,
                                  QStringLiteral("Each one runs only after you say yes, and its cost shows in Usage."), this));
    }

    // How this was found: folded at first.
    auto* sources = new QWidget(this);
    auto* sourcesLayout = column(sources, 0);
    auto* toggle = new QToolButton(sources);
    toggle->setObjectName(QStringLiteral("enrich.sources"));
    toggle->setText(QStringLiteral("How this was found"));
    toggle->setAccessibleName(QStringLiteral("How this was found"));
    toggle->setCheckable(true);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toggle->setFont(QLFont::body(QFont::DemiBold));
    toggle->setCursor(Qt::PointingHandCursor);
    // The kit's disclosure chevron after the title says that it opens; it turns down while open.
    auto* opener = new QHBoxLayout;
    opener->setContentsMargins(0, 0, 0, 0);
    opener->setSpacing(2);
    opener->addWidget(toggle, 0, Qt::AlignVCenter);
    auto* chevron = new QLChevron(QLFont::footnote().pixelSize(), sources);
    chevron->setObjectName(QStringLiteral("enrich.sources.chevron"));
    opener->addWidget(chevron, 0, Qt::AlignVCenter);
    opener->addStretch(1);
    sourcesLayout->addLayout(opener);
    auto* runs = new QWidget(sources);
    auto* runsLayout = column(runs, 0);
    for (const QLEnrichSourceRun& run : e_.sources) {
        auto* row = new QWidget(runs);
        auto* rowLayout = column(row, 2);
        rowLayout->setContentsMargins(0, 5, 0, 5);
        auto* top = new QHBoxLayout;
        top->addWidget(new QLText(run.name, QLFont::subheadline(QFont::Medium), QLText::Tone::primary, 1, row), 1);
        auto* words = new QLText(sourceRunWords(run), QLFont::caption(), QLText::Tone::secondary, 1, row);
        words->setObjectName(QStringLiteral("enrich.runWords"));
        // The property has to be set before tintRunWords() reads it; with none set, the words
        // would get the plain colour whatever the state.
        words->setProperty("state", run.state);
        tintRunWords(words);
        top->addWidget(words);
        rowLayout->addLayout(top);
        rowLayout->addWidget(new QLText(run.detail, QLFont::caption(), QLText::Tone::secondary, 0, row));
        runsLayout->addWidget(row);
    }
    // toggled() fires only on a change, so the folded start is set by hand to match the unchecked
    // button.
    runs->setVisible(false);
    sourcesLayout->addWidget(runs);
    // The list is the connection's context, and both captured widgets are children of `sources`,
    // so they last as long as the button that signals.
    connect(toggle, &QToolButton::toggled, runs, [chevron, runs](bool open) {
        runs->setVisible(open);
        chevron->setOpen(open);
    });
    sourcesLayout->addSpacing(6);
    auto* checked = new QLText(checkedLine(e_), QLFont::footnote(), QLText::Tone::secondary, 0, sources);
    checked->setObjectName(QStringLiteral("enrich.checked"));
    sourcesLayout->addWidget(checked);
    // The record says whether it was stored. When it was not, the line is added under the result,
    // which shows in full either way.
    if (!e_.saved) {
        // The footer's two lines stand 2 apart.
        sourcesLayout->addSpacing(2);
        sourcesLayout->addWidget(new QLText(QStringLiteral("Not saved yet: the database change for enrichments is waiting. The result above is complete."),
                                            QLFont::footnote(), QLText::Tone::secondary, 0, sources));
    }
    layout->addWidget(sources);

    connect(&store, &EnrichStore::changed, this, &EnrichmentSections::updateOffers);
    // A lookup may already be under way when these sections are made, and its start was signalled
    // before the connection existed. Without this call the offers would stay enabled until the
    // next change.
    updateOffers();
}

void EnrichmentSections::changeEvent(QEvent* event) {
    // The base class handles the event first; the other kinds of change need nothing more here.
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    // The secondary colour of the appearance now in force, for the source lines' arrows.
    for (QLGlyph* arrow : findChildren<QLGlyph*>(QStringLiteral("enrich.sourceArrow"))) arrow->setColor(Color::secondary());
    // Both searches go by object name and reach nested children. A coloured widget made without
    // its name would keep the old appearance's colour.
    for (QLText* words : findChildren<QLText*>(QStringLiteral("enrich.runWords"))) tintRunWords(words);
}

void EnrichmentSections::updateOffers() {
    // A store that is gone counts as not running: the rows stay enabled, and confirm() turns the
    // press away.
    const bool running = store_ && store_->running();
    for (QAbstractButton* row : offerRows_) row->setEnabled(!running);
}

void EnrichmentSections::confirm(const QLPaidOffer& offer) {
    // Checked again at the press, so no question is asked for a lookup that could not start now.
    if (!store_ || store_->running()) return;
    // Parented to the window, not to these sections: a new result may replace them while it is open.
    auto* box = new QLConfirmSheet(QStringLiteral("Look this up with ") + offer.name + QLatin1Char('?'), offer.words, window());
    box->setObjectName(QStringLiteral("enrich.confirm"));
    box->addButton(QStringLiteral("Not now"), QLConfirmSheet::Role::cancel);
    QLButton* yes = box->addButton(QStringLiteral("Look it up for at most ") + enrichMoney(offer.estimateUsd), QLConfirmSheet::Role::confirm);
    box->setDefaultButton(yes);
    // The handler holds the store through its own QPointer and does not capture `this`, because
    // the sheet can outlast these sections. The pointer turns null if the store goes first.
    QPointer<EnrichStore> store = store_;
    connect(box, &QLConfirmSheet::buttonClicked, box, [store, yes, offer](QAbstractButton* clicked) {
        // Any button other than the confirming one ends here without a lookup or a cost.
        if (clicked != yes || !store) return;
        // Not tied to the sections: the lookup runs to its end and lands in the store.
        [](QPointer<EnrichStore> owner, QLPaidOffer paid) -> QCoro::Task<> {
            // Pointer and offer are parameters, copied into the coroutine's frame, so the lookup
            // does not depend on the handler or the sheet that started it.
            if (owner) co_await owner->runPaid(paid);
        }(store, offer);
    });
    QLSheetCard::present(*box, window());
}

// The order here is the order in the sentence. With only size and phone absent the line reads "Not
// found: size, phone." Company, founding year and domain date are not reported, although their
// rows are left out when absent.
QStringList EnrichmentSections::missingFacts(const QLEnrichment& e) {
    QStringList missing;
    if (!e.website) missing.append(QStringLiteral("website"));
    if (!e.industry) missing.append(QStringLiteral("industry"));
    if (!e.size) missing.append(QStringLiteral("size"));
    if (!e.location) missing.append(QStringLiteral("location"));
    if (e.phones.isEmpty()) missing.append(QStringLiteral("phone"));
    if (e.emails.isEmpty()) missing.append(QStringLiteral("email"));
    if (e.socials.isEmpty()) missing.append(QStringLiteral("social profiles"));
    return missing;
}

QString EnrichmentSections::sourceRunWords(const QLEnrichSourceRun& run) {
    // An amount is added only when it is known and above zero: a cost of 0 or none at all both
    // read "Used".
    if (run.state == QLatin1String("used"))
        return run.costUsd && *run.costUsd > 0 ? QStringLiteral("Used, ") + enrichMoney(*run.costUsd) : QStringLiteral("Used");
    // Built once, on the first call that gets past the "used" case, and shared by later calls.
    static const QHash<QString, QString> words = {
        {QStringLiteral("nothing_found"), QStringLiteral("Nothing found")}, {QStringLiteral("failed"), QStringLiteral("Did not answer")},
        {QStringLiteral("skipped"), QStringLiteral("Skipped")},             {QStringLiteral("needs_key"), QStringLiteral("Not set up")},
        {QStringLiteral("off"), QStringLiteral("Off")},                     {QStringLiteral("available"), QStringLiteral("Paid, on request")}};
    // A state not in the table is shown as the service sent it, so a new one still appears instead
    // of leaving the row blank.
    return words.value(run.state, run.state);
}

QString EnrichmentSections::checkedLine(const QLEnrichment& e) {
    // Zero is stated in words, so the line says openly that the check was free.
    const QString spent = e.costUsd > 0 ? QStringLiteral(", spent ") + enrichMoney(e.costUsd) : QStringLiteral(", nothing spent");
    return QStringLiteral("Checked ") + shortDateTimeText(e.checkedAt) + spent + QLatin1Char('.');
}

QString EnrichmentSections::sourceLineText(const QString& source, const std::optional<QString>& note) {
    // The note follows as its own sentence, in the pattern "From: source. Note"; without one the
    // text ends after the label.
    QString text = QStringLiteral("From: ") + enrichSourceLabel(source);
    if (note) text += QStringLiteral(". ") + *note;
    return text;
}

QString EnrichmentSections::websiteText(const QString& value) {
    QString text = value;
    text.remove(QStringLiteral("https://"));
    // The two loops trim slashes at the ends and leave those inside: "//shop//" stops at start 2
    // and end 6 and gives "shop". For a text of slashes alone both meet at the end and the result
    // is empty, since each loop checks start against end before it reads a character.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char('/')) ++start;
    while (end > start && text.at(end - 1) == QLatin1Char('/')) --end;
    return text.mid(start, end - start);
}

QString EnrichmentSections::profileText(const QString& value) {
    QString text = value;
    text.remove(QStringLiteral("https://"));
    // Runs after the scheme is gone. Slashes are kept, unlike in websiteText(), so the path that
    // names the profile stays whole.
    text.remove(QStringLiteral("www."));
    return text;
}

// Callers take an invalid result to mean "show plain text", so a refused value returns an empty
// QUrl and no error.
QUrl EnrichmentSections::webLink(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) return {};
    // A bare host name gets https in front; a value that already has a scheme keeps it and is
    // judged below.
    const QUrl url(trimmed.contains(QLatin1String("://")) ? trimmed : QStringLiteral("https://") + trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return {};
    return url;
}

#include "moc_EnrichmentSections.cpp"
