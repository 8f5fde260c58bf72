#include "DemoNotes.h"

#include "Http.h"

#include <QRegularExpression>

// Two origins are renamed, "you" to "owner" and "job" to "agent"; whatever else is stored, such as
// "chat" or "import", passes through unchanged.
QString DemoNote::source() const {
    if (origin == QLatin1String("you")) return QStringLiteral("owner");
    if (origin == QLatin1String("job")) return QStringLiteral("agent");
    return origin;
}

QStringList DemoNote::links() const {
    // The first group stops at "]" or "|", so "[[refunds|our refund rule]]" yields "refunds" and
    // the words after the bar are dropped. Being static, the pattern is compiled once.
    static const QRegularExpression pattern(QStringLiteral("\\[\\[([^\\]|]+)(?:\\|[^\\]]+)?\\]\\]"));
    QStringList targets;
    auto it = pattern.globalMatch(body);
    while (it.hasNext()) {
        const QString target = it.next().captured(1).trimmed();
        if (!targets.contains(target)) targets.append(target);
    }
    return targets;
}

QList<DemoNote> demoNotes() {
    // One clock reading serves the whole list, so the ages of the notes relative to each other are
    // exact.
    const qint64 now = Http::nowMs();
    const qint64 hour = 3600LL * 1000;
    const qint64 day = 24 * hour;
    QList<DemoNote> notes;

    // The facts the owner and the bots talk about most; "note-northwind" is what the finance bot's
    // learned item opens.
    const auto fact = [&](const QString& slug, const QString& name, const QString& description, const QString& origin, qint64 ago,
                          const QString& link) {
        DemoNote n;
        n.slug = slug;
        n.name = name;
        n.description = description;
        // An empty description, as for the opening hours, still leaves a heading, so the body is
        // not empty.
        n.body = QStringLiteral("# %1\n\n%2\n").arg(name, description);
        if (!link.isEmpty()) n.body += QStringLiteral("\nSee also [[%1]].\n").arg(link);
        n.origin = origin;
        n.updatedAt = Http::isoAt(now - ago);
        notes.append(n);
    };
    fact(QStringLiteral("pricing"), QStringLiteral("Pricing"), QStringLiteral("A 250 g bag is 14; the subscription takes 10% off."),
         QStringLiteral("you"), 90 * 60 * 1000, QStringLiteral("refunds"));
    fact(QStringLiteral("refunds"), QStringLiteral("Refunds"), QStringLiteral("Full refund within 30 days, no questions."), QStringLiteral("chat"),
         26 * hour, QStringLiteral("pricing"));
    fact(QStringLiteral("suppliers"), QStringLiteral("Suppliers"), QStringLiteral("Green beans from Blue Ridge Importers; bags from Nordpak."),
         QStringLiteral("job"), 3 * day, QStringLiteral("note-northwind"));
    fact(QStringLiteral("opening-hours"), QStringLiteral("Opening hours"), QString(), QStringLiteral("import"), 9 * day, QString());
    fact(QStringLiteral("note-northwind"), QStringLiteral("Northwind pays late in the month"),
         QStringLiteral("Northwind pays on the last Friday of the month."), QStringLiteral("job"), 26 * hour, QStringLiteral("suppliers"));
    // This and the next line pick notes by position: last() must directly follow the Northwind
    // fact, and index 3 is the opening hours, the one fact of origin "import". Adding or moving a
    // fact above shifts both.
    notes.last().type = QStringLiteral("feedback");
    notes[3].importId = QStringLiteral("imp-demo");

    const QStringList topics = {QStringLiteral("beans"),     QStringLiteral("roasting"), QStringLiteral("suppliers"),
                                QStringLiteral("customers"), QStringLiteral("pricing"),  QStringLiteral("staff"),
                                QStringLiteral("wholesale"), QStringLiteral("events"),   QStringLiteral("packaging"),
                                QStringLiteral("loyalty")};
    const QStringList kinds = {QStringLiteral("reference"), QStringLiteral("project"), QStringLiteral("feedback"), QStringLiteral("user")};
    const QStringList origins = {QStringLiteral("you"), QStringLiteral("chat"), QStringLiteral("job"), QStringLiteral("import")};
    for (int i = 0; i < 60; ++i) {
        const QString topic = topics.at(i % topics.size());
        DemoNote n;
        // Kind, topic and number make the slug: 12 gives "reference-suppliers-12". The links and
        // conflicts below rebuild slugs with the same formula, so change them together.
        n.slug = QStringLiteral("%1-%2-%3").arg(kinds.at(i % 4), topic).arg(i);
        const QString title = QStringLiteral("%1 note %2").arg(topic.left(1).toUpper() + topic.mid(1)).arg(i);
        // Every seventh note has no name: lists show its first line instead.
        if (i % 7 != 3) n.name = title;
        n.description = QStringLiteral("What we know about %1, part %2.\nMore in the body.").arg(topic).arg(i);
        const QString next = QStringLiteral("%1-%2-%3").arg(kinds.at((i + 1) % 4), topics.at((i + 1) % topics.size())).arg(i + 1);
        // Ten steps back lands on the same topic, since there are ten topics; the first ten notes
        // have no earlier one to name.
        const QString back = i >= 10 ? QStringLiteral("%1-%2-%3").arg(kinds.at((i - 10) % 4), topic).arg(i - 10) : QString();
        QString body;
        if (i % 5 == 2) body += QStringLiteral("---\ntitle: %1\ntags: [%2]\n---\n").arg(title, topic);
        body += QStringLiteral("# %1\n\nWhat the bots keep about **%2**: orders come in on Mondays, the `%2` list is kept by the shop.\n\n"
                               "- Ask before changing it\n- See [[%3]] for what comes next\n")
                    .arg(title, topic, next);
        if (!back.isEmpty()) body += QStringLiteral("- Earlier: [[%1|the first %2 note]]\n").arg(back, topic);
        // The last note stays empty, which also keeps its link to a note 60 out of the list.
        n.body = i == 59 ? QString() : body;
        // Type and origin both follow the number modulo 4, so they run in step: a "reference" here
        // comes from "you", a "user" note from "import".
        n.type = kinds.at(i % 4);
        n.origin = origins.at(i % 4);
        // Each note is three days and one hour older than the one before; note 10 is 30 days and
        // 10 hours old.
        n.updatedAt = Http::isoAt(now - qint64(i) * 3 * day - qint64(i) * hour);
        // The flags come from the number, not from the links, and can meet: note 38 is both stale
        // and orphan.
        n.stale = i % 11 == 5;
        n.orphan = i % 13 == 12;
        if (i % 17 == 8) n.conflictsWith = {QStringLiteral("%1-%2-%3").arg(kinds.at((i + 3) % 4), topics.at((i + 3) % topics.size())).arg(i + 3)};
        if (n.origin == QLatin1String("import")) n.importId = QStringLiteral("imp-demo");
        notes.append(n);
    }
    return notes;
}

// The order is part of the data, because a node is named by kind and index: the price list is
// "doc:5" and the shop page "page:6". Inserting an entry renames those after it.
QList<DemoGraphThing> demoGraphThings() {
    return {{QStringLiteral("rule"), QStringLiteral("Never promise delivery dates")}, {QStringLiteral("rule"), QStringLiteral("Refunds over 50 need a person")},
        {QStringLiteral("skill"), QStringLiteral("Write the newsletter")}, {QStringLiteral("playbook"), QStringLiteral("Onboard a wholesale client")},
        {QStringLiteral("process"), QStringLiteral("Weekly roast plan")}, {QStringLiteral("doc"), QStringLiteral("Price list 2026")},
        {QStringLiteral("page"), QStringLiteral("Shop: about us")}, {QStringLiteral("computer"), QStringLiteral("Roastery laptop")},
        {QStringLiteral("app"), QStringLiteral("Shop admin")}, {QStringLiteral("work"), QStringLiteral("Nightly sync")}};
}
