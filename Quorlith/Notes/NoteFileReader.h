#pragma once

#include "Quorlith/Stores/Notes/NoteRecords.h"

#include <QList>
#include <QStringList>
#include <atomic>
#include <functional>

// Reads the files and folders a person picked to bring in as notes. Meant for a worker thread: it
// touches no GUI object and reports progress through the callback it is given.
//
// What is read: regular files ending in .md, .markdown, .txt or .json (any case), in visible folders
// at any depth below a picked folder. Hidden files and folders are not read, symbolic links are not
// followed (a picked link included), a file over 4 MB is not read, and reading stops at 5,000 files.
// A file must be UTF-8 and not empty; what it says is not looked into. Texts are cut at 200,000
// characters.
namespace NoteFileReader {

constexpr qint64 maxFileBytes = 4 * 1024 * 1024;
constexpr int maxFiles = 5000;
constexpr qsizetype maxCharacters = 200000;

struct Gathered {
    QList<ImportFile> files;
    QStringList tooLarge;     // left out: over 4 MB
    QStringList cut;          // sent, but only their first 200,000 characters
    bool overLimit = false;   // more files than the limit were there
};

// `progress(read)` is called now and then with the number of files looked at so far. `stop` ends the
// walk early when set.
[[nodiscard]] Gathered gather(const QStringList& picked, const std::function<void(int)>& progress = {},
                              const std::atomic<bool>* stop = nullptr);

[[nodiscard]] bool accepted(const QString& fileName);
// The path sent for a file below `root`: relative to it, else the file's name.
[[nodiscard]] QString relativePath(const QString& file, const QString& root);

}
