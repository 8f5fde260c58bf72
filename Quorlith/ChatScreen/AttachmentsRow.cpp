#include "Quorlith/ChatScreen/AttachmentsRow.h"

#include "Quorlith/ChatScreen/AttachmentThumb.h"
#include "Quorlith/ChatScreen/ComposerAttachments.h"

#include <QHBoxLayout>

AttachmentsRow::AttachmentsRow(ComposerAttachments& attachments, QWidget* parent)
    : QWidget(parent), attachments_(attachments) {}
QList<AttachmentThumb*> AttachmentsRow::thumbs() const { return {}; }
void AttachmentsRow::sync() {}
