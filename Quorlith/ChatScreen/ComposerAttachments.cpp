#include "Quorlith/ChatScreen/ComposerAttachments.h"

ComposerAttachments::ComposerAttachments(QObject* parent) : QObject(parent) {}
QList<AskTurnBody::File> ComposerAttachments::files() const {
    QList<AskTurnBody::File> out;
    for (const Attachment& a : attachments_) out.append(a.file);
    return out;
}
void ComposerAttachments::setFiles(const QList<AskTurnBody::File>&) {}
void ComposerAttachments::clear() {}
void ComposerAttachments::remove(const QUuid&) {}
int ComposerAttachments::addFiles(const QList<QUrl>&) { return 0; }
int ComposerAttachments::addPhotos(const QList<QUrl>&) { return 0; }
bool ComposerAttachments::attachImage(const QImage&) { return false; }
bool ComposerAttachments::paste(const QMimeData*) { return false; }
bool ComposerAttachments::canPaste(const QMimeData*) { return false; }
bool ComposerAttachments::canDrop(const QMimeData*) { return false; }
bool ComposerAttachments::drop(const QMimeData*) { return false; }
void ComposerAttachments::choosePhotos(QWidget*) {}
void ComposerAttachments::chooseFiles(QWidget*) {}
void ComposerAttachments::clearNote() {}
QSizeF ComposerAttachments::scaledSize(const QSizeF& size) { return size; }
std::optional<QByteArray> ComposerAttachments::jpegData(const QImage&) { return std::nullopt; }
QString ComposerAttachments::mimeTypeFor(const QString&) { return {}; }
QString ComposerAttachments::nextPhotoName(const QList<AskTurnBody::File>&) { return {}; }
void ComposerAttachments::append(AskTurnBody::File) {}
void ComposerAttachments::setNote(const QStringList&) {}
