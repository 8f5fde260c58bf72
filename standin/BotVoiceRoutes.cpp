// The voices a bot can speak with, and a short sample of each: a generated WAV of tones (a few notes
// whose pitch follows the voice and whose count follows the name asked for), so the client's decoding
// and playing can be tried without a speech engine.

#include "Http.h"
#include "Router.h"
#include "WaveFile.h"

#include <QJsonArray>
#include <QtEndian>
#include <cmath>

#include <httplib.h>

namespace {

struct DemoVoice {
    const char* id;
    const char* name;
    const char* character;
    double pitch;  // Hz of the first note
};

const DemoVoice demoVoices[] = {
    {"ember", "Ember", "Warm and unhurried.", 220.0},
    {"wren", "Wren", "Bright and quick.", 330.0},
    {"slate", "Slate", "Calm and low.", 165.0},
};

// 16-bit mono PCM at 16 kHz in a RIFF/WAVE container: one 120 ms note per letter of the name (at most
// 8), each a step up the scale, with short fades so the notes do not click.
QByteArray toneWave(double pitch, const QString& name) {
    const int rate = 16000;
    const int noteSamples = rate * 120 / 1000;
    const int notes = qBound(1, int(name.size()), 8);
    QByteArray pcm;
    pcm.reserve(notes * noteSamples * 2);
    for (int note = 0; note < notes; ++note) {
        const double frequency = pitch * std::pow(2.0, (2.0 * note) / 12.0);
        for (int i = 0; i < noteSamples; ++i) {
            const double fade = std::min({1.0, i / 160.0, (noteSamples - i) / 160.0});
            const double value = 0.4 * fade * std::sin(2.0 * M_PI * frequency * i / rate);
            WaveFile::appendSample(pcm, value);
        }
    }
    return WaveFile::mono16(pcm, rate);
}

}  // namespace

void addBotVoiceRoutes(Router& router, Services&) {
    router.add("GET", QStringLiteral("/api/world/ask/voices"), Guard::User, [](Call& call) {
        QJsonArray voices;
        for (const DemoVoice& voice : demoVoices)
            voices.append(QJsonObject{{QStringLiteral("id"), QString::fromLatin1(voice.id)},
                                      {QStringLiteral("name"), QString::fromLatin1(voice.name)},
                                      {QStringLiteral("character"), QString::fromLatin1(voice.character)},
                                      {QStringLiteral("isDefault"), qstrcmp(voice.id, "ember") == 0}});
        Http::sendJson(call.res, 200,
                 QJsonObject{{QStringLiteral("voices"), voices},
                             {QStringLiteral("defaultId"), QStringLiteral("ember")},
                             {QStringLiteral("textOnly"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Text only")},
                                                                      {QStringLiteral("character"), QStringLiteral("I write, I do not speak.")}}},
                             {QStringLiteral("sample"), QJsonObject{{QStringLiteral("line"), QStringLiteral("Hi, I am {name}.")}}}});
    });
    router.add("GET", QStringLiteral("/api/world/ask/voices/:id/sample"), Guard::User, [](Call& call) {
        const QString id = call.param("id");
        for (const DemoVoice& voice : demoVoices) {
            if (id != QLatin1String(voice.id)) continue;
            const QByteArray wave = toneWave(voice.pitch, call.query("name"));
            call.res.set_content(wave.toStdString(), "audio/wav");
            return;
        }
        Http::sendError(call.res, 404, QStringLiteral("No such voice."));
    });
}
