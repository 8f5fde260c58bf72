/*
 * Lets a person replace or clear their photo, through a compact menu or a full row, with both
 * forms feeding the same two coroutines. A change marks the row busy, clears the last problem and
 * runs on with a guarded pointer to the row, so it can outlive it. For an upload, reading and
 * compressing happen on the pool before anything is sent. The outcome of a request goes through
 * one ending step, which posts the notice and then settles the row if it still exists. Settling
 * lifts the busy state, shows the failure and emits the end signal.
 */
#include "Quorlith/Settings/ProfilePhotoRow.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Failure.h"
#include "Quorlith/Platform/FileRead.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/ImageDecode.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Wire/Json.h"
#include "Quorlith/Platform/OnPool.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QFileDialog>
#include <QFuture>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>

namespace {

// The squaring and compressing of a photo of many megapixels takes a moment: off the GUI thread.
QFuture<std::optional<QByteArray>> squareOffThread(QString path) {
    // The path is captured by value because the job may still be running after this call has
    // returned.
    return onPool([path] { return ProfilePhotoRow::squareJPEG(path); });
}

}  // namespace

// The full form's avatar: the person's photo at 64 points that opens the picker, faded with a spinner
// over it while a change runs (it stays pressable).
class ProfileAvatarButton final : public QAbstractButton {
public:
    ProfileAvatarButton(UserAvatar* avatar, QWidget* parent) : QAbstractButton(parent), avatar_(avatar), spinner_(new QLSpinner(this)) {
        setObjectName(QStringLiteral("settings.photo.avatar"));
        setAccessibleName(QStringLiteral("Change your photo"));
        setToolTip(QStringLiteral("Change your photo"));
        setFixedSize(64, 64);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        avatar_->setParent(this);
        // Presses go to the button itself, whatever the avatar does with mouse events.
        avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
        avatar_->move(0, 0);
        // The effect sits on the avatar alone, so the spinner, its sibling, stays at full strength
        // while the picture fades.
        fade_ = new QGraphicsOpacityEffect(avatar_);
        fade_->setOpacity(1);
        avatar_->setGraphicsEffect(fade_);
        const QSize spin = spinner_->sizeHint();
        // Centres the spinner in the 64 square: one of 20 by 20 would land at 22, 22.
        spinner_->setGeometry(QRect(QPoint((64 - spin.width()) / 2, (64 - spin.height()) / 2), spin));
        spinner_->hide();
    }
    void setBusy(bool busy) {
        fade_->setOpacity(busy ? 0.4 : 1.0);
        spinner_->setVisible(busy);
        // The spinner became a child before the avatar did, so without this it would lie beneath
        // the picture.
        spinner_->raise();
    }

protected:
    // Draws the focus ring alone; the picture and the spinner are child widgets that paint
    // themselves.
    void paintEvent(QPaintEvent*) override {
        if (!FocusRing::shows(this)) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath ring;
        ring.addEllipse(QRectF(rect()));
        FocusRing::paint(painter, ring, palette());
    }
    void keyPressEvent(QKeyEvent* event) override {
        // What the ring's helper does not take goes on to the base class, which keeps the button's
        // usual keys, such as Space.
        if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
    }

private:
    UserAvatar* avatar_;
    QLSpinner* spinner_;
    QGraphicsOpacityEffect* fade_ = nullptr;
};

ProfilePhotoRow::ProfilePhotoRow(UserAvatarNeeds needs, QWidget* parent) : ProfilePhotoRow(std::move(needs), Form::compact, nullptr, {}, parent) {}

ProfilePhotoRow::ProfilePhotoRow(UserAvatarNeeds needs, Form form, Haptics* haptics, QString name, QWidget* parent)
    : QWidget(parent), needs_(std::move(needs)), form_(form), haptics_(haptics) {
    setObjectName(QStringLiteral("settings.photo"));
    // Only the chosen form's controls are made and the other form's pointers stay null, so later
    // code must look at form_ before touching them.
    if (form_ == Form::compact) setupCompact();
    else setupFull(name);
}

