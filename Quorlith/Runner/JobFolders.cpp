#include "Quorlith/Runner/JobFolders.h"

#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Runner/CLIArgs.h"
#include "Quorlith/Runner/ComputerFiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace JobFolders {

namespace {

QString workspaceRoot() { return QDir::homePath() + QStringLiteral("/quorlith-workspace"); }

// Makes one level (0700) unless it is there, then holds it to the private folder's rule.
bool makeLevel(const QString& path) {
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) return false;
    return PrivateFolder::isPrivateFolder(path);
}

void emptyFolder(const QString& path) {
    QDir folder(path);
    if (!PrivateFolder::isPrivateFolder(path)) return;
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        removeEntry(folder.filePath(name));
    }
}

}

void removeEntry(const QString& path) {
    struct stat entry{};
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0) return;
    // Asked of the entry itself (lstat): a link to a folder is unlinked, never emptied.
    if (S_ISDIR(entry.st_mode)) QDir(path).removeRecursively();
    else QFile::remove(path);
}

std::optional<QString> workspace(const QString& job) {
    const QString root = workspaceRoot();
    const QString jobs = root + QStringLiteral("/jobs");
    const QString folder = jobs + QLatin1Char('/') + ComputerFiles::folderName(job);
    for (const QString& level : {root, jobs, folder})
        if (!makeLevel(level)) return std::nullopt;
    return folder;
}

std::optional<QString> quickChat(const QString& job) {
    const std::optional<QString> base = PrivateFolder::folder(QStringLiteral("chats/") + ComputerFiles::folderName(job));
    return base ? CLIArgs::makeQuickChatFolder(*base) : std::nullopt;
}

QStringList roots() {
    QStringList folders{workspaceRoot() + QStringLiteral("/jobs")};
    if (const std::optional<QString> root = PrivateFolder::root()) folders << *root + QStringLiteral("/chats");
    return folders;
}

QStringList shared() {
    const std::optional<QString> root = PrivateFolder::root();
    if (!root) return {};
    return {*root + QStringLiteral("/jobs")};
}

QStringList configurations() {
    const std::optional<QString> root = PrivateFolder::root();
    if (!root) return {};
    return {*root + QStringLiteral("/runs")};
}

std::optional<QString> computerRoot() {
    const std::optional<QString> root = PrivateFolder::root();
    if (!root) return std::nullopt;
    return *root + QStringLiteral("/computer");
}

namespace {

// What runs share with the application: the shared folder, the runs' configuration and tool homes,
// and the computer tools' job folders.
QStringList runsShare() {
    QStringList folders = shared() + configurations();
    if (const std::optional<QString> computer = computerRoot()) folders << *computer;
    return folders;
}

}

void clean() {
    for (const QString& folder : roots() + runsShare()) emptyFolder(folder);
}

void endEarlierRuns() {
    for (const QString& folder : runsShare()) emptyFolder(folder);
}

}
