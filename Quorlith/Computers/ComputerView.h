#pragma once

#include "Quorlith/Computers/DeskHooks.h"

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
    // What the screen opens of its neighbours' work; an empty hook leaves that door shut.
    struct Hooks {
        // The live screen's content, in a sheet of at least 560 by 560.
        std::function<QWidget*(QWidget* parent)> liveScreen;
        // The remote desktop sheet of a bot (its key and name).
        std::function<QDialog*(const QString& botKey, const QString& botName, QWidget* parent)> desktop;
        // Whether a remote desktop session of the bot's key is open.
        std::function<bool(const QString& botKey)> desktopOpen;
    };

    ComputerView(DeskNeeds needs, Hooks hooks, QWidget* parent = nullptr, int pollMs = 10000);
    ~ComputerView() override;

    // The maker of the Computer page's root.
    [[nodiscard]] static std::function<QWidget*(const DeskNeeds&, QWidget*)> root(Hooks hooks);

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

    DeskNeeds needs_;
    Hooks hooks_;
    QPointer<AccountSession> account_;
    HomeBaseLoader* loader_ = nullptr;
    int pollMs_;
    QLForm* form_ = nullptr;
    QLSpinner* spinner_ = nullptr;
    QPointer<ThisMacPermissionsSection> permissions_;
    QPointer<QDialog> sheet_;
    bool rebuildQueued_ = false;
    std::optional<int> keepScroll_;  // the reader's place, until the rebuilt form is tall enough for it
};
