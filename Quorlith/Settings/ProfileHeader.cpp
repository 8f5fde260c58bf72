/*
 * Stacks the avatar, name, e-mail and photo control in one centred column and keeps their texts in
 * step with two sources. The name store and the session both signal into the same refresh, which
 * rereads everything instead of tracking what changed. Showing the widget starts a pull of the
 * account's name; a changed name comes back through the store's signal, not as a return value.
 */
#include "Quorlith/Settings/ProfileHeader.h"

#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Service/NameSync.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/YourNameStore.h"
#include "Quorlith/Settings/ProfilePhotoRow.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// A thin white rim just inside the avatar's edge, so the picture stands off the page in both appearances.
class AvatarRim final : public QWidget {
public:
    explicit AvatarRim(QWidget* avatar) : QWidget(avatar) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        // The geometry is copied once, so the avatar must already have its final size when the rim
        // is made.
        setGeometry(avatar->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, int(0.6 * 255)), 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel in on each side keeps the one-pixel pen wholly inside the widget: at 96
        // wide the ellipse runs from 0.5 to 95.5 and its stroke from 0 to 96.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// Spaces and tabs at both ends; a name is shown with its line breaks, as stored.
QString trimSpaces(QString text) {
    // Separator_Space takes in the no-break space and other wide blanks, which a comparison with '
    // ' would miss. A newline is neither, so trimming stops there.
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (!text.isEmpty() && blank(text.front())) text.remove(0, 1);
    while (!text.isEmpty() && blank(text.back())) text.chop(1);
    return text;
}
}  // namespace

ProfileHeader::ProfileHeader(Session& session, YourNameStore& store, NameSync& sync, UserAvatarNeeds avatar, Haptics* haptics,
                             QWidget* parent)
    : QWidget(parent), session_(session), store_(store), sync_(&sync) {
    setObjectName(QStringLiteral("settings.header"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(10);
    // Filled in before the avatar and the photo row are built, as both are given this struct and
    // the photo row makes its request address from it.
    avatar.sessionEmail = session_.email();
    avatar_ = new UserAvatar(avatar, session_.email(), QString(), 96, this);
    avatar_->setObjectName(QStringLiteral("settings.avatar"));
    auto* shadow = new QGraphicsDropShadowEffect(avatar_);
    shadow->setColor(QColor(0, 0, 0, int(0.12 * 255)));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    avatar_->setGraphicsEffect(shadow);
    auto* rim = new AvatarRim(avatar_);
    rim->setObjectName(QStringLiteral("settings.avatar.rim"));
    column->addWidget(avatar_, 0, Qt::AlignHCenter);
    // The desktop's title size (22, above title-2's 17), bold.
    name_ = new QLText(QString(), QLFont::system(22, QFont::Bold), QLText::Tone::primary, 1, this);
    name_->setObjectName(QStringLiteral("settings.header.name"));
    name_->setAlignment(Qt::AlignHCenter);
    column->addWidget(name_);
    email_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 1, this);
    email_->setObjectName(QStringLiteral("settings.header.email"));
    email_->setAlignment(Qt::AlignHCenter);
    column->addWidget(email_);
    photo_ = new ProfilePhotoRow(avatar, ProfilePhotoRow::Form::compact, haptics, QString(), this);
    column->addWidget(photo_, 0, Qt::AlignHCenter);
    connect(&store_, &YourNameStore::changed, this, &ProfileHeader::refresh);
    connect(&session_, &Session::changed, this, &ProfileHeader::refresh);
    // The labels were built empty, so they are filled once without waiting for a signal.
    refresh();
}

QString ProfileHeader::shownName() const { return trimSpaces(store_.name()); }

// A name of spaces alone trims to empty: the label then reads "You", while the avatar is given the
// e-mail in place of a name.
void ProfileHeader::refresh() {
    const QString shown = shownName();
    name_->setText(shown.isEmpty() ? QStringLiteral("You") : shown);
    name_->setAccessibleName(name_->text());
    email_->setText(session_.email());
    email_->setAccessibleName(session_.email());
    email_->setVisible(!session_.email().isEmpty());
    avatar_->setName(shown.isEmpty() ? session_.email() : shown);
    avatar_->setEmail(session_.email());
}

void ProfileHeader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The account's copy of the name wins over a stale one here; the store tells the header.
    if (sync_) sync_->pull();
}

#include "moc_ProfileHeader.cpp"
