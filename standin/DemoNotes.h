#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One note of a workspace's shared memory as the stand-in keeps it. The notes routes list, write and
// forget these; the memory routes list the same notes as facts; the demo graph draws them as its note
// nodes ("memory:" + slug, with the slug as the node's ref id), so every screen names one note alike.
struct DemoNote {
    QString slug;
    std::optional<QString> name;
    QString description;
    QString body;
    QString type = QStringLiteral("reference");
    QString origin;  // "you", "chat", "job", "import"
    QString updatedAt;
    bool stale = false;
    bool orphan = false;
    QStringList conflictsWith;
    QString importId;

    // "owner", "chat", "agent" or "import": the source the memory's facts carry.
    [[nodiscard]] QString source() const;
    // The slugs its [[slug]] and [[slug|words]] links name, in order, each once.
    [[nodiscard]] QStringList links() const;
};

// The notes every workspace starts with: a few named facts of the coffee roaster (among them the notes
// the bots' learned items point to), then about 60 notes that link to each other, of every origin and
// flag; some have no name, some open with front matter, one is empty.
QList<DemoNote> demoNotes();

// The graph's few things of other kinds (rules, skills, documents, computers...), each drawn as the node
// "<kind>:<index in this list>". Its documents and pages can be read like notes.
struct DemoGraphThing {
    QString kind;
    QString name;
    [[nodiscard]] bool readable() const { return kind == QLatin1String("doc") || kind == QLatin1String("page"); }
};
QList<DemoGraphThing> demoGraphThings();
