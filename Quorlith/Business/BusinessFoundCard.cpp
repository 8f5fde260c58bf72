/*
 * Shows what was found for the business profile as a pending card of the main bot, with up to two
 * lines and a Review button. The constructor builds the widgets once and present() fills them, so
 * later calls with a newer model or profile update the same card. title() and lines() prefer the
 * wording the profile brings and otherwise make their own from its proposals, and logoOf() picks
 * the picture for each line.
 */
#include "Quorlith/Business/BusinessFoundCard.h"

#include "Quorlith/Business/BusinessNeeds.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Platform/Haptics.h"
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
    // Two finding lines at the most, made once and filled by present().
    for (int i = 0; i < 2; ++i) {
        Line line;
        line.row = new QHBoxLayout;
        line.row->setSpacing(8);
        line.words = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 1, content);
        line.row->addWidget(line.words, 1);
        column->addLayout(line.row);
        lines_.append(line);
    }
    // Quiet or not, Review spans the card's width: only its look changes.
    if (quiet) review_ = new QLButton(QStringLiteral("Review"), QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::regular, false}, content);
    else review_ = new QLInkCapsuleButton(QStringLiteral("Review"), content);
    review_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(review_);
    review_->setObjectName(QStringLiteral("business.review"));
    // Each press of Review is felt, then opens the review.
    connect(review_, &QAbstractButton::clicked, this, [&kit, onReview] {
        kit.haptics().impact(Haptics::Impact::Medium, 1.0);
        if (onReview) onReview();
    });

    LiveCard::Look look;
    look.state = LiveCardState::pending;
    card_ = new LiveCard(kit, look, content, this);
    card_->setObjectName(QStringLiteral("business.found"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card_);
    // Comes last because present() reads the look back from card_ and writes into lines_.
    present(model, profile);
}

void BusinessFoundCard::present(const AppModel& model, const BusinessProfileView& profile) {
    // Fewer than two lines is fine; the slots left over are hidden below.
    const QList<BusinessProfileView::CheckLine> shown = lines(profile).mid(0, 2);
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        Line& line = lines_[i];
        const bool has = i < shown.size();
        const QString logo = has ? logoOf(shown.at(i).source) : QString();
        // A logo is built when a slot first gets a line and again when its logo id changes. A slot
        // that empties keeps its hidden logo, ready for the same id to return.
        if (has && (!line.logo || logo != line.logoId)) {
            // A logo is a picture, never a place for the keyboard: a new one stands in the old one's place.
            delete line.logo;
            line.logo = new LogoView(logo, 16, "globe", line.words->parentWidget());
            line.row->insertWidget(0, line.logo);
            line.logoId = logo;
        }
        if (line.logo) line.logo->setVisible(has);
        line.words->setText(has ? shown.at(i).words : QString());
        line.words->setVisible(has);
    }

    const std::optional<QString> mainId = model.mainBotID();
    // Without a main bot id, or with an id that matches no agent, the name comes from
    // mainBotName() and the key is "ops".
    const std::optional<Agent> agent = mainId ? model.agent(*mainId) : std::nullopt;
    // Starts from a copy of the current look, so the pending state set in the constructor survives
    // and only the bot and the title change.
    LiveCard::Look look = card_->look();
    look.botName = agent ? model.displayName(*agent) : model.mainBotName();
    look.botLook = model.mainBotLook();
    look.botKey = agent ? agent->roleKey() : QStringLiteral("ops");
    look.title = title(profile);
    card_->setLook(look);
}

QString BusinessFoundCard::title(const BusinessProfileView& profile) {
    if (profile.toCheck && profile.toCheck->title) return *profile.toCheck->title;
    return QStringLiteral("I found ") + QString::number(profile.checkCount()) + QStringLiteral(" things.");
}

QList<BusinessProfileView::CheckLine> BusinessFoundCard::lines(const BusinessProfileView& profile) {
    // A list that is present but empty still counts, and gives a card without lines instead of
    // falling back to the proposals.
    if (profile.toCheck && profile.toCheck->lines) return *profile.toCheck->lines;
    QList<BusinessProfileView::CheckLine> made;
    for (const BusinessProposal& proposal : profile.proposals) {
        // A proposal without a title is named by its field: "hours" with the source label "your
        // website" reads "hours, your website".
        QString words = proposal.title.value_or(proposal.field);
        if (proposal.source && proposal.source->label) words += QStringLiteral(", ") + *proposal.source->label;
        made.append({proposal.field, words, proposal.source});
    }
    return made;
}

// Goes from the most exact to the most general: the source's own logo, then its kind, then
// "website", which also covers a line with no source at all.
QString BusinessFoundCard::logoOf(const std::optional<BusinessSource>& source) {
    if (source && source->logo) return *source->logo;
    if (source && source->kind) return *source->kind;
    return QStringLiteral("website");
}

#include "moc_BusinessFoundCard.cpp"
