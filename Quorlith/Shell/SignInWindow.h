#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class Session;
class WebAuthSession;

// The application's window until the full shell is in place: the session's phase, who is signed in,
// the last message, and the sign-in, cancel and sign-out actions.
class SignInWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SignInWindow(Session& session, QWidget* parent = nullptr);

private:
    void setupContent();
    void refresh();
    void signIn();
    void signOut();

    Session& session_;
    WebAuthSession* web_;
    QLabel* phase_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* signIn_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* signOut_ = nullptr;
};
