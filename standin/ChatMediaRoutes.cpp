// The chat's media and answer records: media jobs that deliver a picture after two polls (a job whose
// id begins with "fail" ends "failed" with a sentence), the pictures themselves under /static/media/,
// and the record of what a bot knew for an answer.

#include "Http.h"
#include "Options.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtEndian>

#include <memory>
#include <mutex>

namespace {

// Bitwise CRC-32 with the reflected polynomial 0xEDB88320, the checksum PNG puts behind each
// chunk. The register starts as all ones and is inverted at the end; leave out either step and PNG
// readers see a wrong checksum.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        // The cast matters where char is signed: byte 0x89 would otherwise widen to 0xFFFFFF89 and
        // disturb the upper bits of the register.
        crc ^= quint8(byte);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero when it is not, so the
        // polynomial is mixed in just for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Lays out a PNG chunk as length, type, payload and checksum, both numbers big-endian. The length
// counts the payload alone, but the checksum covers type and payload, which is why the two are
// joined in body first. The type must point to at least four bytes. An empty payload, as for IEND,
// gives 12 bytes.
QByteArray chunk(const char* type, const QByteArray& payload) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    const QByteArray body = QByteArray(type, 4) + payload;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return out + crc;
}

// A small sunrise gradient as a PNG, its hue from the file's name, so each job gets its own picture.
QByteArray picture(const QString& name) {
    constexpr int width = 320, height = 180;
    // A remainder of 0 to 359 that serves as a brightness offset: 100 adds 20 to red (100 % 40)
    // and 40 to green (100 % 60). Blue does not depend on the name.
    const int hue = int(qHash(name) % 360);
    QByteArray raw;
    raw.reserve((width * 3 + 1) * height);
    for (int y = 0; y < height; ++y) {
        // PNG wants a filter byte in front of each row, and 0 means unfiltered. It is the + 1 in
        // the reserve above: 961 bytes times 180 rows.
        raw.append('\0');
        for (int x = 0; x < width; ++x) {
            // t runs from 0 in the top row to just under 1 in the bottom row, so red and green
            // fade downwards while blue climbs from 90 to about 229.
            const double t = double(y) / height;
            const double s = double(x) / width;
            raw.append(char(std::min(255.0, 120 + 135 * (1 - t) * (0.5 + 0.5 * s) + (hue % 40))));
            raw.append(char(std::min(255.0, 60 + 120 * (1 - t) + (hue % 60))));
            raw.append(char(std::min(255.0, 90 + 140 * t)));
        }
    }
    // Width fills bytes 0 to 3 and height bytes 4 to 7. Bytes 10 to 12 stay zero, which stands for
    // deflate, the standard filters and no interlacing.
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8;   // bit depth
    ihdr[9] = 2;   // RGB
    const QByteArray zlib = qCompress(raw).mid(4);  // qCompress puts the length in front of the zlib stream
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", zlib) + chunk("IEND", {});
}

// Poll counts shared by the requests to the media job route. Take the lock before touching polls,
// since requests may run at the same time.
struct MediaJobs {
    std::mutex lock;
    QHash<QString, int> polls;   // by workspace and job
};

}

