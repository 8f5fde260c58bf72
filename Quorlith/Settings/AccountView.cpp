#include "Quorlith/Settings/AccountView.h"

#include "Quorlith/BotFace/BotShapes.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Settings/DeleteAccountFlow.h"
#include "Quorlith/Stores/Account/AccountStore.h"
#include "Quorlith/Wire/DeletionRecords.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int columnWidth = 640;

// The glass card of a pending deletion: a faint fill and hairline in ink, radius 24 with continuous
// corners, read as it paints so it follows a change of appearance.
class GlassCard final : public QWidget {
public:
    explicit GlassCard(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Color::withOpacity(Color::ink(), 0.10), 1));
        painter.setBrush(Color::withOpacity(Color::ink(), 0.04));
        painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24));
    }
};

QWidget* factRow(const QString& label, QLText* value, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setMinimumHeight(52);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 0, 16, 0);
    line->addWidget(new QLText(label, QLFont::body(), QLText::Tone::primary, 1, row), 0, Qt::AlignVCenter);
    line->addStretch(1);
    line->addWidget(value, 0, Qt::AlignVCenter);
    return row;
}
}  // namespace

AccountView::AccountView(API api, Session& session, Present present, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), session_(&session), present_(std::move(present)), store_(std::make_unique<AccountStore>(api_)) {
    setObjectName(QStringLiteral("account.page"));
    setWindowTitle(QStringLiteral("Account"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setAccessibleName(QStringLiteral("Account"));
    // The page stands on the paper colour, painted behind the scrolled column.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    scroll->setWidget(page);
    page->setAutoFillBackground(false);
    // The column's own 16 is the whole inset: the centring row adds no margin or gap of the style's.
    auto* centred = new QHBoxLayout(page);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->setSpacing(0);
    auto* holder = new QWidget(page);
    holder->setMaximumWidth(columnWidth);
    // The sides take only the width past the column's 640, so a narrower page keeps the 16 inset.
    centred->addStretch(0);
    centred->addWidget(holder, 1);
    centred->addStretch(0);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(22);

    auto* facts = new QWidget(holder);
    facts->setObjectName(QStringLiteral("account.facts"));
    auto* factsLayout = new QVBoxLayout(facts);
    factsLayout->setContentsMargins(0, 0, 0, 0);
    factsLayout->setSpacing(0);
    email_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 1, facts);
    email_->setObjectName(QStringLiteral("account.email"));
    workspace_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 1, facts);
    workspace_->setObjectName(QStringLiteral("account.workspace"));
    factsLayout->addWidget(new QLRowDivider(0, facts));
    factsLayout->addWidget(factRow(QStringLiteral("Email"), email_, facts));
    factsLayout->addWidget(new QLRowDivider(16, facts));
    factsLayout->addWidget(factRow(QStringLiteral("Workspace"), workspace_, facts));
    factsLayout->addWidget(new QLRowDivider(0, facts));
    column->addWidget(facts);

    card_ = new GlassCard(holder);
    card_->setObjectName(QStringLiteral("account.card"));
    auto* cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(10);
    cardLayout->addWidget(new QLText(QStringLiteral("Set to be deleted"), QLFont::headline(), QLText::Tone::primary, 1, card_));
    cardWords_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 0, card_);
    cardWords_->setObjectName(QStringLiteral("account.card.words"));
    cardLayout->addWidget(cardWords_);
    // The glass button: the kit's glass capsule, its label semibold, the full width and at least 44 high.
    keep_ = new QLCapsuleButton(QLCapsuleButton::Look::glass, QStringLiteral("Keep my account"), card_);
    keep_->setFont(QLFont::body(QFont::DemiBold));
    keep_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    keep_->setMinimumHeight(44);
    keep_->setObjectName(QStringLiteral("account.keep"));
    // While the request runs its spinner follows the words.
    keep_->setBusyPlace(QLCapsuleButton::BusyPlace::trailing);
    keep_->setAccessibleName(QStringLiteral("Keep my account"));
    connect(keep_, &QAbstractButton::clicked, this, &AccountView::keepAccount);
    cardLayout->addWidget(keep_);
    column->addWidget(card_);

    deleteGroup_ = new QWidget(holder);
    auto* groupLayout = new QVBoxLayout(deleteGroup_);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(0);
    groupLayout->addWidget(new QLRowDivider(0, deleteGroup_));
    // The whole row is the button, with the row press look: the red words centred in at least 52.
    auto* deleteRow = new QWidget;
    deleteRow->setMinimumHeight(52);
    auto* deleteLine = new QHBoxLayout(deleteRow);
    deleteLine->setContentsMargins(0, 0, 0, 0);
    deleteWords_ = new QLText(QStringLiteral("Delete account"), QLFont::body(), QLText::Tone::red, 1, deleteRow);
    deleteWords_->setAlignment(Qt::AlignCenter);
    deleteLine->addWidget(deleteWords_, 1, Qt::AlignVCenter);
    delete_ = new QLRowButton(deleteRow, deleteGroup_);
    delete_->setObjectName(QStringLiteral("account.delete"));
    delete_->setAccessibleName(QStringLiteral("Delete account"));
    connect(delete_, &QAbstractButton::clicked, this, &AccountView::openDeletion);
    groupLayout->addWidget(delete_);
    groupLayout->addWidget(new QLRowDivider(0, deleteGroup_));
    column->addWidget(deleteGroup_);
    never_ = new QLText(QStringLiteral("This workspace can never be deleted."), QLFont::footnote(), QLText::Tone::secondary, 0, holder);
    never_->setObjectName(QStringLiteral("account.never"));
    column->addWidget(never_);
    problem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::primary, 0, holder);
    problem_->setObjectName(QStringLiteral("account.problem"));
    problem_->setColor(Color::red());
    problem_->setAlignment(Qt::AlignHCenter);
    column->addWidget(problem_);
    column->addStretch(1);

    connect(store_.get(), &AccountStore::changed, this, &AccountView::render);
    if (session_) connect(session_, &Session::changed, this, &AccountView::render);
    render();
}

