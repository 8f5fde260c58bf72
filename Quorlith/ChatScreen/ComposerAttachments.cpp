/*
 * Gathers what the user picks, drops or pastes into a list of base64 files that can go out with a
 * turn. Pickers and drops go through coroutines that read on a worker, while a pasted image is
 * converted in the call itself; these routes end in append, which gives the entry an id and
 * signals the change. Picked photos and pasted images are re-encoded as JPEG under a numbered
 * name, while files keep their own name and bytes. Whatever was turned away for lack of room or a
 * failed read is collected in one note.
 */
#include "Quorlith/ChatScreen/ComposerAttachments.h"

#include "Quorlith/Platform/FileRead.h"
#include "Quorlith/Platform/ImageDecode.h"
#include "Quorlith/Platform/OnPool.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <qcoro/qcorofuture.h>

namespace {

// "Photo 3.jpg" -> 3; anything else -> 0.
int photoNumber(const QString& name) {
    // The anchors make the whole name count, so "My Photo 3.jpg" gives 0. Digits too large for an
    // int also give 0, because toInt returns 0 on overflow.
    static const QRegularExpression pattern(QStringLiteral("^Photo (\\d+)\\.jpg$"));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

}

ComposerAttachments::ComposerAttachments(QObject* parent) : QObject(parent) {}

QList<AskTurnBody::File> ComposerAttachments::files() const {
    QList<AskTurnBody::File> out;
    out.reserve(attachments_.size());
    for (const Attachment& a : attachments_) out.append(a.file);
    return out;
}

// Replaces the list without checking the limit and gives each file a fresh id, so an id taken
// before this call no longer removes anything. The signal goes out even if the new list equals the
// old one.
void ComposerAttachments::setFiles(const QList<AskTurnBody::File>& files) {
    attachments_.clear();
    for (const AskTurnBody::File& file : files) attachments_.append({QUuid::createUuid(), file});
    Q_EMIT changed();
}

void ComposerAttachments::clear() {
    if (attachments_.isEmpty()) return;
    attachments_.clear();
    Q_EMIT changed();
}

void ComposerAttachments::remove(const QUuid& id) {
    const qsizetype removed = attachments_.removeIf([&](const Attachment& a) { return a.id == id; });
    if (removed > 0) Q_EMIT changed();
}

// The list is taken by value because the coroutine outlives the call that started it; a reference
// to the caller's list could dangle after the first co_await.
QCoro::Task<int> ComposerAttachments::addFiles(QList<QUrl> urls) {
    QPointer<ComposerAttachments> self(this);
    QStringList skipped;
    int added = 0;
    for (const QUrl& url : std::as_const(urls)) {
        // A URL ending in a slash has an empty file name, so the note shows the whole URL instead.
        const QString name = url.fileName().isEmpty() ? url.toString() : url.fileName();
        if (full() || !url.isLocalFile()) {
            skipped << name;
            continue;
        }
        // Read on a worker, no further than the limit: a huge file never reaches memory, a file that
        // grew since its size was known is cut off at the limit, and a pipe or device is refused unread.
        const QString path = url.toLocalFile();
        FileRead::Result read = co_await readFileOffThread(path, maxBytes - 1);
        // These attachments may have been destroyed during the wait, so no member may be touched
        // before this check. Room is then tested again, since a paste or another add may have
        // filled the list meanwhile.
        if (!self) co_return added;
        if (read.outcome != FileRead::Outcome::read || full()) {
            skipped << name;
            continue;
        }
        const QString fileName = QFileInfo(path).fileName();
        append({fileName, mimeTypeFor(fileName), QString::fromLatin1(read.bytes.toBase64())});
        ++added;
    }
    // Set once after the loop, so that one note names every skipped file. An empty list removes
    // the note of an earlier add.
    setNote(skipped);
    co_return added;
}

QCoro::Task<int> ComposerAttachments::addPhotos(QList<QUrl> urls) {
    QPointer<ComposerAttachments> self(this);
    QStringList skipped;
    int added = 0;
    for (const QUrl& url : std::as_const(urls)) {
        const QString name = url.fileName();
        if (full()) {
            skipped << name;
            continue;
        }
        // Read, decoded with the allocation limit and made JPEG on a worker: a photo of many
        // megapixels takes a moment, and a pipe picked as a photo is refused unread.
        const QString path = url.toLocalFile();
        // Captures only the path, not this, so the worker never touches the attachments, which may
        // change or go away while it runs.
        auto work = [path]() -> std::optional<QByteArray> {
            const FileRead::Result read = FileRead::readUpTo(path, FileRead::defaultLimit);
            if (read.outcome != FileRead::Outcome::read) return std::nullopt;
            return jpegData(ImageDecode::fromBytes(read.bytes));
        };
        QFuture<std::optional<QByteArray>> making = onPool(std::move(work));
        const std::optional<QByteArray> jpeg = co_await making;
        if (!self) co_return added;
        if (!jpeg || full()) {
            skipped << name;
            continue;
        }
        // The name is worked out after the wait, from the list as it stands now, so photos added
        // meanwhile are counted.
        append({nextPhotoName(files()), QStringLiteral("image/jpeg"), QString::fromLatin1(jpeg->toBase64())}, true);
        ++added;
    }
    setNote(skipped);
    co_return added;
}

// A full list leaves a note, whereas a null or unencodable image returns false and leaves the
// current note as it was.
bool ComposerAttachments::attachImage(const QImage& image) {
    if (full()) {
        setNote({QStringLiteral("the pasted image")});
        return false;
    }
    const std::optional<QByteArray> jpeg = image.isNull() ? std::nullopt : jpegData(image);
    if (!jpeg) return false;
    append({nextPhotoName(files()), QStringLiteral("image/jpeg"), QString::fromLatin1(jpeg->toBase64())});
    setNote({});
    Q_EMIT focusField();
    return true;
}

bool ComposerAttachments::canPaste(const QMimeData* mime) { return mime && mime->hasImage(); }

// True means the clipboard data held an image, not that it was attached; attachImage's own result
// is dropped here.
bool ComposerAttachments::paste(const QMimeData* mime) {
    if (!canPaste(mime)) return false;
    attachImage(qvariant_cast<QImage>(mime->imageData()));
    return true;
}

bool ComposerAttachments::canDrop(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return false;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return true;
    return false;
}

// True means the adding has begun. One local file is enough to accept a drop, and addFiles then
// names the non-local URLs in the note.
bool ComposerAttachments::drop(const QMimeData* mime) {
    if (!canDrop(mime)) return false;
    addFiles(mime->urls());
    return true;
}

// The picker belongs to the widget that asked for it (it goes when that widget goes), and its answer
// comes back to these attachments only while they live.
static QFileDialog* makePicker(QWidget* parent, const QString& title, const QString& filter, const QString& name) {
    auto* dialog = new QFileDialog(parent, title, QString(), filter);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    return dialog;
}

void ComposerAttachments::choosePhotos(QWidget* parent) {
    QFileDialog* dialog = makePicker(parent, QStringLiteral("Photos"),
                                     QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff *.heic)"),
                                     QStringLiteral("composer.photoPicker"));
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& paths) {
        QList<QUrl> urls;
        // The picker takes at most four at a time.
        for (const QString& path : paths.mid(0, maxFiles)) urls.append(QUrl::fromLocalFile(path));
        if (!urls.isEmpty()) addPhotos(urls);
    });
    dialog->open();
}

