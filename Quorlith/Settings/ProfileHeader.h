#pragma once

#include "Quorlith/Views/UserAvatar.h"

#include <QPointer>
#include <QWidget>

class Haptics;
class NameSync;
class ProfilePhotoRow;
class QLText;
class Session;
class YourNameStore;

// The settings page's head: the signed-in person's avatar, the name the bots use ("You" when none),
// the e-mail address and the photo's "Edit" menu. Each time it comes on screen it pulls the account's
// name, so a name chosen elsewhere shows here.
class ProfileHeader final : public QWidget {
    Q_OBJECT
public:
    ProfileHeader(Session& session, YourNameStore& store, NameSync& sync, UserAvatarNeeds avatar, Haptics* haptics,
                  QWidget* parent = nullptr);

    [[nodiscard]] UserAvatar* avatar() const { return avatar_; }
    [[nodiscard]] QString shownName() const;
    [[nodiscard]] ProfilePhotoRow* photoRow() const { return photo_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    Session& session_;
    YourNameStore& store_;
    QPointer<NameSync> sync_;
    UserAvatar* avatar_;
    QLText* name_;
    QLText* email_;
    ProfilePhotoRow* photo_;
};
