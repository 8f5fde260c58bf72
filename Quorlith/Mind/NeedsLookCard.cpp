/*
 * Shows one item at a time from a fixed list and moves on once its decision has gone through or
 * the user skips it. A button starts a post through decide() or confirmStale(), which marks the
 * card as working; the answer comes back to settle(), which either advances or keeps the item with
 * the problem's words. Each of these changes ends in rebuild(), which derives the visible texts
 * and buttons from the step, the working flag and the problem.
 */
#include "Quorlith/Mind/NeedsLookCard.h"

#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Graph/OrbitGlass.h"
#include "Quorlith/Views/OrbitFullState.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

using Kind = NeedsLook::Item::Kind;

// Rethrows the stored exception to sort it by type, so `failure` must not be null; decide() asks
// only after a failure. A server error with status 404 counts as settled, one with status 500 does
// not.
bool settledAnyway(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const APIError& error) {
        // The suggestion is gone, or the service does not know the route: nothing left to decide.
        return error.kind() == APIError::Kind::notFound || error.kind() == APIError::Kind::notOnServer ||
               (error.kind() == APIError::Kind::server && error.status() == 404);
    } catch (...) {
        return false;
    }
}

}

NeedsLookCard::NeedsLookCard(API api, OrbitGraph graph, QList<NeedsLook::Item> items, Hooks hooks, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), graph_(std::move(graph)), items_(std::move(items)), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("needslook.card"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMaximumWidth(maximumCardWidth);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(16, 16, 16, 16);

    finished_ = new QWidget(this);
    auto* finishedColumn = new QVBoxLayout(finished_);
    finishedColumn->setContentsMargins(0, 0, 0, 0);
    finishedColumn->setSpacing(10);
    auto* done = new QLText(QStringLiteral("Everything checks out."), QLFont::headline(), QLText::Tone::primary, 0, finished_);
    done->setObjectName(QStringLiteral("needslook.done"));
    auto* close = new QLCapsuleButton(QLCapsuleButton::Look::glass, QStringLiteral("Done"), finished_);
    close->setObjectName(QStringLiteral("needslook.close"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        // Hooks may be left empty, and calling an empty std::function throws, hence the test
        // before each call.
        if (hooks_.close) hooks_.close();
    });
    finishedColumn->addWidget(done);
    finishedColumn->addWidget(close, 0, Qt::AlignLeft);
    layout_->addWidget(finished_);

    current_ = new QWidget(this);
    auto* column = new QVBoxLayout(current_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    counter_ = new QLText(QString(), QLFont::monospacedDigits(QLFont::footnote()), QLText::Tone::secondary, 1, current_);
    counter_->setObjectName(QStringLiteral("needslook.step"));
    title_ = new QLText(QString(), QLFont::headline(), QLText::Tone::primary, 3, current_);
    title_->setObjectName(QStringLiteral("needslook.title"));
    detail_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 0, current_);
    detail_->setObjectName(QStringLiteral("needslook.detail"));
    problemText_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::primary, 0, current_);
    problemText_->setObjectName(QStringLiteral("needslook.problem"));
    column->addWidget(counter_);
    column->addWidget(title_);
    column->addWidget(detail_);
    column->addWidget(problemText_);
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    // Every action any item offers, in the order they stand; each item shows its own.
    const auto item = [this] { return items_.at(step_); };
    // The order of the calls below is the order of actions_, and rebuild() matches its visibility
    // flags to it by position. A button added or moved here needs its flag at the same place
    // there.
    const auto button = [&](QAbstractButton* made, const char* name, std::function<void()> action) {
        made->setObjectName(QString::fromLatin1(name));
        connect(made, &QAbstractButton::clicked, this, std::move(action));
        row->addWidget(made, 0, Qt::AlignVCenter);
        actions_.append(made);
    };
    button(new QLInkCapsuleButton(QStringLiteral("Still true"), current_), "needslook.confirm", [this, item] {
        // The item is looked up at the click, not when the button is made, because the same
        // buttons serve every step. Past the last item items_.at() would be out of range.
        if (step_ < items_.size()) confirmStale(item().node);
    });
    button(new QLInkCapsuleButton(QStringLiteral("Link them"), current_), "needslook.link", [this, item] {
        if (step_ < items_.size()) decide(item(), QStringLiteral("accept"));
    });
    button(new QLCapsuleButton(QLCapsuleButton::Look::glass, QStringLiteral("Not related"), current_), "needslook.dismiss", [this, item] {
        if (step_ < items_.size()) decide(item(), QStringLiteral("dismiss"));
    });
    button(new QLCapsuleButton(QLCapsuleButton::Look::glass, QStringLiteral("Open note"), current_), "needslook.open", [this, item] {
        if (step_ < items_.size() && hooks_.open) hooks_.open(graph_.nodes.at(item().node));
    });
    row->addStretch(1);
    button(new QLTextButton(QStringLiteral("Next"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)}, current_),
           "needslook.next", [this] { advance(); });
    column->addLayout(row);
    layout_->addWidget(current_);
    // Fills in the first item; an empty list goes straight to the closing page.
    rebuild();
}

// Only a suggestion has a second node: the other kinds carry -1 in `to`, which must not be used as
// an index.
QString NeedsLookCard::title(const OrbitGraph& graph, const NeedsLook::Item& item) {
    if (item.kind == Kind::suggestion) return graph.nodes.at(item.node).name + QStringLiteral(" and ") + graph.nodes.at(item.to).name;
    return graph.nodes.at(item.node).name;
}

