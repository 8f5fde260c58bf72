#pragma once

#include "Quorlith/Design/SymbolName.h"
#include "Quorlith/Stores/Approvals/ApprovalOutcome.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ApprovalActions;
struct Approval;

// One answer a person can give to an approval (or to any prompt that offers ranked answers), with the
// action that carries it out.
struct ApprovalChoice {
    // Where a choice is offered: the first `primary` first, then `secondary` and `extra` in list order;
    // `menu` only in the "More choices" menu.
    enum class Rank { primary, secondary, extra, menu };

    // What a choice's action ended with: nothing wrong, or the sentence to show. An answer that meets
    // a decision made elsewhere names the outcome the row settles on instead of its own.
    struct Result {
        std::optional<QString> problem;
        std::optional<ApprovalOutcome> settledAs;
    };
    using Run = std::function<QCoro::Task<Result>()>;

    QString id;
    QString label;
    Rank rank = Rank::extra;
    std::optional<SymbolName> systemImage;
    ApprovalOutcome outcome = ApprovalOutcome::approved();
    bool resolves = true;
    Run run;

    // The ranked choices of an approval, acting through `actions`; `openLink` opens a link that an
    // answer brings back.
    [[nodiscard]] static QList<ApprovalChoice> choices(const Approval& approval, ApprovalActions& actions,
                                                       std::function<void(QUrl)> openLink);
    // The short text on a choice's button ("Not now" -> "Later", "Approve payment" -> "Approve").
    [[nodiscard]] static QString buttonWord(const QString& label);
    [[nodiscard]] static bool isDismissive(const QString& id, const QString& label);
    [[nodiscard]] bool isDestructive() const;

    // The row's split: the buttons (at most 3 when nothing goes to the menu, else 2) and the menu.
    struct Split {
        QList<ApprovalChoice> buttons;
        QList<ApprovalChoice> menu;
    };
    [[nodiscard]] static Split split(const QList<ApprovalChoice>& choices);
};

// An entry the screen around an approval adds to its "More choices" menu, after the choices: what a
// touch screen offers by swiping or holding the approval, in a form a desktop can reach.
struct ApprovalMenuEntry {
    QString label;
    QString objectName;
    std::function<void()> run;
    // Drawn before the label in the menu, when given.
    std::optional<SymbolName> symbol = std::nullopt;
};
