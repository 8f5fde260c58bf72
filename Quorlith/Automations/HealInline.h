#pragma once

#include "Quorlith/Wire/HealRecords.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class HealCache;
class KeyedRows;
class QLGlyph;
class Preferences;
class QAbstractButton;
class QLText;
class QLabel;
class QVBoxLayout;
class QVariantAnimation;
class ServerFeatures;

// The proposed fix of one job, under that job's failed run on another screen: the cause, the fix in
// words, who proposed it, and Approve fix (or Reconnect) and Dismiss while it awaits a decision. Empty
// when the job has none, or while the service is recorded as lacking fixes. Placing it loads the
// account's shared list (at most once per 15 s for every view together). Its parts are made once and
// follow the proposal in place.
class HealInline final : public QWidget {
    Q_OBJECT
public:
    // `openConnections`: opens the connectors place, after a reconnect fix asks for it.
    HealInline(HealCache& cache, ServerFeatures& features, std::optional<QString> jobID, std::function<void()> openConnections,
               QWidget* parent = nullptr);

    // Shows a sheet over the page (the window's sheet presenter, so an account change closes it); unset,
    // the sheet opens on its own.
    std::function<void(QDialog*)> present;

    // First button: a changed-instructions fix opens its confirmation sheet; any other fix is approved.
    void approvePressed();
    void dismiss();
    // Sends the approval of the job's proposal.
    void approve();
    // What the sheet's Approve runs: approves the proposal `id` the sheet showed, only while it is still
    // the job's proposal; one that replaced it is shown in a new sheet first.
    void approveShown(const QString& id);
    [[nodiscard]] QDialog* sheet() const { return sheet_; }

private:
    void rebuild();
    void finishAction(std::optional<QString> open, bool approved);

    HealCache& cache_;
    ServerFeatures& features_;
    std::optional<QString> jobID_;
    std::function<void()> openConnections_;
    QWidget* cause_;
    QLGlyph* causeIcon_;
    QLText* causeText_;
    QLText* words_;
    QLText* status_;
    QWidget* buttons_;
    QAbstractButton* approve_;
    QAbstractButton* dismiss_;
    QWidget* approved_;
    QLText* approvedText_;
    QWidget* dismissed_;
    QPointer<QDialog> sheet_;
    QPointer<QVariantAnimation> pulse_;
};

// "Approve fix": what went wrong and the new instructions, confirmed before anything is sent. The
// instructions shown are the ones approved: when the service replaces them while the sheet is open, the
// sheet shows the new ones and Approve needs a new press. Only a decision already on its way holds Approve
// back, not a diagnosis still running.
class ChangedInstructionsSheet final : public QDialog {
    Q_OBJECT
public:
    ChangedInstructionsSheet(HealCache& cache, QLHealProposal proposal, std::function<void()> approve, QWidget* parent = nullptr);

    void confirm();

private:
    void follow();

    HealCache& cache_;
    QLHealProposal proposal_;
    std::function<void()> approve_;
    QLText* cause_;
    QLabel* prompt_;
    QLText* changedNote_;
    QWidget* approveButton_;
};

// "Needs a fix": every proposal that awaits a decision, each under its job's title. For a screen that
// lists all open proposals; absent while there is none.
class HealSection final : public QWidget {
    Q_OBJECT
public:
    HealSection(HealCache& cache, ServerFeatures& features, Preferences& preferences, std::function<void()> openConnections,
                QWidget* parent = nullptr);

private:
    void rebuild();

    HealCache& cache_;
    ServerFeatures& features_;
    Preferences& preferences_;
    std::function<void()> openConnections_;
    KeyedRows* rows_;
};
