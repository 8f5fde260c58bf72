#include "Quorlith/Settings/ProfilePhotoRow.h"

#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Failure.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Wire/Json.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFuture>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonObject>
#include <QMenu>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>

namespace {

// The squaring and compressing of a photo of many megapixels takes a moment: off the GUI thread.
QFuture<std::optional<QByteArray>> squareOffThread(QString path) {
    auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
    QFuture<std::optional<QByteArray>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        promise->addResult(ProfilePhotoRow::squareJPEG(path));
        promise->finish();
    });
    return future;
}

}  // namespace

ProfilePhotoRow::ProfilePhotoRow(UserAvatarNeeds needs, QWidget* parent) : QWidget(parent), needs_(std::move(needs)) {
    setObjectName(QStringLiteral("settings.photo"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    edit_ = new QLMenuButton(this);
    edit_->setObjectName(QStringLiteral("settings.photo.edit"));
    edit_->setText(QStringLiteral("Edit"));
    edit_->setAccessibleName(QStringLiteral("Edit photo"));
    edit_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    edit_->setAutoRaise(true);
    edit_->setFocusPolicy(Qt::StrongFocus);
    auto* menu = new QMenu(edit_);
    QAction* choose = menu->addAction(QStringLiteral("Choose photo…"));
    QAction* remove = menu->addAction(QStringLiteral("Remove photo"));
    edit_->setPopup(menu);
    connect(choose, &QAction::triggered, this, [this] {
        auto* dialog = new QFileDialog(this, QStringLiteral("Choose photo"), QString(),
                                       QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.webp *.gif *.bmp)"));
        dialog->setObjectName(QStringLiteral("settings.photo.picker"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
            if (!path.isEmpty()) this->choose(path);
        });
        dialog->open();
    });
    connect(remove, &QAction::triggered, this, &ProfilePhotoRow::remove);
    column->addWidget(edit_, 0, Qt::AlignHCenter);
    // While a change runs a spinner stands where "Edit" was.
    spinner_ = new QLSpinner(this);
    spinner_->setObjectName(QStringLiteral("settings.photo.busy"));
    spinner_->setAccessibleName(QStringLiteral("Changing the photo"));
    spinner_->hide();
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    problem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, this);
    problem_->setObjectName(QStringLiteral("settings.photo.problem"));
    problem_->setAlignment(Qt::AlignHCenter);
    problem_->hide();
    column->addWidget(problem_);
    // No address, no photo: a request with an empty segment would name nobody.
    edit_->setEnabled(!needs_.sessionEmail.trimmed().isEmpty());
}

QString ProfilePhotoRow::problem() const { return problem_->isHidden() ? QString() : problem_->text(); }

QImage ProfilePhotoRow::squared(const QImage& image) {
    if (image.isNull()) return {};
    const int side = std::min(image.width(), image.height());
    const QRect square((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    QImage canvasImage(canvas, canvas, QImage::Format_RGB32);
    canvasImage.fill(Qt::white);
    QPainter painter(&canvasImage);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, canvas, canvas), image, square);
    return canvasImage;
}

std::optional<QByteArray> ProfilePhotoRow::compress(const QImage& square, qsizetype limit) {
    if (square.isNull()) return std::nullopt;
    for (int quality = 85; quality >= 35; quality -= 10) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        if (!writer.write(square)) return std::nullopt;
        if (bytes.size() <= limit) return bytes;
    }
    return std::nullopt;
}

std::optional<QByteArray> ProfilePhotoRow::squareJPEG(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(512);
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return compress(squared(image));
}

QString ProfilePhotoRow::photoPath() const {
    return QStringLiteral("/api/world/office/people/") + API::encodePathSegment(needs_.sessionEmail.trimmed()) + QStringLiteral("/photo");
}

void ProfilePhotoRow::setBusy(bool busy) {
    busy_ = busy;
    const bool hadKeyboard = edit_->hasFocus();
    edit_->setVisible(!busy);
    spinner_->setVisible(busy);
    edit_->setEnabled(!busy && !needs_.sessionEmail.trimmed().isEmpty());
    // The menu comes back where it was, with the keyboard if the change began from it.
    if (!busy && property("editHadKeyboard").toBool()) edit_->setFocus(Qt::OtherFocusReason);
    if (busy) setProperty("editHadKeyboard", hadKeyboard);
}

void ProfilePhotoRow::setProblem(const QString& text) {
    problem_->setText(text);
    problem_->setVisible(!text.isEmpty());
}

void ProfilePhotoRow::settle(const QString& failure) {
    setBusy(false);
    setProblem(failure);
    Q_EMIT finished();
}

void ProfilePhotoRow::ended(QPointer<ProfilePhotoRow> self, QPointer<Notices> notices, const QString& failure) {
    // Every avatar loads its picture again after a change that took, whether the row still shows or not.
    if (failure.isEmpty() && notices) notices->post(UserAvatar::photoChangedNotice);
    if (self) self->settle(failure);
}

void ProfilePhotoRow::choose(const QString& path) {
    if (busy_ || needs_.sessionEmail.trimmed().isEmpty()) return;
    setBusy(true);
    setProblem({});
    upload(this, needs_.api, needs_.notices, photoPath(), path);
}

void ProfilePhotoRow::remove() {
    if (busy_ || needs_.sessionEmail.trimmed().isEmpty()) return;
    setBusy(true);
    setProblem({});
    clear(this, needs_.api, needs_.notices, photoPath());
}

QCoro::Task<> ProfilePhotoRow::upload(QPointer<ProfilePhotoRow> self, API api, QPointer<Notices> notices, QString target, QString path) {
    const std::optional<QByteArray> jpeg = co_await squareOffThread(path);
    if (!jpeg) {
        if (self) self->settle(unreadable);
        co_return;
    }
    const QString fileName = QStringLiteral("photo.jpg");
    const QString type = QStringLiteral("image/jpeg");
    QString failure;
    try {
        co_await api.upload(target, *jpeg, fileName, type, 30);
    } catch (const Failure& error) {
        failure = error.text();
    } catch (...) {
        failure = QStringLiteral("Could not reach the server.");
    }
    ended(self, notices, failure);
}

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
    ended(self, notices, failure);
}

#include "moc_ProfilePhotoRow.cpp"
