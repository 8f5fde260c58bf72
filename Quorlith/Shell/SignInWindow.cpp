#include "Quorlith/Shell/SignInWindow.h"

#include "Quorlith/Platform/WebAuthSession.h"
#include "Quorlith/Service/Session.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

SignInWindow::SignInWindow(Session& session, QWidget* parent)
    : QWidget(parent), session_(session), web_(new WebAuthSession(this)) {
    setWindowTitle(QStringLiteral("quorlith"));
    setMinimumSize(480, 320);
    setupContent();
    connect(&session_, &Session::changed, this, &SignInWindow::refresh);
    connect(web_, &WebAuthSession::waitingChanged, this, &SignInWindow::refresh);
    refresh();
}

void SignInWindow::setupContent() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);
    phase_ = new QLabel(this);
    phase_->setObjectName(QStringLiteral("session.phase"));
    phase_->setWordWrap(true);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("session.message"));
    message_->setWordWrap(true);
    signIn_ = new QPushButton(QStringLiteral("Sign in"), this);
    signIn_->setObjectName(QStringLiteral("signin.start"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("signin.cancel"));
    signOut_ = new QPushButton(QStringLiteral("Sign Out"), this);
    signOut_->setObjectName(QStringLiteral("signin.signOut"));
    layout->addStretch();
    layout->addWidget(phase_);
    layout->addWidget(message_);
    layout->addWidget(signIn_);
    layout->addWidget(cancel_);
    layout->addWidget(signOut_);
    layout->addStretch();
    connect(signIn_, &QPushButton::clicked, this, &SignInWindow::signIn);
    connect(cancel_, &QPushButton::clicked, web_, &WebAuthSession::cancel);
    connect(signOut_, &QPushButton::clicked, this, &SignInWindow::signOut);
}

void SignInWindow::refresh() {
    switch (session_.phase()) {
    case Session::Phase::loading: phase_->setText(QStringLiteral("Opening your sign-in…")); break;
    case Session::Phase::signedOut: phase_->setText(QStringLiteral("Not signed in.")); break;
    case Session::Phase::signedIn: phase_->setText(QStringLiteral("Signed in as %1").arg(session_.email())); break;
    }
    message_->setText(session_.message().value_or(QString()));
    message_->setVisible(session_.message().has_value());
    const bool signedOut = session_.phase() == Session::Phase::signedOut;
    signIn_->setVisible(signedOut);
    signIn_->setEnabled(!session_.busy());
    cancel_->setVisible(web_->waiting());
    signOut_->setVisible(session_.phase() == Session::Phase::signedIn);
}

void SignInWindow::signIn() {
    // The session owns the outcome; the window only starts it and shows what the session says.
    [](QPointer<SignInWindow> self, Session* session, WebAuthSession* web) -> QCoro::Task<> {
        co_await session->signIn(web, QStringLiteral("authkit"));
        if (self) self->refresh();
    }(this, &session_, web_);
}

void SignInWindow::signOut() {
    [](Session* session) -> QCoro::Task<> { co_await session->signOut(); }(&session_);
}
