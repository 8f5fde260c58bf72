#include "Quorlith/ChatScreen/AttachmentsRow.h"

#include "Quorlith/ChatScreen/AttachmentThumb.h"
#include "Quorlith/ChatScreen/ComposerAttachments.h"

#include <QHBoxLayout>
#include <QPointer>

AttachmentsRow::AttachmentsRow(ComposerAttachments& attachments, QWidget* parent)
    : QWidget(parent), attachments_(attachments) {
    setObjectName(QStringLiteral("composer.attachments"));
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(4, 12, 4, 0);
    layout_->setSpacing(10);
    layout_->addStretch(1);
    connect(&attachments_, &ComposerAttachments::changed, this, &AttachmentsRow::sync);
    sync();
}

QList<AttachmentThumb*> AttachmentsRow::thumbs() const {
    QList<AttachmentThumb*> out;
    for (int i = 0; i < layout_->count(); ++i)
        if (auto* thumb = qobject_cast<AttachmentThumb*>(layout_->itemAt(i)->widget())) out.append(thumb);
    return out;
}

void AttachmentsRow::sync() {
    // Thumbnails are kept by the attachment's id, so one that stays is not built again.
    QHash<QUuid, AttachmentThumb*> kept;
    for (const ComposerAttachments::Attachment& a : attachments_.attachments()) {
        AttachmentThumb* thumb = thumbs_.take(a.id);
        if (!thumb) {
            const QUuid id = a.id;
            QPointer<ComposerAttachments> owner(&attachments_);
            thumb = new AttachmentThumb(a.file, [owner, id] {
                if (owner) owner->remove(id);
            }, this);
        }
        kept.insert(a.id, thumb);
    }
    for (AttachmentThumb* gone : std::as_const(thumbs_)) {
        layout_->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    thumbs_ = kept;
    int index = 0;
    for (const ComposerAttachments::Attachment& a : attachments_.attachments()) {
        AttachmentThumb* thumb = thumbs_.value(a.id);
        layout_->removeWidget(thumb);
        layout_->insertWidget(index++, thumb, 0, Qt::AlignVCenter);
        thumb->show();
    }
    setVisible(!attachments_.isEmpty());
}

#include "moc_AttachmentsRow.cpp"
