#pragma once

#include "Quorlith/Wire/ChatRecords.h"

#include <QFile>
#include <QUrl>
#include <memory>
#include <optional>

// The rules of a message's media, on plain values.
namespace ChatMediaRules {

// The job statuses after which nothing more comes (matched exactly).
[[nodiscard]] bool isSettled(const QString& status);
[[nodiscard]] bool isVideo(const ChatMedia& media);
// Still making: a job is set, nothing to show yet, and the current status is not settled.
[[nodiscard]] bool isMaking(const AskThreadMessage& message, const QList<ChatMedia>& files, const std::optional<QString>& status);
// The wait after `waitMs`: half as long again, at most 15 seconds (2, 3, 4.5, 6.75, 10.125, 15 s).
[[nodiscard]] qint64 nextWait(qint64 waitMs);
inline constexpr qint64 firstWaitMs = 2000;

// Media load only from https addresses or from the service's own origin; anything else (file:, plain
// http elsewhere, custom schemes) is not fetched.
[[nodiscard]] bool mayLoad(const QUrl& url, const QUrl& serviceBase);

// The saved file's name: the last path component of `name`, without control characters and leading
// dots, its own extension replaced by the one of the real content type (mp4 for a video, png, else
// jpg); "quorlith-<seconds>" when nothing is left.
[[nodiscard]] QString saveName(const std::optional<QString>& name, bool video, const QString& contentType, qint64 secondsSince1970);
// A new file inside `folder`, open for writing: `fileName`, or "<base> 2.<ext>", "<base> 3.<ext>" ...
// when taken. Made exclusively, so nothing is overwritten and two saves at once never share a name.
// Null when the folder refuses.
[[nodiscard]] std::unique_ptr<QFile> claimFreeFile(const QString& folder, const QString& fileName);

}