void ComposerAttachments::chooseFiles(QWidget* parent) {
    QFileDialog* dialog = makePicker(
        parent, QStringLiteral("Files"),
        QStringLiteral("Documents and images (*.pdf *.txt *.text *.csv *.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff *.heic)"),
        QStringLiteral("composer.filePicker"));
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& paths) {
        QList<QUrl> urls;
        // All paths are passed on, so those beyond the limit end up in the note rather than being
        // cut here.
        for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
        if (!urls.isEmpty()) addFiles(urls);
    });
    dialog->open();
}

void ComposerAttachments::clearNote() {
    if (!note_) return;
    note_.reset();
    Q_EMIT noteChanged();
}

// Only the width is limited, and the scale never exceeds 1: an image twice maxPhotoWidth wide is
// halved both ways, while a tall narrow one keeps its size. Raising each side to at least 1 avoids
// dividing by zero.
QSizeF ComposerAttachments::scaledSize(const QSizeF& size) {
    const qreal width = qMax<qreal>(size.width(), 1);
    const qreal height = qMax<qreal>(size.height(), 1);
    const qreal scale = qMin<qreal>(1, maxPhotoWidth / width);
    return {width * scale, height * scale};
}

std::optional<QByteArray> ComposerAttachments::jpegData(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    const QSizeF target = scaledSize(image.size());
    QImage scaled = image;
    if (target.width() < image.width()) {
        // Drawn from the whole source onto a white page: JPEG has no transparency.
        scaled = QImage(qMax(1, qRound(target.width())), qMax(1, qRound(target.height())), QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, so the fill must come before drawing.
        scaled.fill(Qt::white);
        // The painter ends with this block, before the image is saved below.
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), target), image);
    } else if (image.hasAlphaChannel()) {
        scaled = QImage(image.size(), QImage::Format_RGB32);
        scaled.fill(Qt::white);
        QPainter painter(&scaled);
        painter.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, "JPEG", jpegQuality) || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

QString ComposerAttachments::mimeTypeFor(const QString& fileName) {
    // Matching by the extension alone gives octet-stream for a name it does not know.
    return QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
}

// With "Photo 1.jpg" and "Photo 3.jpg" the count is 2 and the highest number 3, giving "Photo
// 4.jpg". With two PDFs it is 2 and 0, giving "Photo 3.jpg".
QString ComposerAttachments::nextPhotoName(const QList<AskTurnBody::File>& files) {
    int highest = 0;
    for (const AskTurnBody::File& file : files) highest = qMax(highest, photoNumber(file.name));
    // Past both the count and the highest number, so a removed photo's number is never given twice.
    return QStringLiteral("Photo %1.jpg").arg(qMax<qsizetype>(files.size(), highest) + 1);
}

// Does not check for room; callers must test full() first, with no co_await in between.
void ComposerAttachments::append(AskTurnBody::File file, bool quiet) {
    attachments_.append({QUuid::createUuid(), std::move(file), quiet});
    Q_EMIT changed();
}

void ComposerAttachments::setNote(const QStringList& skipped) {
    std::optional<QString> note;
    if (!skipped.isEmpty())
        note = QStringLiteral("Not attached: %1. A message takes up to 4 files, each under 2.5 MB.").arg(skipped.join(QStringLiteral(", ")));
    if (note_ == note) return;
    note_ = std::move(note);
    Q_EMIT noteChanged();
}

#include "moc_ComposerAttachments.cpp"
