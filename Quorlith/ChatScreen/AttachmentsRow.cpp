#include "Quorlith/ChatScreen/AttachmentsRow.h"

#include "Quorlith/ChatScreen/AttachmentThumb.h"
#include "Quorlith/ChatScreen/ComposerAttachments.h"
#include "Quorlith/Design/Transitions.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

AttachmentsRow::AttachmentsRow(ComposerAttachments& attachments, QWidget* parent)
    : QWidget(parent), attachments_(attachments) {
    setObjectName(QStringLiteral("composer.attachments"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("composer.attachments.scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The capsule's glass shows through.
    scroll_->viewport()->setAutoFillBackground(false);
    strip_ = new QWidget;
    strip_->setAutoFillBackground(false);
    layout_ = new QHBoxLayout(strip_);
    layout_->setContentsMargins(4, 12, 4, 0);
    layout_->setSpacing(10);
    layout_->addStretch(1);
    scroll_->setWidget(strip_);
    outer->addWidget(scroll_);
    connect(&attachments_, &ComposerAttachments::changed, this, &AttachmentsRow::sync);
    sync();
}

QList<AttachmentThumb*> AttachmentsRow::thumbs() const {
    QList<AttachmentThumb*> out;
    for (int i = 0; i < layout_->count(); ++i)
        if (auto* thumb = qobject_cast<AttachmentThumb*>(layout_->itemAt(i)->widget()); thumb && !leaving_.contains(thumb))
            out.append(thumb);
    return out;
}

void AttachmentsRow::sync() {
    // Attaching and removing move on the composer's short spring.
    const QLMotion::Animation motion = QLMotion::spring(0.2, 1.0);
    // Thumbnails are kept by the attachment's id, so one that stays is not built again.
    QHash<QUuid, AttachmentThumb*> kept;
    QList<AttachmentThumb*> made;
    for (const ComposerAttachments::Attachment& a : attachments_.attachments()) {
        AttachmentThumb* thumb = thumbs_.take(a.id);
        if (!thumb) {
            const QUuid id = a.id;
            QPointer<ComposerAttachments> owner(&attachments_);
            thumb = new AttachmentThumb(a.file, [owner, id] {
                if (owner) owner->remove(id);
            }, this);
            if (!a.quiet) made.append(thumb);
        }
        kept.insert(a.id, thumb);
    }
    // A removed thumbnail shrinks to 0.8 as it fades out, then leaves the row.
    for (AttachmentThumb* gone : std::as_const(thumbs_)) {
        leaving_.insert(gone);
        QLTransition::leave(gone, {0.8, Qt::AlignCenter, {}, std::nullopt}, motion, nullptr,
                            [this, gone = QPointer<AttachmentThumb>(gone)] {
                                if (!gone) return;
                                leaving_.remove(gone);
                                layout_->removeWidget(gone);
                                gone->deleteLater();
                                // The last one out takes the row with it.
                                setVisible(!attachments_.isEmpty() || !leaving_.isEmpty());
                            });
    }
    thumbs_ = kept;
    int index = 0;
    for (const ComposerAttachments::Attachment& a : attachments_.attachments()) {
        AttachmentThumb* thumb = thumbs_.value(a.id);
        layout_->removeWidget(thumb);
        layout_->insertWidget(index++, thumb, 0, Qt::AlignVCenter);
        thumb->show();
    }
    // As tall as the thumbnails with their overhang and the space above them.
    scroll_->setFixedHeight(strip_->sizeHint().height());
    // The row stays while a removed thumbnail is still on its way out.
    setVisible(!attachments_.isEmpty() || !leaving_.isEmpty());
    // A new one grows out of 0.8 as it fades in.
    for (AttachmentThumb* thumb : std::as_const(made)) QLTransition::arrive(thumb, {0.8, Qt::AlignCenter, {}, std::nullopt}, motion, nullptr);
}

#include "moc_AttachmentsRow.cpp"