void ProfilePhotoRow::setupCompact() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The kit's compact secondary capsule, opening the menu of the two changes under itself.
    edit_ = new QLButton(QStringLiteral("Edit"), QLButtonStyle{QLButtonKind::secondary, QLButtonSize::compact, false}, this);
    edit_->setObjectName(QStringLiteral("settings.photo.edit"));
    edit_->setAccessibleName(QStringLiteral("Edit photo"));
    edit_->setFocusPolicy(Qt::StrongFocus);
    menu_ = new QMenu(edit_);
    menu_->setObjectName(QStringLiteral("settings.photo.menu"));
    QAction* choose = menu_->addAction(QIcon(Glyphs::pixmap("photo", 16, Color::ink(), devicePixelRatioF())), QStringLiteral("Choose photo"));
    choose->setObjectName(QStringLiteral("settings.photo.choose"));
    // The removal is the destructive item: its symbol in red.
    QAction* remove = menu_->addAction(QIcon(Glyphs::pixmap("trash", 16, Color::red(), devicePixelRatioF())), QStringLiteral("Remove photo"));
    remove->setObjectName(QStringLiteral("settings.photo.remove"));
    // The same two changes as the button's own actions: a screen reader reaches them without the popup.
    edit_->addAction(choose);
    edit_->addAction(remove);
    connect(edit_, &QAbstractButton::clicked, this, [this] {
        // Placed from the capsule's rectangle, not the widget's, and 4 below its bottom edge. The
        // point is in the button's coordinates and must be mapped to the screen for the popup.
        if (!busy_) menu_->popup(edit_->mapToGlobal(QPoint(int(edit_->capsuleRect().left()), int(edit_->capsuleRect().bottom()) + 4)));
    });
    connect(choose, &QAction::triggered, this, &ProfilePhotoRow::openPicker);
    connect(remove, &QAction::triggered, this, &ProfilePhotoRow::remove);
    column->addWidget(edit_, 0, Qt::AlignHCenter);
    problem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, this);
    problem_->setObjectName(QStringLiteral("settings.photo.problem"));
    problem_->setAlignment(Qt::AlignHCenter);
    problem_->hide();
    column->addWidget(problem_);
}

void ProfilePhotoRow::setupFull(const QString& name) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(16);
    const QString shownName = name.isEmpty() ? needs_.sessionEmail : name;
    auto* avatar = new ProfileAvatarButton(new UserAvatar(needs_, needs_.sessionEmail, shownName, 64), this);
    connect(avatar, &QAbstractButton::clicked, this, &ProfilePhotoRow::openPicker);
    avatarButton_ = avatar;
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    chooseButton_ = new QLTextButton(QStringLiteral("Choose photo"), {false, QLFont::body(QFont::DemiBold)}, this);
    chooseButton_->setObjectName(QStringLiteral("settings.photo.choose"));
    connect(chooseButton_, &QAbstractButton::clicked, this, &ProfilePhotoRow::openPicker);
    column->addWidget(chooseButton_, 0, Qt::AlignLeft);
    removeButton_ = new QLTextButton(QStringLiteral("Remove photo"), {false, QLFont::subheadline()}, this);
    removeButton_->setObjectName(QStringLiteral("settings.photo.remove"));
    removeButton_->setDestructiveRole(true);
    connect(removeButton_, &QAbstractButton::clicked, this, &ProfilePhotoRow::remove);
    column->addWidget(removeButton_, 0, Qt::AlignLeft);
    problem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::primary, 0, this);
    problem_->setObjectName(QStringLiteral("settings.photo.problem"));
    problem_->setColor(Color::caution());
    problem_->hide();
    column->addWidget(problem_);
    row->addLayout(column);
    row->addStretch(1);
}

// Returns at once: the dialog deletes itself when closed and reports the file by signal, and
// cancelling starts nothing. The picked file goes straight to startUpload and not through
// choose(), whose busy test would turn it away during a running change.
void ProfilePhotoRow::openPicker() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Choose photo"), QString(),
                                   QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.webp *.gif *.bmp)"));
    dialog->setObjectName(QStringLiteral("settings.photo.picker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!path.isEmpty()) startUpload(path);
    });
    dialog->open();
}

