#pragma once

#include "Quorlith/Design/QLCapsuleButton.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class Session;
class WebAuthSession;

// Shown while signed out: the glyph, a welcome, one "Sign in" button (the default button; disabled,
// its spinner leading its label, while a sign-in runs) and the session's message in red. While the browser page is open a quiet
// "Cancel" ends the wait, since a browser does not say when its tab was closed.
class MacSignInView final : public QWidget {
    Q_OBJECT
public:
    MacSignInView(Session& session, WebAuthSession& web, QWidget* parent = nullptr);

    [[nodiscard]] QAbstractButton& signInButton() const { return *signIn_; }
    [[nodiscard]] QLabel& messageLabel() const { return *message_; }

    // Starts the hosted sign-in; the session shows the outcome.
    void signIn();
    // As the welcome flow's sign-up step: names the bot the person asked to keep (none: the plain
    // welcome) and offers a way back to the first run.
    void setSignUp(const std::optional<QString>& botName, std::function<void()> back);
    [[nodiscard]] QAbstractButton* backButton() const { return back_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    Session& session_;
    WebAuthSession& web_;
    QLCapsuleButton* signIn_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* line_ = nullptr;
    QAbstractButton* back_ = nullptr;
    std::function<void()> backAction_;
};
