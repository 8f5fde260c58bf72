#pragma once

#include "Quorlith/Stores/Notes/NoteRecords.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AccountSession;
class NoteBody;
class NoteEditor;
class NotesStore;
class QLText;
class QLTextButton;
class QLButton;
class QScrollArea;
class QStackedWidget;
class QLMenuButton;

// The page of one note: its title, where it came from and when it changed, a notice when it needs a
// look (with "Still true" for an old note), its text and its related notes; Edit, Copy, See in Orbit
// and, when the opener gives a forget action, Forget. It reads the note's full text on every showing.
// The editor and the pages of related notes are pushed onto the page's own stack, so the page can be
// hosted anywhere. `closeRequested` asks the host to take the page away.
class NotePage final : public QWidget {
    Q_OBJECT
public:
    // The note under `noteKey` as the account's notes store knows it (else a note of that slug).
    NotePage(AccountSession& account, QString noteKey, QWidget* parent = nullptr);
    // A note of a list, read, changed and forgotten through the list's store.
    NotePage(AccountSession& account, NotesStore& store, QLMemoryFact fact, std::function<void()> forget, QWidget* parent = nullptr);

    [[nodiscard]] const QLMemoryFact& fact() const { return fact_; }
    [[nodiscard]] const std::optional<QString>& body() const { return body_; }
    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] NoteBody* noteBody() const { return noteBody_; }
    [[nodiscard]] NoteEditor* editor() const;
    // The page pushed on top (an editor or a related note's page), or null.
    [[nodiscard]] QWidget* pushed() const;

    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString originText() const;
    // The notice for this note, none when it shows none.
    [[nodiscard]] std::optional<QString> noticeText() const;

    void load();
    void edit();
    void copy();
    void seeInOrbit();
    void forgetAndClose();
    void confirm();

Q_SIGNALS:
    void closeRequested();
    // A successful read ended (tests and the host's title follow it).
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupContent();
    void refresh();
    void push(QWidget* page);
    void pop();
    [[nodiscard]] static QLMemoryFact factFor(const NotesStore& store, const QString& key);

    AccountSession& account_;
    NotesStore& store_;
    QLMemoryFact fact_;
    std::function<void()> forget_;
    std::optional<QString> body_;
    std::optional<QString> type_;
    std::optional<QString> serverTitle_;
    bool failed_ = false;
    bool confirming_ = false;
    bool confirmed_ = false;
    std::optional<QString> confirmWords_;
    int readGeneration_ = 0;

    QStackedWidget* stack_ = nullptr;
    QWidget* main_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLText* title_ = nullptr;
    QLText* origin_ = nullptr;
    QLText* notice_ = nullptr;
    QLTextButton* confirmButton_ = nullptr;
    QLText* confirmWordsLine_ = nullptr;
    QLText* confirmedLine_ = nullptr;
    NoteBody* noteBody_ = nullptr;
    class RelatedNotes* related_ = nullptr;
    QLButton* editButton_ = nullptr;
    QLMenuButton* more_ = nullptr;
    QPointer<NoteEditor> editor_;
};
