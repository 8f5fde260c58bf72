#pragma once

#include "Quorlith/Design/SymbolName.h"
#include "Quorlith/Wire/ChatRecords.h"
#include "Quorlith/Wire/JobRecords.h"

#include <QList>
#include <QString>
#include <optional>

// The words every view of a bot's work tells its steps in: a kind per step, a phrase while it runs and
// once it is done, one line of detail, a symbol, and one line that sums up a list. Pure functions over
// the job record's steps; they hold no state and may run on any thread.
namespace StepNarration {

using Step = HomeJobLive::Step;

// The step's kind: the one it was sent with, unchanged, or one read from the start of its text
// ("read", "edit", "write", "bash", "search", "web" or "other"). "think" comes only from a sent kind.
[[nodiscard]] QString stepKind(const Step& step);
// A step that only says the bot is at work ("Working…", "Still on it", "Started.").
[[nodiscard]] bool isChatter(const Step& step);
// The top-level steps worth showing, in the given order: no sub-task steps, no thinking, no chatter.
[[nodiscard]] QList<Step> visibleSteps(const QList<Step>& steps);
// A text that reads like a command line or code.
[[nodiscard]] bool looksLikeCommand(const QString& text);
// The first non-empty line, without spaces and tabs at its ends; empty when there is none.
[[nodiscard]] QString firstLine(const QString& text);
// The server of a connected tool ("mcp__mail__send" gives "mail"), or nothing.
[[nodiscard]] std::optional<QString> mcpServerName(const Step& step);
// A server name as people read it: "_" and "-" become spaces, each word capitalised ("Google Drive").
[[nodiscard]] QString serverDisplayName(const QString& server);
// The phrase of a step while it runs ("Reading") and once it is done ("Read a file"). `botName`, here
// and below, is the workspace's main bot's name, which the service's default bot name becomes.
[[nodiscard]] QString liveLine(const Step& step);
[[nodiscard]] QString doneLine(const Step& step, const QString& botName);
// The line under a step's phrase: its own words, else its input, else the changed file's name. The
// phrase is what the row already shows; without one, the done phrase.
[[nodiscard]] std::optional<QString> detailLine(const Step& step, const std::optional<QString>& phrase,
                                                const QString& botName);
[[nodiscard]] SymbolName stepSymbol(const Step& step);
// One line for a list of steps ("Used 2 tools, read 3 files, ran 1 command"); "0 steps" for none.
[[nodiscard]] QString stepsSummary(const QList<Step>& steps);

// The finished step of one tool use, numbered `index`.
[[nodiscard]] Step mcpUseStep(const ToolStep& use, qint64 index);
// The steps of a finished chat answer: one per step line it showed while it was written (with the
// logo recorded for the line), or else one per distinct tool it used.
[[nodiscard]] QList<Step> finishedSteps(const QStringList& lines, const QList<std::optional<QString>>& logos,
                                        const QList<ToolStep>& uses);

// A text lower-cased with everything but letters and digits removed.
[[nodiscard]] QString letterDigitKey(const QString& text);
// Whether the reply already says the job's error: its first 30 letters and digits occur in the reply's.
[[nodiscard]] bool isEchoed(const QString& error, const QString& reply, const QString& botName);

}  // namespace StepNarration
