#include "Quorlith/Shell/MacSignInView.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/WebAuthSession.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Shell/MacLaunchWait.h"
#include "Quorlith/Wire/FirstRunTexts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* line(const QString& text, const QFont& font, QWidget* parent, std::optional<QColor> color = std::nullopt) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    return label;
}

void ink(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    if (palette.color(QPalette::WindowText) == color) return;
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}

MacSignInView::MacSignInView(Session& session, WebAuthSession& web, QWidget* parent)
    : QWidget(parent), session_(session), web_(web) {
    setObjectName(QStringLiteral("mac.signin"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(22);
    column->addStretch(1);
    column->addWidget(new LaunchLogo(72, this), 0, Qt::AlignHCenter);

    auto* words = new QVBoxLayout;
    words->setSpacing(6);
    auto* welcome = line(QStringLiteral("Welcome to quorlith"), QLFont::largeTitle(QFont::Bold), this);
    welcome->setObjectName(QStringLiteral("signin.title"));
    title_ = welcome;
    words->addWidget(welcome);
    line_ = line(QStringLiteral("Your AI team, on your computer. Sign in with your quorlith account."), QLFont::body(), this,
                 Color::secondary());
    line_->setObjectName(QStringLiteral("signin.line"));
    words->addWidget(line_);
    column->addLayout(words);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(8);
    buttonRow->addStretch(1);
    auto* button = new QLInkCapsuleButton(QStringLiteral("Sign in"), this);
    button->setObjectName(QStringLiteral("signin.start"));
    button->setControlSize(QLControlSize::extraLarge);
    QFont semibold = button->font();
    semibold.setWeight(QFont::DemiBold);
    button->setFont(semibold);
    button->setMinimumWidth(220);
    signIn_ = button;
    buttonRow->addWidget(button);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);

    back_ = new QLTextButton(QStringLiteral("Back"), QLTextButtonStyle{true, QLFont::body()}, this);
    back_->setObjectName(QStringLiteral("signin.back"));
    back_->hide();
    column->addWidget(back_, 0, Qt::AlignHCenter);
    connect(back_, &QAbstractButton::clicked, this, [this] {
        if (backAction_) backAction_();
    });

    cancel_ = new QLTextButton(QStringLiteral("Cancel"), QLTextButtonStyle{true, QLFont::body()}, this);
    cancel_->setObjectName(QStringLiteral("signin.cancel"));
    column->addWidget(cancel_, 0, Qt::AlignHCenter);

    message_ = line(QString(), QLFont::callout(), this, Color::red());
    message_->setObjectName(QStringLiteral("signin.message"));
    message_->setMaximumWidth(420);
    // A wrapped label placed with an alignment gets the height its layout works out for the whole
    // row but is drawn at its own preferred width, so a two-line message showed one line. In a row of
    // its own between stretches the row's height comes from the width the label really gets.
    auto* messageRow = new QHBoxLayout;
    messageRow->addStretch(1);
    messageRow->addWidget(message_, 1000);
    messageRow->addStretch(1);
    column->addLayout(messageRow);
    column->addStretch(1);

    connect(signIn_, &QAbstractButton::clicked, this, &MacSignInView::signIn);
    connect(cancel_, &QAbstractButton::clicked, &web_, &WebAuthSession::cancel);
    connect(&session_, &Session::changed, this, &MacSignInView::refresh);
    connect(&web_, &WebAuthSession::waitingChanged, this, &MacSignInView::refresh);
    setFocusPolicy(Qt::StrongFocus);
    // The secondary line and the red message take the colours of the appearance in force.
    new AppearanceWatch(this, [this] {
        ink(line_, Color::secondary());
        ink(message_, Color::red());
    });
    refresh();
}

void MacSignInView::setSignUp(const std::optional<QString>& botName, std::function<void()> back) {
    if (botName) {
        title_->setText(firstRunSaveTitle(*botName));
        line_->setText(firstRunSignUpLine(*botName));
    }
    backAction_ = std::move(back);
    back_->setVisible(bool(backAction_));
}

void MacSignInView::refresh() {
    const bool busy = session_.busy();
    signIn_->setEnabled(!busy);
    // While the sign-in runs its spinner leads the button's own label.
    signIn_->setBusy(busy);
    cancel_->setVisible(web_.waiting());
    message_->setText(session_.message().value_or(QString()));
    message_->setVisible(session_.message().has_value());
}

void MacSignInView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Return signs in: the screen takes the keyboard when it shows.
    setFocus(Qt::OtherFocusReason);
}

void MacSignInView::keyPressEvent(QKeyEvent* event) {
    // The default button: Return starts the sign-in unless one runs.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && signIn_->isEnabled()) {
        signIn();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MacSignInView::signIn() {
    if (session_.busy()) return;
    // The session owns the outcome; nothing here waits on it.
    [](Session* session, WebAuthSession* web) -> QCoro::Task<> {
        co_await session->signIn(web, QStringLiteral("authkit"));
    }(&session_, &web_);
}

#include "moc_MacSignInView.cpp"
