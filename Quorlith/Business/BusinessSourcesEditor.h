#pragma once

#include "Quorlith/Wire/BusinessSources.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class KeyedRows;
class QAbstractButton;
class QLText;
class QLTextButton;
class QLineEdit;
class QVBoxLayout;

// Where the owner says what the business can be learned from: one website or social page, any number of
// further links, and up to four files or photos of 3,000,000 bytes in all. Edits the sources its parent
// reads (`sources`, told by `changed`); it sends nothing itself. A file's size is taken from the file
// system before it is read, so a file that would pass the limit is refused unread; files are read on a
// worker thread, no further than the room left, and only when they are regular files (a pipe or device
// dropped here is refused without waiting on it).
class BusinessSourcesEditor final : public QWidget {
    Q_OBJECT
public:
    explicit BusinessSourcesEditor(QWidget* parent = nullptr);

    [[nodiscard]] const BusinessSources& sources() const { return sources_; }
    [[nodiscard]] const std::optional<QString>& note() const { return note_; }
    [[nodiscard]] QAbstractButton* addFilesButton() const { return addFiles_; }
    [[nodiscard]] QAbstractButton* addPhotosButton() const { return addPhotos_; }

    void addLink();
    void remove(const QUuid& id);
    // Files chosen from disk, in order: each is named after its path, typed by its extension.
    QCoro::Task<> addFiles(QStringList paths);
    // Pictures chosen as photos (at most four at a time): named "photo-N" with the suffix of the type
    // their content shows.
    QCoro::Task<> addPhotos(QStringList paths);

    // The add rule: the refusal sentence for a file of `bytes` beside `files`, or none when it fits.
    [[nodiscard]] static std::optional<QString> refusal(const QList<BusinessSources::File>& files, qint64 bytes);

Q_SIGNALS:
    void changed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void add(BusinessSources::File file);
    void setNote(std::optional<QString> note);
    void render();
    void pickFiles();
    void pickPhotos();
    // Reads one file for adding: its size first, then its bytes off the GUI thread; none after a
    // refusal or a failed read (the note says why, unless `quiet`).
    QCoro::Task<std::optional<QByteArray>> readFile(QString path, bool quiet);

    BusinessSources sources_;
    std::optional<QString> note_;
    QLineEdit* website_;
    QVBoxLayout* linksLayout_;
    QList<QLineEdit*> linkFields_;
    KeyedRows* fileRows_;
    QAbstractButton* addFiles_;
    QAbstractButton* addPhotos_;
    QLText* noteText_;
};
