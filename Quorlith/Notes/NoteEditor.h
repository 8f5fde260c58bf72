#pragma once

#include "Quorlith/Stores/Notes/NoteRecords.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AccountSession;
class NotesStore;
class QComboBox;
class QLText;
class QLineEdit;
class QLConfirmSheet;
class QPlainTextEdit;
class QLButton;

// The form in which a note is written, or an existing note's text and kind changed: one POST of the
// whole note to /api/world/brain. The opener shows it (in a sheet or pushed on a page) and hands it
// `saved`, run once after a successful save, before the editor asks to close. A save started here runs
// to its end when the editor has gone; `saved` still runs then.
//
// The editor does not close itself: it emits `closeRequested`, and the opener closes its container.
class NoteEditor final : public QWidget {
    Q_OBJECT
public:
    struct Kind {
        QString value;
        QString title;
    };
    static const QList<Kind>& noteKinds();

    // `fact`: the note being changed, or none for a new note. `body` and `type` as last read.
    // `notes`: the store that read the note, which knows the name the service gave it.
    NoteEditor(AccountSession& account, const NotesStore& notes, std::optional<QLMemoryFact> fact, std::optional<QString> body,
               std::optional<QString> type, std::function<void()> saved, QWidget* parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] bool hasChanges() const;
    [[nodiscard]] bool canSave() const;
    [[nodiscard]] bool working() const { return working_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    void cancel();
    void save();

    // The rules, pure, for their tests.
    [[nodiscard]] static bool hasChanges(const QString& text, const QString& original, bool existing, const QString& name);
    [[nodiscard]] static bool canSave(bool working, const QString& name, const QString& text);
    // The request body. An existing note sends its slug and its name as the service has it (left out
    // when it has none, so a nameless note is not given a made-up name); a new note sends no slug.
    [[nodiscard]] static QJsonObject requestBody(const std::optional<QString>& slug, const std::optional<QString>& name,
                                                 const std::optional<QString>& type, const QString& text);

Q_SIGNALS:
    void closeRequested();
    void dirtyChanged(bool dirty);

private:
    void setupContent();
    void refresh();
    void setProblem(std::optional<QString> problem);

    AccountSession& account_;
    std::optional<QLMemoryFact> fact_;
    std::optional<QString> rawName_;
    std::optional<QString> type_;
    std::function<void()> saved_;
    QString original_;
    bool working_ = false;
    std::optional<QString> problem_;
    bool dirty_ = false;

    QLineEdit* name_ = nullptr;
    QComboBox* kind_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLText* problemLine_ = nullptr;
    QWidget* problemBox_ = nullptr;
    QLButton* saveButton_ = nullptr;
    QLButton* cancelButton_ = nullptr;
    QPointer<QLConfirmSheet> asking_;
};