// isHidden() asks about the label's own flag. isVisible() would also be false while a parent is
// off screen, and a standing problem would then read as empty.
QString ProfilePhotoRow::problem() const { return problem_->isHidden() ? QString() : problem_->text(); }

QImage ProfilePhotoRow::squared(const QImage& image) {
    if (image.isNull()) return {};
    // A picture of 1000 by 600 gives a side of 600 and a cut starting at 200, 0; that square is
    // then drawn down to 512. With an odd difference the halves round down, so the cut sits one
    // pixel off centre at most.
    const int side = std::min(image.width(), image.height());
    const QRect square((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    QImage canvasImage(canvas, canvas, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and neither RGB32 nor JPEG keeps transparency: clear
    // parts of the picture come out white.
    canvasImage.fill(Qt::white);
    QPainter painter(&canvasImage);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, canvas, canvas), image, square);
    return canvasImage;
}

std::optional<QByteArray> ProfilePhotoRow::compress(const QImage& square, qsizetype limit) {
    if (square.isNull()) return std::nullopt;
    // At most six tries: 85, 75, 65, 55, 45 and 35. Only the quality falls, never the pixel size,
    // and the first result that fits wins, so it is the best of these six.
    for (int quality = 85; quality >= 35; quality -= 10) {
        // A fresh array on each turn, so an oversized or half-written try leaves nothing in the
        // next one.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        // A quality that makes nothing is passed over; the next one may still come out.
        if (!writer.write(square) || bytes.isEmpty()) continue;
        // The limit itself is allowed: 240,000 bytes pass, while 240,001 send the loop on to the
        // next quality.
        if (bytes.size() <= limit) return bytes;
    }
    return std::nullopt;
}

// Works on values alone and touches no member or widget, which is what lets it run on a pool
// thread.
std::optional<QByteArray> ProfilePhotoRow::squareJPEG(const QString& path) {
    // Read as a picked file is: a pipe or a device is refused unread (opening a pipe would wait for a
    // writer), and nothing past the limit is read.
    const FileRead::Result read = FileRead::readUpTo(path, FileRead::defaultLimit);
    // Reading, decoding and compressing each end in none when they fail, so the caller has one
    // case to report for all three.
    if (read.outcome != FileRead::Outcome::read) return std::nullopt;
    const QImage image = ImageDecode::fromBytes(read.bytes, 512);
    if (image.isNull()) return std::nullopt;
    return compress(squared(image));
}

QString ProfilePhotoRow::photoPath() const {
    // The address as the session holds it, untrimmed; an empty one leaves an empty segment, and the
    // service's answer decides.
    return QStringLiteral("/api/world/office/people/") + API::encodePathSegment(needs_.sessionEmail) + QStringLiteral("/photo");
}

void ProfilePhotoRow::setBusy(bool busy) {
    busy_ = busy;
    if (form_ == Form::full) {
        // Only setupFull sets avatarButton_, and always to this type, so the cast holds in the
        // full form.
        static_cast<ProfileAvatarButton*>(avatarButton_)->setBusy(busy);
        chooseButton_->setText(busy ? QStringLiteral("Saving your photo") : QStringLiteral("Choose photo"));
        chooseButton_->setAccessibleName(chooseButton_->text());
        chooseButton_->setEnabled(!busy);
        removeButton_->setEnabled(!busy);
        return;
    }
    // "Edit" fades out where it stands and the spinner turns in its place; the capsule stays, so
    // nothing moves and the keyboard comes back to it.
    edit_->setLabelOpacity(busy ? 0 : 1);
    edit_->setOverlay(busy ? QLButton::Overlay::spinner : QLButton::Overlay::none);
    edit_->setAccessibleDescription(busy ? QStringLiteral("Changing the photo") : QString());
    // The actions also hang on the button itself, where they can be triggered without the menu, so
    // hiding the popup alone would not stop them.
    for (QAction* action : menu_->actions()) action->setEnabled(!busy);
    if (busy) menu_->hide();
    // Disabling takes the keyboard away; it comes back once the change has ended.
    if (busy) setProperty("editHadKeyboard", edit_->hasFocus());
    // Has its place between the two focus steps: a disabled widget loses the focus and cannot take
    // it, so it is noted before and given back after.
    edit_->setEnabled(!busy);
    if (!busy && property("editHadKeyboard").toBool()) edit_->setFocus(Qt::OtherFocusReason);
}

void ProfilePhotoRow::setProblem(const QString& text) {
    problem_->setText(text);
    problem_->setVisible(!text.isEmpty());
}

// Ends a change on the row. Busy is lifted and the problem set before the signal goes out, so a
// listener reads the new state and may start the next change at once.
void ProfilePhotoRow::settle(const QString& failure, bool uploaded) {
    setBusy(false);
    setProblem(failure);
    // A removal passes false here, so it neither counts in saved_ nor plays the feedback.
    if (uploaded && failure.isEmpty()) {
        ++saved_;
        if (haptics_) haptics_->success();
    }
    Q_EMIT finished();
}

// The shared last step of both requests. Success is told by an empty failure text alone, so a
// failed request must bring some words with it.
void ProfilePhotoRow::ended(QPointer<ProfilePhotoRow> self, QPointer<Notices> notices, const QString& failure, bool uploaded) {
    // Every avatar loads its picture again after a change that took, whether the row still shows or not.
    if (failure.isEmpty() && notices) notices->post(UserAvatar::photoChangedNotice);
    // Tested after the notice, since whoever hears it may have closed the row.
    if (self) self->settle(failure, uploaded);
}

void ProfilePhotoRow::choose(const QString& path) {
    if (busy_) return;
    startUpload(path);
}

void ProfilePhotoRow::startUpload(const QString& path) {
    // The compact form offers no way in while a change runs; the full form's avatar does, and a second
    // upload then goes beside the first.
    setBusy(true);
    setProblem({});
    // The returned task is not kept: a QCoro task starts at once and runs on without an owner. It
    // is given its own copies, so it need not read the row's fields after a wait.
    upload(this, needs_.api, needs_.notices, photoPath(), path);
}

void ProfilePhotoRow::remove() {
    if (busy_) return;
    setBusy(true);
    setProblem({});
    clear(this, needs_.api, needs_.notices, photoPath());
}

// The parameters are taken by value because they must live in the coroutine across each wait; a
// reference could dangle once the caller has returned.
QCoro::Task<> ProfilePhotoRow::upload(QPointer<ProfilePhotoRow> self, API api, QPointer<Notices> notices, QString target, QString path) {
    const std::optional<QByteArray> jpeg = co_await squareOffThread(path);
    if (!jpeg) {
        // Nothing was sent, so this goes round ended(): no notice is posted, and only a row that
        // still exists hears of it.
        if (self) self->settle(unreadable, false);
        co_return;
    }
    const QString fileName = QStringLiteral("photo.jpg");
    const QString type = QStringLiteral("image/jpeg");
    QString failure;
    // Every exception is turned into a sentence here. One that got out would skip ended(), and the
    // row would stay busy for good.
    try {
        co_await api.upload(target, *jpeg, fileName, type, 30);
    } catch (const Failure& error) {
        failure = error.text();
    } catch (...) {
        failure = QStringLiteral("Could not reach the server.");
    }
    ended(self, notices, failure, true);
}

// Sends {"clear": true} by PUT to the same address an upload uses. Failures are gathered as in
// upload(), and the false at the end marks it as a removal.
QCoro::Task<> ProfilePhotoRow::clear(QPointer<ProfilePhotoRow> self, API api, QPointer<Notices> notices, QString target) {
    const QString method = QStringLiteral("PUT");
    QJsonObject clearing;
    clearing.insert(QStringLiteral("clear"), true);
    const std::optional<QJsonValue> body = QJsonValue(clearing);
    QString failure;
    try {
        co_await api.request<JSONValue>(method, target, body, 20);
    } catch (const Failure& error) {
        failure = error.text();
    } catch (...) {
        failure = QStringLiteral("Could not reach the server.");
    }
    ended(self, notices, failure, false);
}

#include "moc_ProfilePhotoRow.cpp"
