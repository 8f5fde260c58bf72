// The start helper of a job's program where no fence can be made and the owner let jobs run without
// one: it holds what the fence's PID namespace would. It is the program's parent and a child subreaper,
// so everything the program starts stays below it, whatever leaves its group or drops its run mark;
// when the application that started it ends, however it ends, the kernel tells it (a parent-death
// signal) and it ends that whole tree before it goes itself.
//
//   quorlith-start <the application's process id> <program> [arguments...]
//
// It ends as the program ended (the same exit code, or the same signal). A stop of the job reaches the
// program through its process group as before: the helper itself takes no stop signal.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

// The signal the kernel sends when the application ends: one no stop of a job uses.
constexpr int parentGone = SIGUSR1;

// The parent of a process from its stat line (its fourth field, after the name in parentheses).
pid_t parentOf(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* file = std::fopen(path, "re");
    if (!file) return -1;
    char line[1024];
    const size_t got = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[got] = '\0';
    const char* close = nullptr;
    for (const char* at = line; *at; ++at)
        if (*at == ')') close = at;
    if (!close) return -1;
    char state = 0;
    int parent = -1;
    if (std::sscanf(close + 1, " %c %d", &state, &parent) != 2) return -1;
    return pid_t(parent);
}

// Every process below this one (a subreaper: orphans of the tree come back to it).
std::vector<pid_t> descendants() {
    std::vector<pid_t> pids;
    std::vector<pid_t> parents;
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end) continue;
            pids.push_back(pid_t(pid));
            parents.push_back(parentOf(pid_t(pid)));
        }
        ::closedir(proc);
    }
    std::vector<pid_t> below{::getpid()};
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < pids.size(); ++i) {
            bool known = false;
            for (const pid_t pid : below) known = known || pid == pids[i];
            if (known) continue;
            for (const pid_t pid : below)
                if (parents[i] == pid) {
                    below.push_back(pids[i]);
                    grew = true;
                    break;
                }
        }
    }
    below.erase(below.begin());
    return below;
}

// Ends the whole tree: killed, reaped, and looked for again until nothing is left (a process that
// forked while the list was read is found on the next pass).
[[noreturn]] void endTreeAndExit() {
    for (int pass = 0; pass < 200; ++pass) {
        const std::vector<pid_t> below = descendants();
        for (const pid_t pid : below) ::kill(pid, SIGKILL);
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        if (below.empty()) break;
        ::usleep(5000);
    }
    ::_exit(137);
}

}

int main(int argc, char** argv) {
    if (argc < 3) return 64;
    const pid_t application = pid_t(std::strtol(argv[1], nullptr, 10));
    sigset_t watched;
    sigemptyset(&watched);
    for (const int signal : {SIGCHLD, parentGone, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&watched, signal);
    sigprocmask(SIG_BLOCK, &watched, nullptr);
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || ::prctl(PR_SET_PDEATHSIG, parentGone) != 0) return 70;
    // The application may have ended before the signal was asked for.
    if (::getppid() != application) return 71;

    const pid_t program = ::fork();
    if (program < 0) return 71;
    if (program == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(argv[2], argv + 2);
        std::perror(argv[2]);
        ::_exit(errno == ENOENT ? 127 : 126);
    }

    while (true) {
        int signal = 0;
        if (sigwait(&watched, &signal) != 0) continue;
        if (signal == parentGone) endTreeAndExit();
        if (signal != SIGCHLD) continue;  // a stop is the program's to take, through its group
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(-1, &status, WNOHANG)) > 0) {
            if (ended != program) continue;
            // What the program left behind is the application's to end, as a job's leftovers are.
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            const int by = WTERMSIG(status);
            ::signal(by, SIG_DFL);
            sigset_t only;
            sigemptyset(&only);
            sigaddset(&only, by);
            sigprocmask(SIG_UNBLOCK, &only, nullptr);
            ::raise(by);
            return 128 + by;
        }
    }
}
