/*
 * Builds the page of one approval from the copy handed to the constructor: its card, a grid of
 * facts and, when canAlwaysAllow agrees, a button that posts a standing permission. After that
 * only the bot's name and the words about the permission change. A model change reaches the name
 * through followBot; the button leads through alwaysAllow to the sendRule coroutine, which reports
 * back through setAllowWords. The card's completion goes a separate way, through finish, to the
 * owner's two callbacks.
 */
#include "Quorlith/Approvals/ApprovalDetailView.h"
#include "Quorlith/Wire/LocaleText.h"

#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/Failure.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Views/ApprovalRules.h"
#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/ServerText.h"

#include <QGridLayout>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QString dateTimeText(const QDateTime& at) {
    const QDateTime local = at.toLocalTime();
    // The abbreviated date ("Dec 16, 2026") and the short time of day.
    return LocaleText::skeleton(at, QStringLiteral("yMMMd")) + QStringLiteral(", ") + LocaleText::timeOfDay(local.time());
}
}  // namespace

// The scope and office mode keep their defaults unless set, so agent "a1" and action class "send"
// give scope "employee_kind", employeeId "a1", actionKind "send" and officeMode "allowed".
QJsonObject ApprovalDetailView::Rule::toJson() const {
    return QJsonObject{{QStringLiteral("scope"), scope},
                       {QStringLiteral("employeeId"), employeeId},
                       {QStringLiteral("actionKind"), actionKind},
                       {QStringLiteral("officeMode"), officeMode}};
}

// Each test is a veto, and one is enough: a low risk approval whose agentId is "role:writer" is
// still refused, and so is one that carries a decision to make. Absent optional flags count as
// false, and a missing approval type is looked up as an empty string.
bool ApprovalDetailView::canAlwaysAllow(const Approval& approval) {
    if (approval.dangerous) return false;
    if (ApprovalRules::highRiskTypes().contains(approval.approvalType.value_or(QString()))) return false;
    if (approval.design && approval.design->requiresBiometric.value_or(false)) return false;
    if (approval.decision) return false;
    if (approval.agentId.startsWith(QLatin1String("role:"))) return false;
    if (approval.sendsOnApprove.value_or(false)) return false;
    return ApprovalRules::riskLevel(approval) != ApprovalRules::RiskLevel::high;
}

ApprovalDetailView::ApprovalDetailView(ApprovalCardNeeds needs, API api, Approval approval, std::function<void()> onDone,
                                       std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent),
      needs_(std::move(needs)),
      api_(std::move(api)),
      approval_(std::move(approval)),
      onDone_(std::move(onDone)),
      dismiss_(std::move(dismiss)) {
    setObjectName(QStringLiteral("approval.detail"));
    title_ = ApprovalRules::botName(approval_, needs_.model);
    setWindowTitle(title_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The card's answers and the buttons below take the keyboard; the page only scrolls.
    const ScrollColumn scrolled =
        makeScrollColumn(this, {.margins = {16, 16, 16, 16}, .spacing = 16, .horizontalBar = Qt::ScrollBarAlwaysOff});
    QScrollArea* scroll = scrolled.area;
    QWidget* inner = scrolled.content;
    QVBoxLayout* stack = scrolled.column;

    // The card's callback holds a guarded pointer, so a call that comes after the page is gone
    // does nothing.
    QPointer<ApprovalDetailView> self(this);
    card_ = new ApprovalCardView(needs_, approval_, [self] {
        if (self) self->finish();
    }, std::nullopt, inner);
    stack->addWidget(card_);

    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(12);
    facts->setVerticalSpacing(6);
    int line = 0;
    // The local grid is also called facts and hides the method, hence the explicit this.
    for (const auto& [label, value] : this->facts()) {
        facts->addWidget(new QLText(label, QLFont::subheadline(), QLText::Tone::secondary, 1, inner), line, 0);
        auto* text = new QLText(value, QLFont::subheadline(), QLText::Tone::primary, 1, inner);
        text->setObjectName(QStringLiteral("approval.fact.") + label);
        facts->addWidget(text, line, 1);
        ++line;
    }
    facts->setColumnStretch(1, 1);
    stack->addLayout(facts);

    const QLButtonStyle style{QLButtonKind::secondary, QLButtonSize::regular, false};
    auto* chat = new QLButton(QStringLiteral("Open the chat it came from"), style, inner);
    chat->setObjectName(QStringLiteral("approval.openChat"));
    connect(chat, &QAbstractButton::clicked, this, &ApprovalDetailView::openChat);
    stack->addWidget(chat, 0, Qt::AlignLeft);

    // When this is skipped, allow_ and allowNote_ stay null, and followBot tests them before use.
    if (approval_.status == QLatin1String("pending") && canAlwaysAllow(approval_)) {
        allow_ = new QLButton(QStringLiteral("Always allow this for ") + title_, style, inner);
        allow_->setObjectName(QStringLiteral("approval.alwaysAllow"));
        connect(allow_, &QAbstractButton::clicked, this, &ApprovalDetailView::alwaysAllow);
        stack->addWidget(allow_, 0, Qt::AlignLeft);
        allowNote_ = new QLText(allowNoteText(title_), QLFont::caption(), QLText::Tone::secondary, 0, inner);
        allowNote_->setObjectName(QStringLiteral("approval.alwaysAllow.note"));
        stack->addWidget(allowNote_);
    }
    // Made for every approval, since setAllowWords uses it without a null test; it stays hidden
    // until there are words.
    allowLabel_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, inner);
    allowLabel_->setObjectName(QStringLiteral("approval.allowWords"));
    allowLabel_->hide();
    stack->addWidget(allowLabel_);
    stack->addStretch(1);
    outer->addWidget(scroll);
    // The bot's name follows the bot list and the main bot.
    connect(&needs_.model, &AppModel::changed, this, &ApprovalDetailView::followBot);
}