QString NeedsLookCard::detail(const OrbitGraph& graph, const NeedsLook::Item& item) {
    switch (item.kind) {
    case Kind::stale:
        // A graph that gives no number of days is worded as 90.
        return QStringLiteral("Not changed in ") + QString::number(graph.staleDays.value_or(90)) + QStringLiteral(" days. Is it still true?");
    case Kind::conflict: return QStringLiteral("Disagrees with another note. Open it and keep the one that is right.");
    case Kind::orphan: return QStringLiteral("Nothing links here and no bot uses it.");
    case Kind::suggestion: {
        const QStringList terms = item.suggestion && item.suggestion->terms ? *item.suggestion->terms : QStringList();
        if (terms.isEmpty()) return QStringLiteral("These look related.");
        // At most three terms are named: a, b, c and d give "both mention a, b, c."
        return QStringLiteral("These look related: both mention ") + terms.mid(0, 3).join(QStringLiteral(", ")) + u'.';
    }
    }
    return {};
}

void NeedsLookCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show brings the first item into view. Without this, hiding and showing the
    // card at a later step would move the view back to item 0 while the card names another.
    if (appeared_) return;
    appeared_ = true;
    if (!items_.isEmpty() && hooks_.focus) hooks_.focus(items_.first().node);
}

// With three items the step runs 0, 1, 2 and then 3, which brings no node into view and shows the
// closing page.
void NeedsLookCard::advance() {
    problem_.reset();
    ++step_;
    if (step_ < items_.size() && hooks_.focus) hooks_.focus(items_.at(step_).node);
    rebuild();
}

// The post runs in a coroutine that takes its values as parameters, which live in its own frame:
// `item` may be a temporary of the click, and the card may be deleted during the wait.
void NeedsLookCard::decide(const NeedsLook::Item& item, const QString& action) {
    if (working_ || !item.suggestion) return;
    working_ = true;
    rebuild();
    // Latest-only is not needed: the row is disabled while this runs, so one post at a time.
    [](QPointer<NeedsLookCard> self, API api, QString id, QString action) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            const QJsonObject body{{QStringLiteral("id"), id}, {QStringLiteral("action"), action}};
            co_await api.request<JSONValue>(QStringLiteral("POST"), QStringLiteral("/api/world/brain/graph/suggestions"), QJsonValue(body), 20);
        } catch (...) {
            failure = std::current_exception();
        }
        // The guard is read after the wait and before any member is touched.
        if (!self) co_return;
        if (!failure || settledAnyway(failure))
            self->settle(true, std::nullopt);
        else
            self->settle(false, NeedsLook::failureWords(failure));
    }(this, api_, item.suggestion->id, action);
}

void NeedsLookCard::confirmStale(int node) {
    if (working_) return;
    working_ = true;
    rebuild();
    [](QPointer<NeedsLookCard> self, API api, QString key, std::function<void()> confirmed) -> QCoro::Task<> {
        std::optional<QString> problem;
        try {
            problem = co_await NeedsLook::confirm(api, key);
        } catch (...) {
            problem = QStringLiteral("That did not save. Try again.");
        }
        // Stands before the check of `self` because the note is confirmed whether or not the card
        // still exists. `confirmed` is the coroutine's own copy, so it outlives the card's hooks.
        if (!problem && confirmed) confirmed();
        if (!self) co_return;
        self->settle(!problem, problem);
    }(this, api_, OrbitFullState::noteKey(graph_.nodes.at(node)), hooks_.confirmed);
}

// Ends a post. The working flag must fall before advance() or rebuild() runs, or the buttons would
// stay disabled.
void NeedsLookCard::settle(bool advanced, std::optional<QString> problem) {
    working_ = false;
    if (advanced) {
        advance();
        return;
    }
    problem_ = std::move(problem);
    rebuild();
}

void NeedsLookCard::rebuild() {
    const bool finished = step_ >= items_.size();
    finished_->setVisible(finished);
    current_->setVisible(!finished);
    if (!finished) {
        const NeedsLook::Item item = items_.at(step_);
        // Steps count from 0, so step 0 of three items reads "1 of 3".
        counter_->setText(QStringLiteral("%1 of %2").arg(step_ + 1).arg(items_.size()));
        title_->setText(NeedsLookCard::title(graph_, item));
        detail_->setText(NeedsLookCard::detail(graph_, item));
        problemText_->setText(problem_.value_or(QString()));
        problemText_->setVisible(problem_.has_value());
        // One flag per button, in the order of actions_. A conflict gives false, false, false,
        // true, true: only "Open note" and "Next" show.
        const QList<bool> shown{item.kind == Kind::stale, item.kind == Kind::suggestion, item.kind == Kind::suggestion,
                                item.kind != Kind::suggestion, true};
        for (qsizetype i = 0; i < actions_.size(); ++i) {
            actions_.at(i)->setVisible(shown.at(i));
            // "Next" is disabled too: were the step to move during a post, settle() would then
            // advance past an item nobody decided.
            actions_.at(i)->setEnabled(!working_);
        }
    }
    updateGeometry();
    // The new texts can change the card's height, so the owner places it again on this signal. The
    // emission from the constructor reaches nobody, as nothing can be connected yet.
    Q_EMIT changed();
}

void NeedsLookCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OrbitGlass::paint(painter, rect(), 26);
}

#include "moc_NeedsLookCard.cpp"
