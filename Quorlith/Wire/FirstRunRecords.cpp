/*
 * Reads the first run's JSON into plain values, writes some of them back, cleans the texts a read
 * found, keeps the draft file and words the failures. A read's answer goes through the loose
 * readers, so an unusable key costs only its own field, while the draft, the arrival and the quick
 * start are read strictly. Optional fields of the written objects are left out when absent.
 * Nothing is held in memory between calls; the draft file alone carries state, written by save,
 * read by load and deleted by removeFile.
 */
#include "Quorlith/Wire/FirstRunRecords.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

// The tab is named because Unicode files it under control characters, not space separators. A line
// feed does not match, so it stops the trimming.
bool isBlank(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

// Narrows a half-open range from both ends, then copies it once. For "  a b " start stops at 2 and
// end at 5, which gives "a b" with its inner space kept. In an all-blank text start runs up to
// end, the second loop has nothing left to do and the result is empty.
template <class Test>
QString trimBy(const QString& text, Test test) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && test(text.at(start))) ++start;
    while (end > start && test(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

// An absent list and a list of blanks both give an empty list. Order and duplicates stay: " a ", a
// tab and "a" become "a", "a".
QStringList cleanList(const std::optional<QStringList>& items) {
    QStringList clean;
    if (!items) return clean;
    for (const QString& item : *items) {
        const QString trimmed = trimBlanks(item);
        if (!trimmed.isEmpty()) clean.append(trimmed);
    }
    return clean;
}

}  // namespace

bool isBlankOrLineBreak(QChar c) {
    const ushort u = c.unicode();
    // These are control characters by category, so the separator test below would miss them. That
    // test in turn catches U+2028 and U+2029.
    if (u == 0x09 || (u >= 0x0A && u <= 0x0D) || u == 0x85) return true;
    const QChar::Category category = c.category();
    return category == QChar::Separator_Space || category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
}

// The two rules differ at line breaks: a line feed followed by "5 " keeps the line feed here and
// comes out as "5" from the function below.
QString trimBlanks(const QString& text) { return trimBy(text, isBlank); }
QString trimBlanksAndLineBreaks(const QString& text) { return trimBy(text, isBlankOrLineBreak); }

// --- FirstRunAsk ------------------------------------------------------------------------------------

QJsonObject FirstRunAsk::toJson() const {
    QJsonObject object{{QStringLiteral("business"), business}};
    // Presence decides, not content: an empty text or an empty list that is set is still sent.
    if (website) object.insert(QStringLiteral("website"), *website);
    if (links) object.insert(QStringLiteral("links"), QJsonArray::fromStringList(*links));
    if (about) object.insert(QStringLiteral("about"), *about);
    return object;
}

// --- FirstRunAnswer ---------------------------------------------------------------------------------

FirstRunAnswer::Page FirstRunAnswer::Page::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    Page page;
    page.title = reader.optString(QStringLiteral("title")).value_or(QString());
    // The title must be read first, because it stands in for a missing id: a page with only the
    // title "Prices" gets the id "Prices". With neither key both are empty.
    page.id = reader.optString(QStringLiteral("id")).value_or(page.title);
    page.summary = reader.optString(QStringLiteral("summary"));
    return page;
}

FirstRunAnswer::Facts FirstRunAnswer::Facts::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    // The values fill the struct by position, so their order must follow the declaration. Several
    // share a type, and a swap would compile and mix up the fields.
    return {reader.optString(QStringLiteral("about")), reader.optStrings(QStringLiteral("offers")),
            reader.optStrings(QStringLiteral("prices")), reader.optString(QStringLiteral("phone")),
            reader.optString(QStringLiteral("trade"))};
}

FirstRunAnswer::Brand FirstRunAnswer::Brand::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    return {reader.optString(QStringLiteral("logoUrl")), reader.optString(QStringLiteral("color"))};
}

FirstRunAnswer::Timing FirstRunAnswer::Timing::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    // Four numbers of one type, again matched by position alone.
    return {reader.optNumber(QStringLiteral("read")), reader.optNumber(QStringLiteral("write")),
            reader.optNumber(QStringLiteral("pages")), reader.optNumber(QStringLiteral("total"))};
}

FirstRunAnswer FirstRunAnswer::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    FirstRunAnswer answer;
    answer.business = reader.looseString(QStringLiteral("business"));
    answer.website = reader.looseString(QStringLiteral("website"));
    answer.readState = reader.looseString(QStringLiteral("readState"));
    answer.wrote = reader.looseStrings(QStringLiteral("wrote"));
    answer.pages = reader.looseList<Page>(QStringLiteral("pages"));
    answer.facts = reader.looseRecord<Facts>(QStringLiteral("facts"));
    answer.brand = reader.looseRecord<Brand>(QStringLiteral("brand"));
    // A count, or failing that a list whose length is the count.
    const QJsonValue found = reader.value(QStringLiteral("found"));
    // 7 gives 7 and a list of two gives 2, whatever its entries are. An empty list gives 0, which
    // is not the same as absent; 7.5 or a text matches neither branch and leaves the field absent.
    if (found.isDouble() && Json::isIntegral(found)) answer.found = Json::toInteger(found);
    else if (found.isArray()) answer.found = found.toArray().size();
    answer.approvalId = reader.looseString(QStringLiteral("approvalId"));
    answer.ms = reader.looseRecord<Timing>(QStringLiteral("ms"));
    return answer;
}

