#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The demo's scripted answers: what a bot "does" while it answers (steps with tools, text, a card,
// a failure, a retry, a job for a computer), as beats that the director plays at a realistic pace.
struct Beat {
    enum class Kind {
        Pause,   // wait `ms`
        Step,    // show `text` as the current step, with the tool in `data`
        Text,    // write `text`, streamed in small pieces
        Reset,   // replace the whole answer with `text`
        Again,   // ask open answer streams to reconnect
        Card,    // attach the card surface in `data`
        Blocks,  // attach the generated blocks in `data` ("blocks")
        Finish,  // the answer is done
        Fail,    // append `text` and end the answer as failed
        Job,     // queue a job for the workspace's computer: `data` has "title" and "prompt"
    };
    Kind kind;
    int ms = 0;
    QString text;
    QJsonObject data;
};

struct ScriptContext {
    QString words;        // what the person wrote
    QString botName;      // who answers
    QString botJob;       // what that bot does, in words; empty for the main bot
    QString firstName;    // the person's first name
    QString machineName;  // a connected computer of the workspace, or empty
    QString origin;       // this server, for tool logos
    QString catalogId;    // the card catalog of the chat
    QString seed;         // varies the wording (the question's id)
};

QList<Beat> scriptFor(const ScriptContext& context);
QList<Beat> cardAnswerScript(const QString& action, const QString& answer);
QString followUpText(const QStringList& followUps);

// Building blocks shared with the seeded history.
QJsonObject toolStep(const QString& origin, const QString& connector, const QString& displayName, const QString& verb);
QJsonObject houseRanOn();
QJsonObject dateCard(const QString& surfaceId, const QString& question, const QString& button, const QString& catalogId,
                     const QString& expiresAt);
QJsonObject choiceCard(const QString& surfaceId, const QString& question, const QList<QStringList>& options,
                       const QString& catalogId, const QString& expiresAt);

// The line that records a card answer ("You chose Tuesday 9:00."), and the answer's value in words.
QString cardAnswerLine(const QString& action, const QJsonObject& context, const QJsonObject& surface);
QString cardValueWords(const QString& action, const QJsonObject& context, const QJsonObject& surface);
