/*
 * Builds a fixed, centred column of an animated bot face, a title and a line of explanation; the
 * look and key come from the caller and are not updated afterwards.
 */
#include "Quorlith/Approvals/ApprovalsEmpty.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QVBoxLayout>

ApprovalsEmpty::ApprovalsEmpty(UiKit& kit, BotLook look, QString key, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("approvals.empty"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 48, 0, 48);
    stack->setSpacing(12);
    BotViewInput input;
    input.look = std::move(look);
    input.key = std::move(key);
    // The face is told its size here and the widget is fixed to the same 56 below; change both
    // together.
    input.size = 56;
    input.animated = true;
    auto* bot = new BotView(kit, input, this);
    bot->setFixedSize(56, 56);
    stack->addWidget(bot, 0, Qt::AlignHCenter);
    auto* title = new QLText(titleText, QLFont::title3(QFont::DemiBold), QLText::Tone::primary, 1, this);
    title->setAlignment(Qt::AlignHCenter);
    stack->addWidget(title);
    auto* body = new QLText(bodyText, QLFont::subheadline(), QLText::Tone::secondary, 0, this);
    body->setAlignment(Qt::AlignHCenter);
    stack->addWidget(body);
}

#include "moc_ApprovalsEmpty.cpp"