void AccountView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::paper());
}

AccountView::~AccountView() {
    if (flow_ && !flow_->working()) flow_->close();
}

DeleteAccountFlow* AccountView::flow() const { return flow_.data(); }

void AccountView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void AccountView::refresh() {
    [](QPointer<AccountStore> store) -> QCoro::Task<> {
        if (store) co_await store->load();
    }(store_.get());
}

void AccountView::keepAccount() {
    [](QPointer<AccountStore> store) -> QCoro::Task<> {
        if (store) co_await store->keep();
    }(store_.get());
}

void AccountView::openDeletion() {
    if (flow_ || !session_) return;
    const std::optional<DeletionState>& state = store_->state();
    if (state && !state->deletable) return;
    QPointer<AccountView> self(this);
    flow_ = new DeleteAccountFlow(api_, *session_, state ? state->name : QString(), state ? state->waitDays.value_or(7) : 7, [] {}, this);
    if (present_) {
        present_(flow_, this);
        return;
    }
    flow_->setAttribute(Qt::WA_DeleteOnClose);
    QLSheetCard::present(*flow_);
}

void AccountView::render() {
    const QString email = session_ ? session_->email() : QString();
    email_->setText(email.isEmpty() ? QStringLiteral("Not known") : email);
    const std::optional<DeletionState>& state = store_->state();
    workspace_->setText(state ? state->name : QStringLiteral("Loading"));
    const bool scheduled = state && state->scheduled;
    card_->setVisible(scheduled);
    deleteGroup_->setVisible(!scheduled);
    if (scheduled) {
        const QString day = dueDayText(state->scheduled->dueAt).value_or(QStringLiteral("the due day"));
        cardWords_->setText(QStringLiteral("This workspace and everything in it will be deleted on ") + day +
                            QStringLiteral(". Until then it keeps working and you can stop it."));
    }
    keep_->setEnabled(!store_->cancelling());
    keep_->setBusy(store_->cancelling());
    delete_->setEnabled(!(state && !state->deletable));
    // A row that cannot be pressed says so by its dimmed words.
    QLTransition::fadeTo(deleteWords_, delete_->isEnabled() ? 1.0 : 0.4, QLMotion::Animation{}, nullptr);
    never_->setVisible(state && !scheduled && !state->deletable);
    problem_->setVisible(store_->problem().has_value());
    problem_->setText(store_->problem().value_or(QString()));
}

#include "moc_AccountView.cpp"
