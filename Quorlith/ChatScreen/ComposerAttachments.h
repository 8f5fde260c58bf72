#pragma once

#include "Quorlith/Wire/ChatRecords.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <optional>

class QMimeData;
class QWidget;

// The files of the next message, as the composer edits them: up to four, photos and pasted images as
// JPEG named "Photo N.jpg", files under 2,500,000 bytes as they are. Each attachment has an id of its
// own, so two with one name stay apart; a new photo's number follows both the number of files and the
// highest "Photo N.jpg" there.
// What could not be attached is named in `note` (too many, too large, unreadable, not an image).
class ComposerAttachments final : public QObject {
    Q_OBJECT
public:
    struct Attachment {
        QUuid id;
        AskTurnBody::File file;
        // Shown at once, without the arrival (the photos of a pick, one after the other).
        bool quiet = false;
    };

    explicit ComposerAttachments(QObject* parent = nullptr);

    [[nodiscard]] const QList<Attachment>& attachments() const { return attachments_; }
    [[nodiscard]] QList<AskTurnBody::File> files() const;
    [[nodiscard]] bool isEmpty() const { return attachments_.isEmpty(); }
    [[nodiscard]] bool full() const { return attachments_.size() >= maxFiles; }
    // Puts a turn's files back (editing a waiting turn); every one gets a new id.
    void setFiles(const QList<AskTurnBody::File>& files);
    void clear();
    void remove(const QUuid& id);

    // Files from the importer or a drop, in order, each read off the GUI thread and never past the
    // limit (a pipe, folder or device is skipped unread). Ends with how many were attached.
    QCoro::Task<int> addFiles(QList<QUrl> urls);
    // Photos chosen in the photo picker: each read and decoded off the GUI thread, with the allocation
    // limit, and made a JPEG. Ends with how many were attached.
    QCoro::Task<int> addPhotos(QList<QUrl> urls);
    // One image (a paste): scaled, made JPEG and attached; false when nothing was attached.
    bool attachImage(const QImage& image);
    // A paste: the images it carries; true when it held an image (attached or not).
    bool paste(const QMimeData* mime);
    // Whether a paste or drop offers something this takes.
    [[nodiscard]] static bool canPaste(const QMimeData* mime);
    [[nodiscard]] static bool canDrop(const QMimeData* mime);
    // A drop: its local files; true when it carried at least one.
    bool drop(const QMimeData* mime);

    // Opens the photo picker or the file importer over `parent` and attaches what was chosen.
    void choosePhotos(QWidget* parent);
    void chooseFiles(QWidget* parent);

    // The words about what was skipped last, or none.
    [[nodiscard]] const std::optional<QString>& note() const { return note_; }
    void clearNote();

    // A photo's size scaled down (never up) to at most 1600 wide; sides count as at least 1.
    [[nodiscard]] static QSizeF scaledSize(const QSizeF& size);
    // JPEG at quality 70 of the image scaled to fit; none when it cannot be made.
    [[nodiscard]] static std::optional<QByteArray> jpegData(const QImage& image);
    // The MIME type of a file name's extension; "application/octet-stream" when it names none.
    [[nodiscard]] static QString mimeTypeFor(const QString& fileName);
    // The next "Photo N.jpg" for the files there.
    [[nodiscard]] static QString nextPhotoName(const QList<AskTurnBody::File>& files);

    static constexpr int maxFiles = 4;
    static constexpr qint64 maxBytes = 2'500'000;
    static constexpr int maxPhotoWidth = 1600;
    static constexpr int jpegQuality = 70;

Q_SIGNALS:
    void changed();
    void noteChanged();
    // An image was pasted and attached: the field takes the focus.
    void focusField();

private:
    // `quiet`: shown without the arrival.
    void append(AskTurnBody::File file, bool quiet = false);
    void setNote(const QStringList& skipped);

    QList<Attachment> attachments_;
    std::optional<QString> note_;
};