// Absent facts and facts without offers end alike, as an empty list.
QStringList FirstRunAnswer::cleanOffers() const { return cleanList(facts ? facts->offers : std::nullopt); }
QStringList FirstRunAnswer::cleanPrices() const { return cleanList(facts ? facts->prices : std::nullopt); }

std::optional<QString> FirstRunAnswer::cleanPhone() const {
    if (!facts || !facts->phone) return std::nullopt;
    QString phone = trimBlanks(*facts->phone);
    if (phone.isEmpty()) return std::nullopt;
    return phone;
}

std::optional<QString> FirstRunAnswer::cleanAbout() const {
    if (!facts || !facts->about) return std::nullopt;
    // Uses the wider rule, so an about made only of line breaks counts as absent.
    QString about = trimBlanksAndLineBreaks(*facts->about);
    if (about.isEmpty()) return std::nullopt;
    return about;
}

// Offers, prices, phone and about are judged after cleaning, so blank entries count as nothing,
// while written items and pages count by list length alone. The found count, brand and trade play
// no part: an answer with only a found count of 3 still returns true.
bool FirstRunAnswer::learnedNothing() const {
    return cleanOffers().isEmpty() && cleanPrices().isEmpty() && !cleanPhone() && !cleanAbout() &&
           (!wrote || wrote->isEmpty()) && (!pages || pages->isEmpty());
}

// --- FirstRunDraft ----------------------------------------------------------------------------------

FirstRunDraft FirstRunDraft::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    // The struct's default values never survive here, since each of the seven fields is
    // overwritten or the reading fails.
    FirstRunDraft draft;
    draft.screen = reader.string(QStringLiteral("screen"));
    draft.botName = reader.string(QStringLiteral("botName"));
    draft.botShape = reader.string(QStringLiteral("botShape"));
    draft.botColor = reader.string(QStringLiteral("botColor"));
    draft.link = reader.string(QStringLiteral("link"));
    draft.about = reader.string(QStringLiteral("about"));
    draft.useSentence = reader.boolean(QStringLiteral("useSentence"));
    return draft;
}

QJsonObject FirstRunDraft::toJson() const {
    // These keys must stay the same as those in fromJson. A key renamed on one side only would
    // make load reject the drafts that save writes.
    return {{QStringLiteral("screen"), screen},       {QStringLiteral("botName"), botName},
            {QStringLiteral("botShape"), botShape},   {QStringLiteral("botColor"), botColor},
            {QStringLiteral("link"), link},           {QStringLiteral("about"), about},
            {QStringLiteral("useSentence"), useSentence}};
}

void FirstRunDraft::save(const QString& folder) const {
    // With an empty folder the path below would point to the root of the file system.
    if (folder.isEmpty()) return;
    // The folder holds the user's own words: only the owner may read it.
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so an
    // interrupted save leaves the previous draft in place.
    QSaveFile file(folder + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::WriteOnly)) return;
    // Set before the write, while the file is still empty.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(Json::serialize(toJson()));
    // A failed write is remembered by QSaveFile and makes commit give up, which is why the result
    // of write is not tested above.
    file.commit();
}

void FirstRunDraft::removeFile(const QString& folder) {
    if (folder.isEmpty()) return;
    QFile::remove(folder + QLatin1Char('/') + fileName);
}

std::optional<FirstRunDraft> FirstRunDraft::load(const QString& folder) {
    if (folder.isEmpty()) return std::nullopt;
    QFile file(folder + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Parsing and decoding share one try, so broken JSON and a missing key both end as no draft,
    // the same as a file that cannot be opened.
    try {
        return fromJson(Json::parse(file.readAll()));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// --- FirstRunArrival --------------------------------------------------------------------------------

FirstRunArrival::Page FirstRunArrival::Page::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    return {reader.string(QStringLiteral("id")), reader.string(QStringLiteral("title"))};
}

QJsonObject FirstRunArrival::Page::toJson() const { return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title}}; }

FirstRunArrival FirstRunArrival::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    FirstRunArrival arrival;
    // Only host, approvalId and trade may be missing; the other keys are required.
    arrival.business = reader.string(QStringLiteral("business"));
    arrival.host = reader.optString(QStringLiteral("host"));
    arrival.pages = reader.list<Page>(QStringLiteral("pages"));
    arrival.wrote = reader.strings(QStringLiteral("wrote"));
    arrival.approvalId = reader.optString(QStringLiteral("approvalId"));
    arrival.found = reader.integer(QStringLiteral("found"));
    arrival.at = reader.number(QStringLiteral("at"));
    arrival.trade = reader.optString(QStringLiteral("trade"));
    return arrival;
}

