#pragma once

#include "Quorlith/Platform/ProcessGroup.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The fence around every program a job runs (the AI command-line tools, the computer tools, the sign-in
// and the search for tools): bubblewrap, with the file system as it is but for the runtime folder
// (session bus, keyring socket, our private folder), our own configuration, data and cache folders and
// the jobs' folders, each behind an empty tmpfs; the folders the run needs are bound back in. The session
// bus variables are unset; the program runs in a PID namespace that dies with the application, in a
// session of its own. Only a run with computer control keeps the display.
//
// The fence dies with the thread that started it (the parent-death signal follows the thread): programs
// are started from the GUI thread, which lives as long as the application.
//
// Where bubblewrap cannot make its namespaces (not installed, or user namespaces are off), programs run
// without it: available() says which.
namespace Fence {

// What one run sees beyond the fenced file system.
struct Sight {
    QStringList hidden;    // further folders behind an empty tmpfs (the jobs' working folders)
    QStringList kept;      // folders bound back in (read and write), even inside a hidden one
    bool display = false;  // the X11 socket, DISPLAY and XAUTHORITY
};

// The bubblewrap program ("bwrap" on PATH), or empty when there is none.
[[nodiscard]] QString program();
// Whether the program makes its namespaces here: it runs /bin/true inside a fence once (blocking, a few
// milliseconds; at most two seconds).
[[nodiscard]] bool probe(const QString& bwrap);
// probe(program()), asked once per process; the first call blocks, later ones do not. Any thread.
[[nodiscard]] bool available();

// The folders hidden from every run: the runtime folder and our configuration, data and cache folders
// (those that exist now).
[[nodiscard]] QStringList hiddenFolders();
// The environment without the session bus (nor the display unless `display`).
[[nodiscard]] QMap<QString, QString> environmentFor(QMap<QString, QString> environment, bool display);

// The launch put inside the fence: bubblewrap as the program, the original program after its options.
// `sight.hidden` adds to hiddenFolders(); folders that do not exist are left out (bubblewrap would make
// them on the real file system).
[[nodiscard]] ProcessGroup::Launch wrap(ProcessGroup::Launch launch, const Sight& sight, const QString& bwrap);

// The launch as this computer runs it: fenced when the fence is available, else only without the
// session bus variables.
[[nodiscard]] ProcessGroup::Launch prepare(ProcessGroup::Launch launch, const Sight& sight);

}