QString ApprovalDetailView::allowNoteText(const QString& botName) {
    return QStringLiteral("Next time ") + botName +
           QStringLiteral(" does this kind of thing it goes ahead and tells you after. You can undo it in Settings, Permissions.");
}

// Runs on every model change, so an unchanged name leaves early.
void ApprovalDetailView::followBot() {
    const QString name = ApprovalRules::botName(approval_, needs_.model);
    if (name == title_) return;
    title_ = name;
    setWindowTitle(title_);
    if (allow_) allow_->setText(QStringLiteral("Always allow this for ") + title_);
    if (allowNote_) allowNote_->setText(allowNoteText(title_));
}

// Risk and Asked are always listed, Asked with an empty value when createdAt does not parse.
// Decided and By appear only when known, so an approval without either gives two rows and a fully
// decided one four.
QList<QPair<QString, QString>> ApprovalDetailView::facts() const {
    QList<QPair<QString, QString>> list;
    list.append({QStringLiteral("Risk"), ApprovalRules::riskWord(ApprovalRules::riskLevel(approval_))});
    const auto asked = parseISODate(approval_.createdAt);
    list.append({QStringLiteral("Asked"), asked ? dateTimeText(*asked) : QString()});
    if (const auto decided = parseISODate(approval_.decidedAt)) list.append({QStringLiteral("Decided"), dateTimeText(*decided)});
    if (approval_.decidedBy) list.append({QStringLiteral("By"), *approval_.decidedBy});
    return list;
}

void ApprovalDetailView::openChat() { needs_.router.setTab(Router::TabID::ops); }

// The constructor asks canAlwaysAllow before it offers the button; this method does not ask again,
// so any other caller has to.
void ApprovalDetailView::alwaysAllow() {
    Rule rule;
    rule.employeeId = approval_.agentId;
    rule.actionKind = approval_.actionClass;
    sendRule(QPointer<ApprovalDetailView>(this), api_, rule.toJson());
}

// Static, with its arguments held by value, because the page may be closed while the request is
// out. The coroutine then still finishes, and its words are dropped at the last test. Both catch
// branches turn an error into words, a Failure with its own text.
QCoro::Task<> ApprovalDetailView::sendRule(QPointer<ApprovalDetailView> page, API api, QJsonObject rule) {
    QString words;
    try {
        co_await api.request<JSONValue>(QStringLiteral("POST"), permissionsPath, QJsonValue(rule), 20);
        words = savedText;
    } catch (const Failure& failure) {
        words = failure.text();
    } catch (...) {
        words = QStringLiteral("That did not go through. Try again.");
    }
    if (page) page->setAllowWords(words);
}

void ApprovalDetailView::setAllowWords(QString words) {
    // Stored before the signal goes out, so a listener that reads allowWords() gets the new words.
    allowWords_ = std::move(words);
    allowLabel_->setText(*allowWords_);
    allowLabel_->show();
    Q_EMIT allowWordsChanged();
}

// onDone_ goes first, while the page is still open, since dismiss_ may take it away. Either
// callback may be empty.
void ApprovalDetailView::finish() {
    if (onDone_) onDone_();
    if (dismiss_) dismiss_();
}

#include "moc_ApprovalDetailView.cpp"
