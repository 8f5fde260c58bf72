/*
 * Turns picked files and folders into a list of texts to import, noting which were too large or
 * cut. gather() takes the picks in order and passes their entries to a single Walk, whose add()
 * filters, reads and decodes them. The Walk lives across all picks, so the file limit holds for
 * the whole run, not for each folder.
 */
#include "Quorlith/Notes/NoteFileReader.h"

#include "Quorlith/Wire/ServerText.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace NoteFileReader {

// Only the part after the last dot counts: "a.b.MD" is accepted, "a.md.bak" is not.
bool accepted(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    return ext == QLatin1String("md") || ext == QLatin1String("markdown") || ext == QLatin1String("txt") || ext == QLatin1String("json");
}

// With root "/a/notes", "/a/notes/x/y.md" becomes "x/y.md".
QString relativePath(const QString& file, const QString& root) {
    if (!root.isEmpty() && file.startsWith(root)) {
        QString rest = file.mid(root.size());
        while (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
        while (rest.endsWith(QLatin1Char('/'))) rest.chop(1);
        if (!rest.isEmpty()) return rest;
    }
    return QFileInfo(file).fileName();
}

namespace {

struct Walk {
    Gathered out;
    int seen = 0;
    const std::function<void(int)>& progress;
    const std::atomic<bool>* stop;

    // Asked between entries, so a file already being read is finished first.
    bool stopped() const { return out.overLimit || (stop && stop->load()); }

    void add(const QFileInfo& info, const QString& root) {
        // Counted before any filter, so folders and refused files are included in the progress
        // number.
        ++seen;
        if (progress && seen % 25 == 0) progress(seen);
        if (info.isSymLink() || !info.isFile() || !accepted(info.fileName())) return;
        const QString path = relativePath(info.absoluteFilePath(), root);
        if (info.size() > maxFileBytes) {
            out.tooLarge.append(path);
            return;
        }
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) return;
        // One byte more than allowed is asked for, which reveals a file that grew after the size
        // check without reading all of it.
        const QByteArray bytes = file.read(maxFileBytes + 1);
        if (bytes.size() > maxFileBytes) {
            out.tooLarge.append(path);
            return;
        }
        // Stateless: a sequence cut off at the end is an error too, not input held for later.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (decoder.hasError() || text.isEmpty()) return;
        // Reached only by a file that passed every other test: exactly 5,000 good files leave
        // overLimit false, and the next good one sets it.
        if (out.files.size() >= maxFiles) {
            out.overLimit = true;
            return;
        }
        // size() counts UTF-16 units, never fewer than the graphemes, so short texts skip the
        // slower count.
        if (text.size() > maxCharacters && graphemeCount(text) > maxCharacters) {
            text = graphemePrefix(text, maxCharacters);
            out.cut.append(path);
        }
        out.files.append({path, text});
    }
};

}  // namespace

Gathered gather(const QStringList& picked, const std::function<void(int)>& progress, const std::atomic<bool>* stop) {
    Walk walk{{}, 0, progress, stop};
    for (const QString& entry : picked) {
        if (walk.stopped()) break;
        const QFileInfo info(entry);
        if (info.isSymLink()) continue;
        if (info.isDir()) {
            const QString root = info.absoluteFilePath();
            // Hidden entries are neither listed nor entered, and linked folders are not followed.
            QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext() && !walk.stopped()) {
                it.next();
                walk.add(it.fileInfo(), root);
            }
        } else {
            walk.add(info, info.absolutePath());
        }
    }
    // Reports the final count, which the steps of 25 may miss: 30 entries report 25, then 30.
    if (progress) progress(walk.seen);
    return std::move(walk.out);
}

}  // namespace NoteFileReader