void addChatMediaRoutes(Router& router, Services& services) {
    const Options& options = services.options;
    // Shared ownership, because the handler keeps using the counts after this function has
    // returned. The options are captured by reference instead, so they must outlive the router's
    // handlers.
    auto jobs = std::make_shared<MediaJobs>();

    router.add("GET", QStringLiteral("/api/world/media/:jobId"), Guard::User, [jobs, &options](Call& call) {
        const QString id = call.param("jobId");
        // Comes before the counting, so a failing job answers the same on its first poll as on
        // later ones and leaves no entry in polls.
        if (id.startsWith(QLatin1String("fail")))
            return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("status"), QStringLiteral("failed")},
                                                             {QStringLiteral("say"), QStringLiteral("I could not make that picture. Ask me again with a few more words.")}});
        int polls = 0;
        {
            std::lock_guard guard(jobs->lock);
            // A new key starts at 0, so the first poll reads 1. The workspace's business id is
            // part of the key, so equal job ids in two workspaces count apart. The number is
            // copied out under the lock and judged after it is released.
            polls = ++jobs->polls[call.workspace->businessId + u'/' + id];
        }
        if (polls <= 2)
            return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("status"), QStringLiteral("working")},
                                                             {QStringLiteral("say"), QStringLiteral("Making it. It shows up here when it is done.")}});
        // Each character outside the set becomes a hyphen, so "job_7" turns into "job-7.png". The
        // /static/media/ route takes the same characters, so widen both together.
        const QString file = QString(id).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")), QStringLiteral("-")) + QStringLiteral(".png");
        const QJsonObject media{{QStringLiteral("kind"), QStringLiteral("image")},
                                {QStringLiteral("url"), QString(options.origin + QStringLiteral("/static/media/") + file)},
                                {QStringLiteral("contentType"), QStringLiteral("image/png")},
                                {QStringLiteral("name"), QStringLiteral("sunrise.png")}};
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("status"), QStringLiteral("done")},
                                                  {QStringLiteral("media"), QJsonArray{media}}});
    });

    // Nothing is stored for a picture: it is drawn from the name at each request, so a matching
    // name gets one even if no job was polled for it.
    router.add("GET", QStringLiteral("/static/media/:file"), Guard::Open, [](Call& call) {
        static const QRegularExpression file(QStringLiteral("^([A-Za-z0-9-]{1,64})\\.png$"));
        const auto match = file.match(call.param("file"));
        if (!match.hasMatch()) return Http::sendError(call.res, 404, QStringLiteral("Not found."));
        const QByteArray png = picture(match.captured(1));
        call.res.status = 200;
        // toStdString keeps the full length, so the zero bytes inside the PNG do not cut it short.
        call.res.set_content(png.toStdString(), "image/png");
    });

    // What a bot knew for an answer (or a bot's last answer with ?bot=<id>&last=1). The message "none"
    // has no record.
    router.add("GET", QStringLiteral("/api/world/context/manifest"), Guard::User, [](Call& call) {
        const QString message = call.query("message");
        const QString bot = call.query("bot");
        if (message.isEmpty() && bot.isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("Give a message or a bot."));
        if (message == QLatin1String("none")) return Http::sendJson(call.res, 200, QJsonObject{});
        // The layers differ in form on purpose of the reader's fallbacks: one has a label, one a
        // name and one just its id.
        const QJsonArray layers{
            QJsonObject{{QStringLiteral("id"), QStringLiteral("business")}, {QStringLiteral("label"), QStringLiteral("About the business")},
                        {QStringLiteral("chars"), 2140}, {QStringLiteral("tokens"), 520}},
            QJsonObject{{QStringLiteral("id"), QStringLiteral("voice")}, {QStringLiteral("name"), QStringLiteral("How we write")},
                        {QStringLiteral("chars"), 880}, {QStringLiteral("tokens"), 210}},
            QJsonObject{{QStringLiteral("id"), QStringLiteral("suppliers")}, {QStringLiteral("chars"), 1320}, {QStringLiteral("tokens"), 300}}};
        const QJsonObject notes{
            {QStringLiteral("retrieved"),
             QJsonArray{QJsonObject{{QStringLiteral("slug"), QStringLiteral("green-coffee-importers")}, {QStringLiteral("name"), QStringLiteral("Green coffee importers")}, {QStringLiteral("score"), 0.82}},
                        QJsonObject{{QStringLiteral("slug"), QStringLiteral("q3-purchases")}, {QStringLiteral("score"), 0.64}}}},
            {QStringLiteral("dropped"),
             QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Café opening hours")}, {QStringLiteral("reason"), QStringLiteral("not about prices")}}}}};
        // With both parameters given, the message id wins; with a bot alone, the bot's id stands
        // in this member. The rest of the record is the same for each request, apart from the
        // time.
        QJsonObject record{{QStringLiteral("message"), message.isEmpty() ? bot : message},
                           {QStringLiteral("question"), QStringLiteral("How do green coffee prices compare this quarter?")},
                           {QStringLiteral("at"), Http::isoNow()},
                           {QStringLiteral("context"), QJsonObject{{QStringLiteral("layers"), layers}, {QStringLiteral("notes"), notes},
                                                                   {QStringLiteral("mode"), QStringLiteral("work")}}}};
        Http::sendJson(call.res, 200, record);
    });
}
