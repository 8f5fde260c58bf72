#include "Quorlith/Business/BusinessFoundCard.h"

#include "Quorlith/Business/BusinessNeeds.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Work/LiveCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

BusinessFoundCard::BusinessFoundCard(UiKit& kit, const AppModel& model, const BusinessProfileView& profile,
                                     std::function<void()> onReview, bool quiet, QWidget* parent)
    : QWidget(parent) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QList<BusinessProfileView::CheckLine> shown = lines(profile).mid(0, 2);
    for (const BusinessProfileView::CheckLine& line : shown) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new LogoView(logoOf(line.source), 16, "globe", content));
        row->addWidget(new QLText(line.words, QLFont::subheadline(), QLText::Tone::secondary, 1, content), 1);
        column->addLayout(row);
    }
    if (quiet) {
        review_ = new QLButton(QStringLiteral("Review"), QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::regular, false}, content);
        column->addWidget(review_, 0, Qt::AlignLeft);
    } else {
        review_ = new QLInkCapsuleButton(QStringLiteral("Review"), content);
        review_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(review_);
    }
    review_->setObjectName(QStringLiteral("business.review"));
    connect(review_, &QAbstractButton::clicked, this, [onReview] {
        if (onReview) onReview();
    });

    const std::optional<QString> mainId = model.mainBotID();
    const std::optional<Agent> agent = mainId ? model.agent(*mainId) : std::nullopt;
    LiveCard::Look look;
    look.state = LiveCardState::pending;
    look.botName = agent ? model.displayName(*agent) : model.mainBotName();
    look.botLook = model.mainBotLook();
    look.botKey = agent ? agent->roleKey() : QStringLiteral("ops");
    look.title = title(profile);
    look.glass = false;
    auto* card = new LiveCard(kit, look, content, this);
    card->setObjectName(QStringLiteral("business.found"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
}

QString BusinessFoundCard::title(const BusinessProfileView& profile) {
    if (profile.toCheck && profile.toCheck->title) return *profile.toCheck->title;
    return QStringLiteral("I found ") + QString::number(profile.checkCount()) + QStringLiteral(" things.");
}

QList<BusinessProfileView::CheckLine> BusinessFoundCard::lines(const BusinessProfileView& profile) {
    if (profile.toCheck && profile.toCheck->lines) return *profile.toCheck->lines;
    QList<BusinessProfileView::CheckLine> made;
    for (const BusinessProposal& proposal : profile.proposals) {
        QString words = proposal.title.value_or(proposal.field);
        if (proposal.source && proposal.source->label) words += QStringLiteral(", ") + *proposal.source->label;
        made.append({proposal.field, words, proposal.source});
    }
    return made;
}

QString BusinessFoundCard::shownKey(const BusinessProfileView& profile, bool quiet) {
    QStringList said{title(profile), quiet ? QStringLiteral("quiet") : QStringLiteral("full")};
    for (const BusinessProfileView::CheckLine& line : lines(profile).mid(0, 2)) said << line.words << logoOf(line.source);
    return said.join(QChar(0x1f));
}

QString BusinessFoundCard::logoOf(const std::optional<BusinessSource>& source) {
    if (source && source->logo) return *source->logo;
    if (source && source->kind) return *source->kind;
    return QStringLiteral("website");
}

#include "moc_BusinessFoundCard.cpp"
