#pragma once

#include "Quorlith/Computers/DeskNeeds.h"
#include "Quorlith/Computers/MachinesSection.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AccountSession;
class HomeBaseLoader;
class KeyedRows;
class QLGlyph;
class QLText;
struct HomeBaseStatus;
class QDialog;
class QLForm;
class QLSpinner;
class ThisMacPermissionsSection;

// The Computer screen: the computers the bots work on and what they did there. From the top: the
// add-your-AI prompt (only while no AI is connected), this computer's permissions, the screen section
// (the live screen, the owner's desktop on the server), the ways to connect a computer, and once the
// home base's status is known, its status, "Describe an outcome", what runs now, the computers, the
// routines, the tools and the jobs it just did. Loads the status when shown and again 10 seconds after
// each load ends, until hidden; F5 and "Refresh" load it at once.
//
// The page is made once and changes in place: a section that does not apply is hidden, the rows of
// the computers and of the jobs are kept by record, so a poll never takes the keyboard, the scroll or
// an open menu from the person reading it.
//
//   (spinner over everything until the first load ends)                          [Refresh]
//   [permissions] [Screen] [Connect a computer] [status] [outcome] [running now] [Computers]
//   [routines] [tools] [Just did]
class ComputerView final : public QWidget {
    Q_OBJECT
public:
    ComputerView(DeskNeeds needs, QWidget* parent = nullptr, int pollMs = 10000);
    ~ComputerView() override;

    [[nodiscard]] HomeBaseLoader* loader() const { return loader_; }
    [[nodiscard]] QLForm* form() const { return form_; }
    // The desk bot: the main bot's key ("ops" without one) and name.
    [[nodiscard]] std::pair<QString, QString> deskBot() const;
    // Brings the page up to the current state (also done on every change).
    void rebuild();
    // Loads the status now ("Refresh", F5).
    void refresh();

    void openLiveScreen();
    void openDesktop();
    void openWindowsSheet();
    void openServerSheet();
    void openMacLinkSheet();
    void openMachine(const QString& name);
    void openAddYourAI();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void queueRebuild();
    void updateStatus(const HomeBaseStatus& status);
    void updateRuns();
    void present(QDialog* sheet);
    void keep(QDialog* sheet);

    DeskNeeds needs_;
    QPointer<AccountSession> account_;
    HomeBaseLoader* loader_ = nullptr;
    int pollMs_;
    QLForm* form_ = nullptr;
    QLSpinner* spinner_ = nullptr;
    QPointer<ThisMacPermissionsSection> permissions_;
    QPointer<QWidget> runningNow_;
    QPointer<QWidget> routines_;
    QPointer<QDialog> sheet_;
    bool rebuildQueued_ = false;

    // The parts that change, made once.
    QWidget* addAISection_ = nullptr;
    QWidget* watch_ = nullptr;
    QLText* deskTitle_ = nullptr;
    QLText* deskWords_ = nullptr;
    QWidget* desktop_ = nullptr;
    QWidget* thisMac_ = nullptr;
    QWidget* emptySection_ = nullptr;
    QWidget* statusSection_ = nullptr;
    QLGlyph* statusSymbol_ = nullptr;
    QLText* statusTitle_ = nullptr;
    QLGlyph* healthGlyph_ = nullptr;
    QLText* healthWords_ = nullptr;
    QLText* lastSeen_ = nullptr;
    QLText* working_ = nullptr;
    QLText* waiting_ = nullptr;
    QWidget* claudeRow_ = nullptr;
    QLText* claude_ = nullptr;
    QList<QWidget*> statusParts_;  // the sections shown only with a status
    QWidget* machinesSection_ = nullptr;
    MachinesSection::MachineRows* machineRows_ = nullptr;
    QWidget* toolsSection_ = nullptr;
    KeyedRows* runs_ = nullptr;
};
