#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The working folders of jobs, one per job and only the owner's (0700): a job that was granted no folder
// works in "quorlith-workspace/jobs/<job>" in the home folder, a quick chat in "chats/<job>/quorlith-chat"
// in the user's private folder. They stay after the job, hidden from every other job's fence, and are
// removed at the runner's start and when another account's jobs come. What a run shares with the
// application in the private folder (its run folder, its computer folder) goes before the next job.
namespace JobFolders {

// The job's working folder (made, each level private); nothing when it cannot be made safely.
[[nodiscard]] std::optional<QString> workspace(const QString& job);
[[nodiscard]] std::optional<QString> quickChat(const QString& job);

// The folders that hold every job's working folder: hidden in each fence, the job's own bound back in.
[[nodiscard]] QStringList roots();
// The folders of the private folder a run's programs share with the application: kept in every fence.
[[nodiscard]] QStringList shared();
// The folders of the runs' own configuration and tool homes ("runs" in the private folder: "run-" and
// "home-" folders): hidden from every run; each run is lent only its own.
[[nodiscard]] QStringList configurations();
// The folder of the computer tools' job folders ("computer" in the private folder): in no fence as a
// whole; each run sees only its own job's folder, the tools writable, the AI tool read-only.
[[nodiscard]] std::optional<QString> computerRoot();

// Removes a file, a link (never what it points to) or a folder with all it holds, following no link
// inside it either.
void removeEntry(const QString& path);

// Removes every job's working folder and what earlier runs left in the private folder.
void clean();
// Removes what earlier runs shared with the application (run and computer folders): one job runs at a
// time, so before a job starts all of it is another job's.
void endEarlierRuns();

}
