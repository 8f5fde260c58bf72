#pragma once

#include "Quorlith/Service/API.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class AccountStore;
class DeleteAccountFlow;
class QDialog;
class QLCapsuleButton;
class QLRowButton;
class QLText;
class Session;

// The account page: who is signed in and which workspace this is, a pending deletion with "Keep my
// account", or "Delete account", which opens the deletion flow. Loads the deletion state each time it
// shows.
class AccountView final : public QWidget {
    Q_OBJECT
public:
    using Present = std::function<void(QDialog*, QWidget*)>;
    AccountView(API api, Session& session, Present present = {}, QWidget* parent = nullptr);
    ~AccountView() override;

    [[nodiscard]] AccountStore& store() const { return *store_; }
    [[nodiscard]] DeleteAccountFlow* flow() const;

    void refresh();
    void keepAccount();
    void openDeletion();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();

    API api_;
    QPointer<Session> session_;
    Present present_;
    std::unique_ptr<AccountStore> store_;
    QLText* email_;
    QLText* workspace_;
    QWidget* card_;
    QLText* cardWords_;
    QLCapsuleButton* keep_;
    QWidget* deleteGroup_;
    QLRowButton* delete_;
    QLText* deleteWords_;
    QLText* never_;
    QLText* problem_;
    QPointer<DeleteAccountFlow> flow_;
};
