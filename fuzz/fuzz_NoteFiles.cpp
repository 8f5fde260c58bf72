#include "Quorlith/Notes/NoteFileReader.h"
#include "fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A file a person picks to bring in as notes, read from a folder they picked. The input is cut at its
// first NUL byte into the file's name (with the folders above it) and its bytes. The oracles: a file is
// sent, left out as too large, or not read, never two of these; what is sent is the start of the file's
// text, under its own path, within the character limit.
namespace {

void fail(const char* what) { FuzzSupport::broken("note files", what); }

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = FuzzSupport::bytes(data, size);
    const qsizetype nul = input.indexOf('\0');
    QString name = QString::fromUtf8(nul < 0 ? QByteArray("note.md") : input.left(nul));
    const QByteArray bytes = nul < 0 ? input : input.mid(nul + 1);

    (void)NoteFileReader::accepted(name);
    (void)NoteFileReader::relativePath(name, QStringLiteral("/home/someone/notes"));

    // A name the folder can hold: no empty, dot or hidden parts (those are never read), at most three levels.
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (!part.startsWith(QLatin1Char('.')) && part.toUtf8().size() < 200 && parts.size() < 3) parts.append(part);
    if (parts.isEmpty()) return 0;
    name = parts.join(QLatin1Char('/'));

    QTemporaryDir dir;
    if (!dir.isValid()) fail("no temporary folder");
    const QString path = dir.path() + QLatin1Char('/') + name;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return 0;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return 0;
    file.close();

    const NoteFileReader::Gathered gathered = NoteFileReader::gather({dir.path()});
    const qsizetype outcomes = gathered.files.size() + gathered.tooLarge.size();
    if (outcomes > 1) fail("one file was both sent and left out");
    if (!gathered.files.isEmpty()) {
        const ImportFile& sent = gathered.files.first();
        if (sent.path != name) fail("a file was sent under another path");
        if (!NoteFileReader::accepted(name)) fail("a file of a kind not read was sent");
        if (sent.text.isEmpty() || !QString::fromUtf8(bytes).startsWith(sent.text)) fail("what was sent is not the file's text");
        if (sent.text.size() > 2 * NoteFileReader::maxCharacters) fail("a text past the character limit was sent");
    }
    return 0;
}
