#pragma once

#include "Quorlith/Computers/DeskNeeds.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class GrantBlock;
class KeyedRows;
class MacCLISection;
class MacRemoteSection;
class QLForm;
class QLSwitch;
class QLText;
class QLConfirmSheet;
class QTimer;

// The This Mac page: what the bots may touch on this computer, and its connection with the service.
// Shown in the settings window's "This Mac" tab and in the sheets of the Computer screen. It keeps no
// state of its own beyond the disconnect question: every row reads the desk model and redraws when it
// changes, and every control calls the model.
//
//   Permissions            on top while something is missing, with the summary as its footer
//   This Mac               name, model and system, status; connect, or pause and disconnect
//   Remote control         MacRemoteSection
//   AI on this computer    MacCLISection
//   Permissions            here, without footer, once nothing is missing
//   Folders, Apps          the grants, each with "Remove", then "Add a folder" / "Add an app"
//   (problem)              the model's problem line, orange, while there is one
//
// While shown it re-reads the sign-in once, the permissions at once and every 2 seconds, and again each
// time the application becomes active.
class DeskView final : public QWidget {
    Q_OBJECT
public:
    explicit DeskView(DeskNeeds needs, QWidget* parent = nullptr);
    ~DeskView() override;

    [[nodiscard]] QLForm* form() const { return form_; }
    // The sections as laid out now, top to bottom, by their headers ("" for the problem section);
    // hidden sections are left out.
    [[nodiscard]] QStringList sectionOrder() const;
    // The footer under the permissions section standing on top (empty when it has none).
    [[nodiscard]] QString permissionsFooter() const;
    // The disconnect question while it is open.
    [[nodiscard]] QLConfirmSheet* disconnectQuestion() const;
    [[nodiscard]] MacCLISection* cliSection() const { return cli_; }
    [[nodiscard]] MacRemoteSection* remoteSection() const { return remote_; }
    // The kept rows of the granted folders (keyed by path) and apps.
    [[nodiscard]] KeyedRows* folderRows() const;
    [[nodiscard]] KeyedRows* appRows() const;

    static constexpr int refreshMs = 2000;
    // The footer's closing words after the summary of what is missing.
    static inline const QString footerTail = QStringLiteral(". A change in the desktop's settings shows here in a moment.");

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setupContent();
    void update();
    void rebuildFolders();
    void rebuildApps();
    void askDisconnect();
    static QCoro::Task<> refreshSignedIn(QPointer<DeskView> self);

    DeskNeeds needs_;
    QLForm* form_ = nullptr;
    QWidget* permissionsTop_ = nullptr;
    QWidget* permissionsBottom_ = nullptr;
    QLText* permissionsFooter_ = nullptr;
    QWidget* thisMac_ = nullptr;
    MacRemoteSection* remote_ = nullptr;
    MacCLISection* cli_ = nullptr;
    GrantBlock* folders_ = nullptr;
    GrantBlock* apps_ = nullptr;
    QWidget* problemSection_ = nullptr;
    QWidget* fenceSection_ = nullptr;  // shown when jobs run without their fence
    QLText* fenceNote_ = nullptr;
    QLSwitch* fenceSwitch_ = nullptr;
    QLText* problemText_ = nullptr;
    QTimer* refresh_ = nullptr;
    QPointer<QLConfirmSheet> question_;
};
