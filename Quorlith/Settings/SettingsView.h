#pragma once

#include "Quorlith/Navigation/Route.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class BotView;
class NavStack;
class Navigator;
class QLText;
class QLConfirmSheet;
class QVBoxLayout;

// The settings page of the account and workspace: the person's header, then blocks of rows (your name
// and approvals; the main bot and business; the workspace's pages; support; account and the legal
// pages; sign-out) and the version. Every row's page is made only when it is opened, and is pushed on
// this page's own stack; the main bot's picker is the one made at once. The same page is the settings
// place of the main window and the "General" tab of the settings window.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    // The row ids in page order (the Sharing row only while the service is not known to lack shares).
    static inline const QStringList rowOrder = {
        QStringLiteral("yourName"),      QStringLiteral("approvals"), QStringLiteral("mainbot"), QStringLiteral("business"),
        QStringLiteral("integrations"),  QStringLiteral("routing"),   QStringLiteral("connectedApps"),
        QStringLiteral("computer"),      QStringLiteral("sessions"),  QStringLiteral("automations"), QStringLiteral("leads"),
        QStringLiteral("sharing"),       QStringLiteral("tips"),      QStringLiteral("support"), QStringLiteral("account"),
        QStringLiteral("terms"),         QStringLiteral("privacy"),   QStringLiteral("signOut")};

    SettingsView(Navigator& navigator, QWidget* parent = nullptr);

    [[nodiscard]] NavStack* stack() const { return stack_; }
    // The row of an id ("mainbot", "support", ...), null when absent or hidden.
    [[nodiscard]] QWidget* row(const QString& id) const;
    // The ids of the rows shown now, in order.
    [[nodiscard]] QStringList shownRows() const;
    // The trailing texts: the name's detail, the approvals status, the main bot's name, the version line.
    [[nodiscard]] QString nameDetail() const;
    [[nodiscard]] QString approvalStatus() const;
    [[nodiscard]] QString mainBotName() const;
    [[nodiscard]] QString mainBotKey() const;
    [[nodiscard]] QString versionLine() const;
    // The sign-out question while it is open.
    [[nodiscard]] QLConfirmSheet* signOutQuestion() const;

    // What a click on each kind of row does, for the keyboard and tests alike.
    void open(const QString& id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeRoot();
    void contactSupport();
    void askSignOut();
    void refreshTrailing();

    QPointer<Navigator> navigator_;
    NavStack* stack_ = nullptr;
    QHash<QString, QWidget*> rows_;
    QWidget* sharingDivider_ = nullptr;
    QLText* nameDetail_ = nullptr;
    QLText* approvalStatus_ = nullptr;
    QLText* mainBotName_ = nullptr;
    BotView* mainBotFace_ = nullptr;
    QLText* version_ = nullptr;
    QPointer<QLConfirmSheet> signOut_;
};
