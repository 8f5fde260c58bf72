#pragma once

#include <QHash>
#include <QSet>
#include <QUuid>
#include <QWidget>

class AttachmentThumb;
class ComposerAttachments;
class QHBoxLayout;
class QScrollArea;

// The first line of the composer while files are attached: one thumbnail per attachment, in order,
// 10 px apart, each removing its own attachment. Hidden while nothing is attached. A line wider than
// the composer scrolls sideways on its own, with no scroll bar, so the composer keeps its width.
class AttachmentsRow final : public QWidget {
    Q_OBJECT
public:
    explicit AttachmentsRow(ComposerAttachments& attachments, QWidget* parent = nullptr);

    [[nodiscard]] QList<AttachmentThumb*> thumbs() const;

private:
    void sync();

    ComposerAttachments& attachments_;
    QScrollArea* scroll_ = nullptr;
    QWidget* strip_ = nullptr;
    QHBoxLayout* layout_ = nullptr;
    QHash<QUuid, AttachmentThumb*> thumbs_;
    // Removed, on their way out.
    QSet<AttachmentThumb*> leaving_;
};
