#pragma once

#include "Quorlith/Service/API.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class Notices;
class OfficeProfilesReader;
class TokenStore;

// What every avatar loads its picture with: the account's request routine, the saved sign-in (its
// picture), the network for direct downloads, the notice centre ("quorlithProfilePhotoChanged"), the
// signed-in e-mail, the only address whose avatar may show the sign-in picture, and the reader of the
// people list that the avatars of one screen share (none: each avatar reads the list itself).
struct UserAvatarNeeds {
    API api;
    TokenStore* tokens = nullptr;
    Notices* notices = nullptr;
    QString sessionEmail;
    QPointer<OfficeProfilesReader> profiles;
};

// The workspace's people with their photo addresses ("/api/world/office/profiles"), read strictly.
struct OfficeProfiles {
    struct Person {
        QString email;
        std::optional<QString> photoUrl;
        std::optional<QString> photoSource;
    };
    QList<Person> people;
    [[nodiscard]] static OfficeProfiles fromJson(const QJsonValue& value);
};

// Reads the people list for avatars loading at once: while one read is under way, every other caller
// waits for its answer instead of asking again. A read that starts after that answer asks anew.
class OfficeProfilesReader final : public QObject {
    Q_OBJECT
public:
    explicit OfficeProfilesReader(API api, QObject* parent = nullptr);

    // The list, or the read's failure thrown.
    QCoro::Task<OfficeProfiles> read();

    static inline const QString path = QStringLiteral("/api/world/office/profiles");

Q_SIGNALS:
    void finished();

private:
    QCoro::Task<> run();

    API api_;
    bool running_ = false;
    std::optional<OfficeProfiles> result_;
    std::exception_ptr failure_;
};

// A person of the workspace as a circle: their photo when one is found, else their initials in white
// on the accent colour. The photo is looked for in order: the service's photo of the person, the photo
// the list of people names, then (only for the signed-in person shown without a display name) the
// picture of the sign-in. It loads when first shown, when the e-mail changes and on every
// "quorlithProfilePhotoChanged". Hidden from assistive technology: the name beside it says who it is.
class UserAvatar final : public QWidget {
    Q_OBJECT
public:
    static inline const QString photoChangedNotice = QStringLiteral("quorlithProfilePhotoChanged");
    // The direct downloads' limit: a picture larger than this is dropped.
    static constexpr qint64 maxDownloadBytes = 5 * 1024 * 1024;

    UserAvatar(UserAvatarNeeds needs, QString email, QString name, int size, QWidget* parent = nullptr);
    ~UserAvatar() override;

    void setEmail(const QString& email);
    void setName(const QString& name);
    [[nodiscard]] const QString& email() const { return email_; }
    [[nodiscard]] const QImage& image() const { return image_; }
    // Starts a load now (a running one is dropped); `loaded` follows when it ends.
    void reload();

    // Up to two letters or digits: the first of the first two words of the name (the part before an
    // "@"), else the first two characters of the e-mail's local part, else "?". Upper case.
    [[nodiscard]] static QString initials(const QString& name, const QString& email);
    // The name, trimmed of spaces and tabs, is not empty and is no e-mail address.
    [[nodiscard]] static bool hasDisplayName(const QString& name);
    // Decodes a picture with a bounded allocation; a null image when the bytes are no picture.
    [[nodiscard]] static QImage decode(const QByteArray& bytes);

Q_SIGNALS:
    // A load ended (with or without a picture).
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> load(quint64 generation);
    QCoro::Task<QImage> fetchImage(QUrl url, quint64 generation);
    QCoro::Task<QImage> download(QUrl url);
    [[nodiscard]] bool current(quint64 generation) const { return generation == generation_; }

    UserAvatarNeeds needs_;
    QString email_;
    QString name_;
    int size_;
    QImage image_;
    quint64 generation_ = 0;
    bool started_ = false;
};
