#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/WorkspaceDoc.h"

#include <QPointer>
#include <QHash>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <optional>

class AppModel;
class BotLoading;
class QLText;
class QLMenuButton;
class QToolButton;
class KeyedRows;
class QVBoxLayout;
class UiKit;
class WorkspaceSectionEditor;

// "Business and rules": the workspace document every bot reads before it answers. The four sections
// the owner writes are cards with "Edit" (which opens the section editor); the sections the service
// keeps up to date itself sit in a collapsed group "What bots also get". The document can be copied or
// saved as Markdown.
//
// Reads GET "/api/world/docs/workspace" when shown, on F5 and after a save that took effect. Loads may
// overlap; an answer older than the latest one applied is dropped. A failed read drops the document it
// held (no cards, no export) and says "I could not read this right now." under the header.
class BusinessView final : public QWidget {
    Q_OBJECT
public:
    BusinessView(API api, UiKit& kit, const AppModel& model, QWidget* parent = nullptr);

    QCoro::Task<> load();
    // Opens the section editor on a section of the held document.
    WorkspaceSectionEditor* edit(const WorkspaceDoc::Section& section);

    [[nodiscard]] const std::optional<WorkspaceDoc>& doc() const { return doc_; }
    [[nodiscard]] bool read() const { return read_; }
    [[nodiscard]] bool readFailed() const { return readFailed_; }
    [[nodiscard]] QString headerLine() const;

    static inline const QString couldNotRead = QStringLiteral("I could not read this right now.");
    static inline const QString couldNotSave = QStringLiteral("The file was not saved there. Try another place.");

    // Writes the document's Markdown to `path` (what "Save as..." chose); false, with the page saying
    // so, when the file could not be written.
    bool writeExport(const QString& path, const QString& text);

Q_SIGNALS:
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupContent(UiKit& kit, const AppModel& model);
    void render();
    void placeLoading();
    QWidget* card(const WorkspaceDoc::Section& section);
    static void showSection(QWidget* card, const WorkspaceDoc::Section& section);
    void copyExport();
    void saveExport();

    API api_;
    std::optional<WorkspaceDoc> doc_;
    bool read_ = false;
    bool readFailed_ = false;
    bool showGenerated_ = false;
    int asked_ = 0, applied_ = 0;
    bool shownOnce_ = false;

    QLText* header_ = nullptr;
    KeyedRows* cards_ = nullptr;
    QHash<QString, WorkspaceDoc::Section> sections_;  // what each card's Edit opens, as last read
    QWidget* generated_ = nullptr;
    QToolButton* generatedToggle_ = nullptr;
    QWidget* generatedBody_ = nullptr;
    KeyedRows* generatedRows_ = nullptr;
    QLText* failure_ = nullptr;
    QLText* saveFailure_ = nullptr;
    QLMenuButton* export_ = nullptr;
    BotLoading* loading_ = nullptr;
    QPointer<WorkspaceSectionEditor> editor_;
};
