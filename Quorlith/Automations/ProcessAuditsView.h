#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/AuditRecords.h"

#include <QDialog>
#include <QMetaType>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class KeyedRows;
class NavStack;
class QLInkCapsuleButton;
class QLSpinner;
class QLText;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QLButton;
class QVBoxLayout;
class UnsavedTextGuard;

// "Processes": the process audits, "Map a process" to start one, and one row per audit that pushes its
// page. Loads when it comes into view; F5 loads again. Rows are kept by audit id and updated in place.
class ProcessAuditsView final : public QWidget {
    Q_OBJECT
public:
    explicit ProcessAuditsView(API api, QWidget* parent = nullptr);

    void load();
    // Opens the start sheet.
    void startNew();
    void open(const QLAudit& audit);
    [[nodiscard]] const QList<QLAudit>& audits() const { return audits_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] QDialog* startSheet() const { return sheet_; }
    [[nodiscard]] NavStack* stack() const { return stack_; }

    // "2 of 7 answered", or "Checklist ready" once the audit is done.
    [[nodiscard]] static QString rowMeta(const QLAudit& audit);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    API api_;
    NavStack* stack_;
    QWidget* rowsHeader_;
    KeyedRows* rows_;
    QLSpinner* spinner_;
    QLText* errorLine_;
    QPointer<QDialog> sheet_;
    QList<QLAudit> audits_;
    std::optional<QString> error_;
    bool loaded_ = false;
    bool shownOnce_ = false;
    int generation_ = 0;
};

// "Which process?": the process's name as the user puts it. Start sends it and hands the new audit on;
// while it is sent Start waits, so a double press makes one audit.
class StartAuditSheet final : public QDialog {
    Q_OBJECT
public:
    StartAuditSheet(API api, std::function<void(const QLAudit&)> made, QWidget* parent = nullptr);

    void start();
    void cancel();
    [[nodiscard]] QLineEdit* nameField() const { return name_; }
    [[nodiscard]] UnsavedTextGuard* guard() const { return guard_; }
    [[nodiscard]] bool sending() const { return sending_; }

private:
    void refresh();

    API api_;
    std::function<void(const QLAudit&)> made_;
    QLineEdit* name_;
    QLText* error_;
    QLButton* startButton_;
    UnsavedTextGuard* guard_;
    bool sending_ = false;
};

// One audit: the waiting question with Skip and Next, "Finish with what I answered" once one was dealt
// with, the checklist once the service made it, and the answers so far. Every step returns the whole
// audit, which replaces the one shown; only the answer of the latest step counts, and no step is sent
// while another is on its way. Its parts are made once: an answer that brings the next question empties
// the answer field in place, and a failed step leaves the typed answer and the keyboard where they were.
class ProcessAuditView final : public QWidget {
    Q_OBJECT
public:
    ProcessAuditView(API api, QLAudit audit, QWidget* parent = nullptr);

    void send(AuditStepPayload payload);
    [[nodiscard]] const QLAudit& audit() const { return audit_; }
    [[nodiscard]] bool sending() const { return sending_; }

    // "Question 3 of 7".
    [[nodiscard]] static QString questionHeader(const QLAudit& audit);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void refreshButtons();

    API api_;
    QLAudit audit_;
    std::optional<QString> error_;
    bool sending_ = false;
    int generation_ = 0;
    QWidget* questionBlock_;
    QLabel* headerTitle_;
    QLText* question_;
    QLText* hint_;
    QPlainTextEdit* answer_;
    QWidget* stepButtons_;
    QWidget* nextButton_;
    QWidget* finishBox_;
    QWidget* finishButton_;
    KeyedRows* checklist_;
    QWidget* checklistNote_;
    QWidget* answersHeader_;
    KeyedRows* answers_;
    QLText* errorLine_;
    std::optional<QString> shownQuestion_;
};

Q_DECLARE_METATYPE(QLAudit)
