#pragma once

#include "Quorlith/Computers/DeskNeeds.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AccountSession;
class HomeBaseLoader;
class QDialog;
class QLForm;
class QLSpinner;
class ThisMacPermissionsSection;

// The Computer screen: the computers the bots work on and what they did there. From the top: the
// add-your-AI prompt (only while no AI is connected), this computer's permissions, the screen section
// (the live screen, the owner's desktop on the server), the ways to connect a computer, and once the
// home base's status is known, its status, "Describe an outcome", the computers and the jobs it just
// did. Loads the status when shown and again 10 seconds after each load ends, until hidden.
//
//   (spinner over everything until the first load ends)
//   [permissions] [Screen] [Connect a computer] [status] [outcome] [Computers] [Just did]
class ComputerView final : public QWidget {
    Q_OBJECT
public:
    ComputerView(DeskNeeds needs, QWidget* parent = nullptr, int pollMs = 10000);
    ~ComputerView() override;

    [[nodiscard]] HomeBaseLoader* loader() const { return loader_; }
    [[nodiscard]] QLForm* form() const { return form_; }
    // The desk bot: the main bot's key ("ops" without one) and name.
    [[nodiscard]] std::pair<QString, QString> deskBot() const;
    // Rebuilds the content from the current state (also done on every change).
    void rebuild();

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

private:
    QWidget* statusRow() const;
    QList<QWidget*> runRows() const;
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
    QPointer<QDialog> sheet_;
    bool rebuildQueued_ = false;
    std::optional<int> keepScroll_;  // the reader's place, until the rebuilt form is tall enough for it
};