QJsonObject FirstRunArrival::toJson() const {
    QJsonObject object{{QStringLiteral("business"), business},
                       {QStringLiteral("pages"), Json::encodeList(pages)},
                       {QStringLiteral("wrote"), QJsonArray::fromStringList(wrote)},
                       {QStringLiteral("found"), found},
                       {QStringLiteral("at"), at}};
    if (host) object.insert(QStringLiteral("host"), *host);
    if (approvalId) object.insert(QStringLiteral("approvalId"), *approvalId);
    if (trade) object.insert(QStringLiteral("trade"), *trade);
    return object;
}

double FirstRunArrival::referenceSeconds(const QDateTime& moment) {
    // Dividing by 1000.0 keeps the milliseconds: 978307201500 becomes 978307201.5, and less the
    // offset 1.5. Moments before 2001 come out negative.
    return double(moment.toMSecsSinceEpoch()) / 1000.0 - referenceOffset;
}

// --- Rows and failures ------------------------------------------------------------------------------

QString FirstRunRow::id() const {
    // The prefixes keep a found row and a did row apart even when key and id are equal. A needs
    // row has no key of its own, so two of them share one id.
    if (const Found* f = found()) return QStringLiteral("found.") + f->key;
    if (const Did* d = did()) return QStringLiteral("did.") + d->id;
    return QStringLiteral("needs");
}

QString FirstRunFailure::headline() const {
    switch (kind) {
    case Kind::unreachable: return QStringLiteral("I could not open ") + text.value_or(QString()) + QLatin1Char('.');
    case Kind::server: return QStringLiteral("I could not finish that.");
    case Kind::blocked: return QStringLiteral("I could not read that page.");
    case Kind::needsAI: return QStringLiteral("I need an AI to read photos and files.");
    case Kind::offline: return QStringLiteral("You are offline.");
    // This kind has no headline and speaks through its advice alone; needsAI is the reverse.
    case Kind::empty: return {};
    }
    return {};
}

QString FirstRunFailure::advice() const {
    switch (kind) {
    case Kind::unreachable: return QStringLiteral("Check the address, or show me something else.");
    case Kind::server:
        // The server's own sentence wins; an absent or empty one falls back to the general line.
        if (text && !text->isEmpty()) return *text;
        return QStringLiteral("Try again in a moment.");
    case Kind::blocked: return QStringLiteral("Some social pages block reading. A screenshot of it works.");
    case Kind::needsAI: return {};
    case Kind::offline: return QStringLiteral("I will pick this up when you are back.");
    case Kind::empty: return QStringLiteral("The page did not say much. Tell me what you do.");
    }
    return {};
}

// --- Quick start ------------------------------------------------------------------------------------

QuickStartView::Facts QuickStartView::Facts::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    // Unlike the facts of a read's answer, offers and prices are required here, though either list
    // may be empty.
    return {reader.optString(QStringLiteral("about")), reader.strings(QStringLiteral("offers")),
            reader.strings(QStringLiteral("prices"))};
}

QuickStartView::Item QuickStartView::Item::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    // Filled by position: outward sits between agent and state, as in the declaration.
    return {reader.string(QStringLiteral("id")),    reader.string(QStringLiteral("title")),
            reader.string(QStringLiteral("gets")),  reader.string(QStringLiteral("agent")),
            reader.boolean(QStringLiteral("outward")), reader.string(QStringLiteral("state"))};
}

QuickStartView::Page QuickStartView::Page::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    return {reader.string(QStringLiteral("id")), reader.string(QStringLiteral("title")), reader.string(QStringLiteral("summary"))};
}

QuickStartView QuickStartView::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    QuickStartView view;
    view.business = reader.string(QStringLiteral("business"));
    view.website = reader.optString(QStringLiteral("website"));
    view.read = reader.string(QStringLiteral("read"));
    view.wrote = reader.strings(QStringLiteral("wrote"));
    view.pages = reader.list<Page>(QStringLiteral("pages"));
    view.tasks = reader.list<Item>(QStringLiteral("tasks"));
    view.secondsToValue = reader.optNumber(QStringLiteral("secondsToValue"));
    // Facts may be missing as a whole, but once present they must decode completely.
    view.facts = reader.optRecord<Facts>(QStringLiteral("facts"));
    return view;
}

QuickStartEnvelope QuickStartEnvelope::fromJson(const QJsonValue& json) {
    const JsonReader reader(json);
    // An envelope without a quick start is a successful result holding nothing, distinct from a
    // failed decoding.
    return {reader.optRecord<QuickStartView>(QStringLiteral("quickStart"))};
}
