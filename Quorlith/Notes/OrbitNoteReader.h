#pragma once

#include "Quorlith/Wire/OrbitGraph.h"
#include "Quorlith/Wire/SpiritRecords.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AccountSession;
class NavStack;
class NoteBody;
class QLText;
class QLButton;
class QLTextButton;
class RelatedNotes;

// One page of the note reader over the full-screen graph: the node's title (from the graph, never from
// the fetched note), when it changed, its text read from the service, and the notes linked to it in the
// graph. Edit pushes the note editor onto the sheet's stack; a linked note pushes another reader, so the
// user can walk the graph note by note. The page reads its note each time it comes on screen (also when
// the user comes back to it from a page above) and again after the editor saved.
//
// Every request and every hand-over to the editor names the note by one key: the node's reference id,
// else its slug without "memory:" (the key the rest of the graph view confirms and focuses with).
class OrbitNoteReader final : public QWidget {
    Q_OBJECT
public:
    // The nodes to list as linked to a node; asked afresh whenever the list is built or a row is picked.
    using Related = std::function<QList<OrbitGraph::Node>(const OrbitGraph::Node& node)>;

    // The page pushes onto the stack that holds it (the sheet's); a page above the stack's root offers
    // Back, and a page in a sheet Done, which closes the sheet.
    OrbitNoteReader(AccountSession& account, OrbitGraph::Node node, Related related, QWidget* parent = nullptr);

    // Teaches the sheet's stack the pages readers push (linked notes, the editor).
    static void addDestinations(NavStack& stack);

    // A linked node as the notes list takes it: its key, name, preview and change time.
    [[nodiscard]] static QLMemoryFact linkedFact(const OrbitGraph::Node& node);
    // The note as the editor takes it: its key, name and change time.
    [[nodiscard]] QLMemoryFact editorFact() const;
    [[nodiscard]] const OrbitGraph::Node& node() const { return node_; }
    [[nodiscard]] QString key() const;
    [[nodiscard]] const std::optional<QString>& body() const { return body_; }
    [[nodiscard]] const std::optional<QString>& type() const { return type_; }
    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] bool editing() const { return editing_; }
    [[nodiscard]] NoteBody* noteBody() const { return noteBody_; }
    [[nodiscard]] RelatedNotes* relatedNotes() const { return relatedNotes_; }

    // Starts a read and returns at once: the retry of the text area, and what follows a save.
    void reload();
    // Pushes the editor (once a read succeeded).
    void edit();
    // The page for a picked linked note: a reader for the first linked node under the fact's key,
    // else an empty page.
    [[nodiscard]] QWidget* destination(const QLMemoryFact& fact);

Q_SIGNALS:
    // A read ended, either way.
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupContent();
    void refresh();
    QWidget* makeEditor();
    [[nodiscard]] NavStack* stack() const;

    AccountSession& account_;
    OrbitGraph::Node node_;
    Related related_;
    std::optional<QString> body_;
    std::optional<QString> type_;
    bool failed_ = false;
    bool editing_ = false;
    int generation_ = 0;

    QLText* title_ = nullptr;
    QLText* changed_ = nullptr;
    NoteBody* noteBody_ = nullptr;
    RelatedNotes* relatedNotes_ = nullptr;
    QLButton* backButton_ = nullptr;
    QLButton* editButton_ = nullptr;
    QLTextButton* doneButton_ = nullptr;
};
