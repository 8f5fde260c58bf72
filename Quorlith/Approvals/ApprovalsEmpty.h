#pragma once

#include "Quorlith/BotFace/BotLook.h"

#include <QWidget>

class UiKit;

// What the waiting list shows when nothing waits on the owner.
class ApprovalsEmpty final : public QWidget {
    Q_OBJECT
public:
    ApprovalsEmpty(UiKit& kit, BotLook look, QString key, QWidget* parent = nullptr);

    static inline const QString titleText = QStringLiteral("Nothing waits on you");
    static inline const QString bodyText = QStringLiteral(
        "When a bot needs a yes, it asks in the chat it is working in. Anything you have not answered waits here.");
};
