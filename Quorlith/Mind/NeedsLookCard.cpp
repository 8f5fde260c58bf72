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
    rebuild();
}

QString NeedsLookCard::title(const OrbitGraph& graph, const NeedsLook::Item& item) {
    if (item.kind == Kind::suggestion) return graph.nodes.at(item.node).name + QStringLiteral(" and ") + graph.nodes.at(item.to).name;
    return graph.nodes.at(item.node).name;
}

QString NeedsLookCard::detail(const OrbitGraph& graph, const NeedsLook::Item& item) {
    switch (item.kind) {
    case Kind::stale:
        return QStringLiteral("Not changed in ") + QString::number(graph.staleDays.value_or(90)) + QStringLiteral(" days. Is it still true?");
    case Kind::conflict: return QStringLiteral("Disagrees with another note. Open it and keep the one that is right.");
    case Kind::orphan: return QStringLiteral("Nothing links here and no bot uses it.");
    case Kind::suggestion: {
        const QStringList terms = item.suggestion && item.suggestion->terms ? *item.suggestion->terms : QStringList();
        if (terms.isEmpty()) return QStringLiteral("These look related.");
        return QStringLiteral("These look related: both mention ") + terms.mid(0, 3).join(QStringLiteral(", ")) + u'.';
    }
    }
    return {};
}

void NeedsLookCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (appeared_) return;
    appeared_ = true;
    if (!items_.isEmpty() && hooks_.focus) hooks_.focus(items_.first().node);
}

void NeedsLookCard::advance() {
    problem_.reset();
    ++step_;
    if (step_ < items_.size() && hooks_.focus) hooks_.focus(items_.at(step_).node);
    rebuild();
}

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
        if (!problem && confirmed) confirmed();
        if (!self) co_return;
        self->settle(!problem, problem);
    }(this, api_, OrbitFullState::noteKey(graph_.nodes.at(node)), hooks_.confirmed);
}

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
    if (content_) {
        // Out of the tree at once (a click handler of it may still be running), deleted later.
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    if (step_ >= items_.size()) {
        auto* done = new QLText(QStringLiteral("Everything checks out."), QLFont::headline(), QLText::Tone::primary, 0, content_);
        done->setObjectName(QStringLiteral("needslook.done"));
        auto* close = new QLOutlineCapsuleButton(QStringLiteral("Done"), content_);
        close->setObjectName(QStringLiteral("needslook.close"));
        connect(close, &QAbstractButton::clicked, this, [this] {
            if (hooks_.close) hooks_.close();
        });
        column->addWidget(done);
        column->addWidget(close, 0, Qt::AlignLeft);
    } else {
        const NeedsLook::Item item = items_.at(step_);
        QFont counterFont = QLFont::footnote();
        counterFont.setStyleHint(QFont::Monospace);
        auto* counter = new QLText(QStringLiteral("%1 of %2").arg(step_ + 1).arg(items_.size()), counterFont, QLText::Tone::secondary, 1, content_);
        counter->setObjectName(QStringLiteral("needslook.step"));
        auto* title = new QLText(NeedsLookCard::title(graph_, item), QLFont::headline(), QLText::Tone::primary, 3, content_);
        title->setObjectName(QStringLiteral("needslook.title"));
        auto* detail = new QLText(NeedsLookCard::detail(graph_, item), QLFont::subheadline(), QLText::Tone::secondary, 0, content_);
        detail->setObjectName(QStringLiteral("needslook.detail"));
        column->addWidget(counter);
        column->addWidget(title);
        column->addWidget(detail);
        if (problem_) {
            auto* words = new QLText(*problem_, QLFont::footnote(), QLText::Tone::primary, 0, content_);
            words->setObjectName(QStringLiteral("needslook.problem"));
            column->addWidget(words);
        }

        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        const auto openNote = [this, item] {
            if (hooks_.open) hooks_.open(graph_.nodes.at(item.node));
        };
        const auto button = [&](QAbstractButton* made, const char* name, std::function<void()> action) {
            if (name) made->setObjectName(QString::fromLatin1(name));
            made->setEnabled(!working_);
            connect(made, &QAbstractButton::clicked, this, std::move(action));
            row->addWidget(made, 0, Qt::AlignVCenter);
        };
        switch (item.kind) {
        case Kind::stale:
            button(new QLInkCapsuleButton(QStringLiteral("Still true"), content_), "needslook.confirm", [this, item] { confirmStale(item.node); });
            button(new QLOutlineCapsuleButton(QStringLiteral("Open note"), content_), "needslook.open", openNote);
            break;
        case Kind::conflict:
        case Kind::orphan:
            button(new QLOutlineCapsuleButton(QStringLiteral("Open note"), content_), "needslook.open", openNote);
            break;
        case Kind::suggestion:
            button(new QLInkCapsuleButton(QStringLiteral("Link them"), content_), "needslook.link", [this, item] { decide(item, QStringLiteral("accept")); });
            button(new QLOutlineCapsuleButton(QStringLiteral("Not related"), content_), "needslook.dismiss", [this, item] { decide(item, QStringLiteral("dismiss")); });
            break;
        }
        row->addStretch(1);
        button(new QLTextButton(QStringLiteral("Next"), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)}, content_),
               "needslook.next", [this] { advance(); });
        column->addLayout(row);
    }
    layout_->addWidget(content_);
    content_->show();  // now, so the card's size counts it at once
    updateGeometry();
    Q_EMIT changed();
}

void NeedsLookCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OrbitGlass::paint(painter, rect(), 26);
}

#include "moc_NeedsLookCard.cpp"
