#pragma once

#include "Quorlith/Platform/ProcessGroup.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The fence around every program a job runs (the AI command-line tools, the computer tools, the sign-in
// and the search for tools): bubblewrap, with the whole file system read-only but for what the run may
// write (the job's own folder, the folders the owner granted a full job, the tools' own state), a
// private /tmp, /proc and /dev, and the runtime folder (session bus, keyring socket, our private folder),
// our own configuration, data and cache folders (and the targets of their links) and the jobs' folders
// each behind an empty tmpfs. A filter refuses the program every local socket it could open
// (socket(AF_UNIX, ...)) unless the run has the display; socket pairs stay, so pipes between a tool and
// its own children work, and the network stays. The environment is an allow list. The program runs in a
// PID namespace that dies with the application, in a session of its own.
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
};

// The bubblewrap program of the system: /usr/bin/bwrap or /bin/bwrap, owned by root and writable by
// nobody else; empty when there is none. A program of that name in a folder of the user's PATH is never
// taken: whoever can write there could stand in for the fence.
[[nodiscard]] QString program();
// Whether the program makes its namespaces and loads its filter here: it runs /bin/true inside a fence
// of the real form (blocking, a few milliseconds; at most two seconds).
[[nodiscard]] bool probe(const QString& bwrap);
// Whether a fence can be made: once it could, for the process's life; after a failure it is tried again
// on the next call. The call that tries blocks: call it off the GUI thread.
[[nodiscard]] bool available();
// What the last try found, without trying (nothing before the first). Any thread.
[[nodiscard]] std::optional<bool> known();

// The sentence said wherever jobs cannot run because no fence can be made.
[[nodiscard]] QString unavailableSentence();

// The folders hidden from every run: the runtime folder and our configuration, data and cache folders
// (those that exist now, and the targets of those that are links).
[[nodiscard]] QStringList hiddenFolders();
// The tools' own state in the home folder (their sign-in, settings and caches), bound back writable in
// every run: names relative to the home folder.
[[nodiscard]] const QStringList& toolStateEntries();
// Whether a variable of this process's environment reaches a program: the allow list (the locale, the
// terminal, the tools' own variables, proxies and certificates; the display's only with the display).
[[nodiscard]] bool passes(const QString& name, bool display);
// The environment without the session bus, agents' sockets nor the display (unless `display`).
[[nodiscard]] QMap<QString, QString> environmentFor(QMap<QString, QString> environment, bool display);

// The compiled filter (classic BPF, as bubblewrap's --seccomp takes it) that refuses local sockets;
// empty when it cannot be made.
[[nodiscard]] QByteArray socketFilter();

// The launch put inside the fence: bubblewrap as the program, the original program after its options.
// `sight.hidden` adds to hiddenFolders(); paths that do not exist are left out (bubblewrap would make
// them on the real file system).
[[nodiscard]] ProcessGroup::Launch wrap(ProcessGroup::Launch launch, const Sight& sight, const QString& bwrap);

// The launch as this computer runs it: fenced when a fence can be made (as last known; only the first
// call of the process tries), else without the session bus variables when the owner allowed it, else
// nothing.
[[nodiscard]] std::optional<ProcessGroup::Launch> prepare(ProcessGroup::Launch launch, const Sight& sight);

}
