#pragma once

#include "Quorlith/Platform/Fence.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class ComputerAnswerKeys;
struct ComputerSessionFiles;

// The folder a job's computer tools and the application share, and what the application writes into
// it. Each run gets the folder afresh: private (0700, files 0600) inside the user's private folder,
// emptied of anything an earlier run of the same job left (old events, questions and answers), with a
// new answer key (ComputerAnswerKeys.h) that only the application and the tools it started hold.
namespace ComputerFiles {

// An id as a file name: only its letters, numbers (in the Unicode sense), "-" and "_".
[[nodiscard]] QString safeName(const QString& id);
// The folder name of a job: its safe name, or a fresh upper-case UUID when nothing is left of it.
[[nodiscard]] QString folderName(const QString& job);

// Makes the job's folder for this run ("answers" and "asks" inside it, the two named pipes
// "agent-requests" and "agent-answers" between the AI tool's computer tools and their agent,
// "permissions.json" with what this computer allows now) and a new answer key for it; nothing when
// the folder, "answers" or the pipes cannot be made safely. The key goes into `keys`, replacing the
// one of an earlier run of the folder.
[[nodiscard]] std::optional<ComputerSessionFiles> make(const QString& job, ComputerAnswerKeys& keys);

// "answers/<safe ask id>.json" in the folder.
[[nodiscard]] QString answerFile(const ComputerSessionFiles& files, const QString& ask);
// What the computer tools see through the fence: the session's folder, and the display.
[[nodiscard]] Fence::Sight sight(const ComputerSessionFiles& files);

// What this computer lets the tools do now: see the screen, and use the pointer and the keys. Under
// X11 both are open to every program of the session; a Wayland session gives neither to the tools.
struct Permissions {
    bool screenRecording = false;
    bool accessibility = false;
};
[[nodiscard]] Permissions permissions();

// The SHA-256 of a question's words (their UTF-8), in lower-case hexadecimal: what an answer is bound to.
[[nodiscard]] QByteArray sayHash(const QString& say);

// The owner's answer to one question as the tools accept it: {"approved": bool, "sayHash": hex, "mac":
// hex}, the HMAC-SHA256 with the run's key over the job, the question id, the hash of the words the
// owner was shown and the decision. The tools refuse an answer whose hash is not that of the words they
// asked, so words someone else put under the question's id can never be what gets approved.
[[nodiscard]] QByteArray answerDocument(const QByteArray& key, const QString& job, const QString& ask, const QByteArray& sayHash,
                                        bool approved);
[[nodiscard]] QByteArray answerMac(const QByteArray& key, const QString& job, const QString& ask, const QByteArray& sayHash,
                                   bool approved);

// Writes `name` (0600, atomically, never through a link) into a folder of the session's: `dir` itself,
// or the folder `below` it, one name per level ({"answers"}). The folder and each level under it are
// opened without following a link and must be this user's folders, so a link put in place of a level
// (the answers folder made a link to somewhere else) is never written through. False when it could not
// be written.
bool writeInFolder(const QString& dir, const QStringList& below, const QString& name, const QByteArray& bytes);

}
