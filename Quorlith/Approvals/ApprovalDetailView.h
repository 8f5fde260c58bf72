#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Views/ApprovalCardView.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLText;
class QAbstractButton;

// The page of one approval: its card with every answer, the plain facts (risk, when it was asked,
// decided and by whom), the way back to the chat and, for a waiting approval of a kind that may be
// trusted, the offer to always allow this kind of action for its bot. When the card is done the page
// tells `onDone` and closes itself through `dismiss`.
class ApprovalDetailView final : public QWidget {
    Q_OBJECT
public:
    ApprovalDetailView(ApprovalCardNeeds needs, API api, Approval approval, std::function<void()> onDone,
                       std::function<void()> dismiss, QWidget* parent = nullptr);

    // The standing rule that lets the bot do this kind of action and tell the owner afterwards.
    struct Rule {
        QString scope = QStringLiteral("employee_kind");
        QString employeeId;
        QString actionKind;
        QString officeMode = QStringLiteral("allowed");
        [[nodiscard]] QJsonObject toJson() const;
    };
    static inline const QString permissionsPath = QStringLiteral("/api/world/permissions");
    static inline const QString savedText = QStringLiteral("Saved. This one still waits for your answer above.");

    [[nodiscard]] static bool canAlwaysAllow(const Approval& approval);
    [[nodiscard]] const Approval& approval() const { return approval_; }
    // The bot's name as shown; the window title follows it (windowTitleChanged) as the bots change.
    [[nodiscard]] QString title() const { return title_; }
    [[nodiscard]] ApprovalCardView* card() const { return card_; }
    [[nodiscard]] QAbstractButton* allowButton() const { return allow_; }
    [[nodiscard]] const std::optional<QString>& allowWords() const { return allowWords_; }
    // The facts as label and value, in order.
    [[nodiscard]] QList<QPair<QString, QString>> facts() const;

    void openChat();
    void alwaysAllow();

Q_SIGNALS:
    void allowWordsChanged();

private:
    static QCoro::Task<> sendRule(QPointer<ApprovalDetailView> page, API api, QJsonObject rule);
    [[nodiscard]] static QString allowNoteText(const QString& botName);
    void followBot();
    void setAllowWords(QString words);
    void finish();

    ApprovalCardNeeds needs_;
    API api_;
    Approval approval_;
    std::function<void()> onDone_;
    std::function<void()> dismiss_;
    QString title_;
    std::optional<QString> allowWords_;
    ApprovalCardView* card_ = nullptr;
    QAbstractButton* allow_ = nullptr;
    QLText* allowLabel_ = nullptr;
    QLText* allowNote_ = nullptr;
};
