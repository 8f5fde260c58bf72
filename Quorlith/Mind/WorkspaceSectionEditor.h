#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/WorkspaceDoc.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLText;
class QPlainTextEdit;
class QLButton;
class QLIconButton;
class UnsavedTextGuard;

// The sheet that edits one section of the workspace document. "Save" sends PUT
// "/api/world/docs/workspace" {key, text as typed}: a change that takes effect reloads the page (the
// `saved` step) and closes the sheet; a change held for the owner's approval keeps the sheet open with
// the service's words or "Sent for approval."; a failure keeps the text and shows why. Nothing but a
// running save disables "Save". Closing with changed text asks "Discard what you wrote?".
class WorkspaceSectionEditor final : public QDialog {
    Q_OBJECT
public:
    WorkspaceSectionEditor(API api, WorkspaceDoc::Section section, std::function<QCoro::Task<>()> saved,
                           QWidget* parent = nullptr);
    ~WorkspaceSectionEditor() override;

    QCoro::Task<> save();
    void cancel();

    [[nodiscard]] QString text() const;
    [[nodiscard]] bool dirty() const;
    [[nodiscard]] bool saving() const { return saving_; }
    [[nodiscard]] std::optional<QString> words() const { return words_; }
    [[nodiscard]] QString countLine() const;
    [[nodiscard]] UnsavedTextGuard* guard() const { return guard_; }

    static inline const QString sentForApproval = QStringLiteral("Sent for approval.");
    static inline const QString couldNotSave = QStringLiteral("I could not save that. Try again.");

Q_SIGNALS:
    void saveEnded();

private:
    void render();

    API api_;
    WorkspaceDoc::Section section_;
    std::function<QCoro::Task<>()> saved_;
    std::optional<QString> words_;
    bool saving_ = false;
    QPlainTextEdit* editor_;
    QLText* wordsLine_;
    QLText* count_;
    QLButton* save_;
    QLIconButton* cancel_;
    UnsavedTextGuard* guard_;
};
