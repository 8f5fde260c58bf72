#pragma once

#include "Quorlith/Views/UserAvatar.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class Haptics;
class Notices;
class QLText;
class QLButton;
class QMenu;
class QLTextButton;

// The signed-in person's own photo: "Choose photo" cuts a picture to a centred 512 by 512 square,
// compresses it to a JPEG of at most 240,000 bytes and uploads it; "Remove photo" asks the service to
// clear it. Each success posts "quorlithProfilePhotoChanged", on which every avatar loads again; the
// change belongs to the account, not to the row: it goes on, and posts, when the row closes meanwhile.
// The compact form is the small "Edit" menu under the settings page's header, with a spinner in its
// place while a change runs; a failure shows its sentence under the menu in red. The full form is a
// row: a 64-point avatar that picks a new photo (not disabled while a change runs: a second upload
// goes beside the first), "Choose photo" (or "Saving your photo"), "Remove photo" and the failure in
// orange. The e-mail goes into the photo's address as the session holds it, an empty one included:
// the service's answer decides. A successful upload plays the success feedback.
class ProfilePhotoRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int canvas = 512;
    static constexpr qsizetype maxBytes = 240000;
    static inline const QString unreadable = QStringLiteral("That picture could not be read. Try another one.");

    enum class Form { compact, full };

    ProfilePhotoRow(UserAvatarNeeds needs, QWidget* parent = nullptr);
    // `name` is the person's name for the full form's avatar (the e-mail when empty).
    ProfilePhotoRow(UserAvatarNeeds needs, Form form, Haptics* haptics, QString name, QWidget* parent = nullptr);

    [[nodiscard]] Form form() const { return form_; }
    // The compact form's "Edit" capsule and the menu it opens (none in the full form).
    [[nodiscard]] QLButton* menuButton() const { return edit_; }
    [[nodiscard]] QMenu* menu() const { return menu_; }
    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] int saved() const { return saved_; }
    [[nodiscard]] QString problem() const;

    // The picture cut to the centred square and scaled to the canvas (up or down).
    [[nodiscard]] static QImage squared(const QImage& image);
    // JPEG at quality 85, then 75, ... down to 35, the first at most `limit` bytes; none when even 35
    // is too large or the picture is empty.
    [[nodiscard]] static std::optional<QByteArray> compress(const QImage& square, qsizetype limit = maxBytes);
    // Reads the file (turned upright), squares and compresses it; none when it cannot be read, is no
    // regular file (a pipe, a device), or is a picture of more than 512 MiB of pixels. Blocking: the
    // row runs it on the pool.
    [[nodiscard]] static std::optional<QByteArray> squareJPEG(const QString& path);

    // The two actions, for the controls and for tests (the file is given, no dialog opens).
    void choose(const QString& path);
    void remove();
    // The picker of a photo; a file picked in it is uploaded.
    void openPicker();

Q_SIGNALS:
    // An upload or a removal ended (`problem()` says whether it failed).
    void finished();

private:
    static QCoro::Task<> upload(QPointer<ProfilePhotoRow> self, API api, QPointer<Notices> notices, QString target, QString path);
    static QCoro::Task<> clear(QPointer<ProfilePhotoRow> self, API api, QPointer<Notices> notices, QString target);
    static void ended(QPointer<ProfilePhotoRow> self, QPointer<Notices> notices, const QString& failure, bool uploaded);
    void setupCompact();
    void setupFull(const QString& name);
    void startUpload(const QString& path);
    void setBusy(bool busy);
    void settle(const QString& failure, bool uploaded);
    void setProblem(const QString& text);
    [[nodiscard]] QString photoPath() const;

    UserAvatarNeeds needs_;
    Form form_;
    QPointer<Haptics> haptics_;
    QLButton* edit_ = nullptr;
    QMenu* menu_ = nullptr;
    QWidget* avatarButton_ = nullptr;
    QLTextButton* chooseButton_ = nullptr;
    QLTextButton* removeButton_ = nullptr;
    QLText* problem_ = nullptr;
    bool busy_ = false;
    int saved_ = 0;
};
