#pragma once

#include <QPointer>
#include <QWidget>

class AccountSession;
class NavStack;
class Navigator;
class QToolButton;
class QVBoxLayout;
class RoutinesSection;

// The automations page: the repeat jobs above the routines on a schedule, with the plus that pushes the
// new-automation form on the page's own stack. After the form saves a repeat job, the routines section
// starts afresh and loads again. F5 reloads both sections.
class AutomationsView final : public QWidget {
    Q_OBJECT
public:
    AutomationsView(Navigator& window, AccountSession& account, QWidget* parent = nullptr);

    [[nodiscard]] NavStack* stack() const { return stack_; }
    [[nodiscard]] RoutinesSection* routines() const { return routines_; }
    [[nodiscard]] QToolButton* plusButton() const { return plus_; }
    // Raised by one after each automation the form saved.
    [[nodiscard]] int reloads() const { return reload_; }

    void addAutomation();
    void reloadAll();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void makeRoutines();

    QPointer<Navigator> window_;
    QPointer<AccountSession> account_;
    NavStack* stack_;
    QVBoxLayout* routinesSlot_;
    RoutinesSection* routines_ = nullptr;
    QToolButton* plus_;
    QWidget* titleBar_ = nullptr;
    int reload_ = 0;
};
