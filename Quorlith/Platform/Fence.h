#pragma once

#include "Quorlith/Platform/ProcessGroup.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The fence around every program a job runs (the AI command-line tools, the computer tools, the sign-in
// and the search for tools): bubblewrap, with the system read-only, the home folder and every other
// person's home hidden, and lent back only what a run needs (the table in Fence.cpp says what and why:
// the granted folders as granted, the program and its install, the PATH folders under the home,
// ~/.gitconfig, the run's own tool homes), never a well-known secret store even where it lies inside
// something lent. A private /tmp, /proc and /dev, a new IPC namespace (unless the run has the display),
// and the runtime folder, our own folders and the jobs' folders each behind an empty tmpfs. A filter
// refuses every local socket the program could open (socket(AF_UNIX, ...)) unless the run has the
// display, and for every run datagram socket pairs, the kernel's key rings and io_uring; stream socket
// pairs stay, so pipes between a tool and its own children work, and the network stays. The
// environment is an allow list, each tool's family only to that tool. The program runs in a PID
// namespace that dies with the application, in a session of its own.
//
// The fence dies with the thread that started it (the parent-death signal follows the thread): programs
// are started from the GUI thread, which lives as long as the application.
//
// Where no fence can be made (bubblewrap missing from the system's own folders, or unable to make its
// namespaces), no program runs unless the owner said so for this computer (Sight::unfencedAllowed).
namespace Fence {

// What one run sees beyond the fenced file system.
struct Sight {
    QStringList hidden;    // further folders behind an empty tmpfs (the jobs' working folders)
    QStringList kept;      // bound back read and write (the job's own folder, a full job's granted folders)
    QStringList lent;      // bound back read-only where the fence would hide them (a read job's folders,
                           // the computer tools' script)
    bool display = false;  // the X11 socket, DISPLAY and XAUTHORITY, and local sockets
    // The owner switched "Run jobs without the fence" on for this computer: where no fence can be made,
    // the program runs without one instead of not at all.
    bool unfencedAllowed = false;
    // The tool whose variable families pass ("claude-code", "codex-cli", ...); empty for the search for
    // tools and the sign-in checks, which pass every tool's.
    QString engine;
    // The run's own tool homes (Fence::ToolHomes::standIns): each bound writable at its own place and
    // at the place of the owner's folder it stands for.
    QMap<QString, QString> homes;
    // The home folder lent read-only but for its secret stores: for the search for tools, which asks the
    // owner's own login shell (its start-up files, its PATH) where a command is.
    bool shellStartup = false;
};

// The bubblewrap program of the system: /usr/bin/bwrap or /bin/bwrap, owned by root and writable by
// nobody else; empty when there is none. A program of that name in a folder of the user's PATH is never
// taken: whoever can write there could stand in for the fence.
[[nodiscard]] QString program();
// Whether the program makes its namespaces and loads its filter here: it runs /bin/true inside a fence
// of the real form (blocking, a few milliseconds; at most two seconds).
[[nodiscard]] bool probe(const QString& bwrap);
// Whether a fence can be made: once it could, for the process's life; after a failure it is tried again
// on the next call. The call that tries blocks: call it off the GUI thread (Platform/OnPool.h).
[[nodiscard]] bool available();
// What the last try found, without trying (nothing before the first). Any thread.
[[nodiscard]] std::optional<bool> known();

// The sentence said wherever jobs cannot run because no fence can be made.
[[nodiscard]] QString unavailableSentence();

// The folders hidden from every run: the runtime folder and our configuration, data and cache folders
// (those that exist now, and the targets of those that are links).
[[nodiscard]] QStringList hiddenFolders();
// The well-known secret stores of the home folder (keys, cloud and registry credentials, browser and
// chat-app profiles, password stores, key rings, shell histories): never lent to a run, hidden even
// inside a folder that is. Names relative to the home folder.
[[nodiscard]] const QStringList& secretStores();
// Why a folder granted to a job is not bound (nothing when it is): it is reached through a link, or it
// is the root, the home folder, a folder holding it, or a secret store.
[[nodiscard]] std::optional<QString> grantRefused(const QString& path);
// Whether a variable of this process's environment reaches a program: the allow list (the locale, the
// terminal, the tool's own variables (every tool's when `engine` is empty), proxies and certificates;
// the display's only with the display). npm's tokens and passwords never pass.
[[nodiscard]] bool passes(const QString& name, bool display, const QString& engine = {});
// The value as it passes: a proxy's address without its user name and password.
[[nodiscard]] QString passedValue(const QString& name, const QString& value);
// The environment without the session bus, agents' sockets nor the display (unless `display`).
[[nodiscard]] QMap<QString, QString> environmentFor(QMap<QString, QString> environment, bool display);

// The compiled filter (classic BPF, as bubblewrap's --seccomp takes it) that refuses local sockets,
// datagram socket pairs, the key rings and io_uring; empty when it cannot be made.
[[nodiscard]] QByteArray socketFilter();
// The filter of a run with the display: the same without the refusal of local sockets.
[[nodiscard]] QByteArray displayFilter();

// The launch put inside the fence: bubblewrap as the program, the original program after its options.
// `sight.hidden` adds to hiddenFolders(); paths that do not exist are left out (bubblewrap would make
// them on the real file system).
[[nodiscard]] ProcessGroup::Launch wrap(ProcessGroup::Launch launch, const Sight& sight, const QString& bwrap);

// The launch as this computer runs it: fenced when a fence can be made (as last known; after a failure
// nothing is tried here, the runner tries again on the pool; only a first program before any try
// tries), else without the session bus variables when the owner allowed it, else nothing.
// Without the fence the program is started by the start helper (startHelper()), which ends its whole tree
// when the application ends.
[[nodiscard]] std::optional<ProcessGroup::Launch> prepare(ProcessGroup::Launch launch, const Sight& sight);

// The start helper next to the application's executable ("quorlith-start": owned by this user or root,
// writable by nobody else); empty when there is none.
[[nodiscard]] QString startHelper();

}
