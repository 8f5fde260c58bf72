#include "Quorlith/Runner/CLIArgs.h"
#include "Quorlith/Runner/ComputerEventTail.h"
#include "Quorlith/Runner/ComputerTools.h"
#include "Quorlith/Runner/LoginShell.h"
#include "Quorlith/Runner/RunError.h"
#include "Quorlith/Runner/StreamReader.h"
#include "fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// What the AI command-line tools and the computer tools print. The input is cut at its NUL bytes into
// standard output, standard error and a byte that gives the exit status and where the computer tools'
// event file is cut between two reads. Standard output goes line by line to the streamed-JSON reader,
// whole to the readers of the other tools' output, and as the event file to the computer tools' tail.
// The oracle: the tail's steps do not depend on where the file was cut between its reads.
namespace {

void fail(const char* what) { FuzzSupport::broken("tool output", what); }

const QString& folder() {
    static QTemporaryDir dir;
    if (!dir.isValid()) fail("no temporary folder");
    static const QString path = dir.path();
    return path;
}

bool write(const QByteArray& bytes, QIODevice::OpenMode mode) {
    QFile file(folder() + QStringLiteral("/events.jsonl"));
    if (!file.open(mode)) return false;
    return file.write(bytes) == bytes.size();
}

// The steps of the event file written in two parts, the tail reading after each.
QList<CLIRun::Step> tailSteps(const QByteArray& events, qsizetype cut) {
    QList<CLIRun::Step> steps;
    auto* tail = new ComputerEventTail(ComputerAgent::Context{}, ComputerSessionFiles{folder()}, QStringLiteral("job-1"),
                                       QStringLiteral("Tidy the desktop"),
                                       ComputerEventTail::StepSink([&steps](const CLIRun::Step& step) { steps.append(step); }));
    if (!write(events.left(cut), QIODevice::WriteOnly | QIODevice::Truncate)) fail("could not write the event file");
    tail->readNewEvents();
    if (!write(events.mid(cut), QIODevice::WriteOnly | QIODevice::Append)) fail("could not write the event file");
    tail->readNewEvents();
    if (tail->offset() != quint64(events.size())) fail("the tail did not read the whole event file");
    delete tail;
    return steps;
}

}

// The event tail's timer wants the application object of its thread.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> parts = FuzzSupport::pieces(FuzzSupport::bytes(data, size), 3);
    const QByteArray outBytes = parts.at(0);
    const QString out = QString::fromUtf8(outBytes);
    const QString err = QString::fromUtf8(parts.at(1));
    const int choice = parts.at(2).isEmpty() ? 0 : uchar(parts.at(2).at(0));
    const int status = choice % 4;

    StreamReader reader([](const QString&) {}, [](const CLIRun::Step&) {}, [](RunnerSpeed::Event) {});
    for (const QString& line : out.split(QLatin1Char('\n'))) reader.read(line);
    (void)reader.limits();
    (void)reader.rateLimit();
    (void)reader.privacy();
    (void)reader.privacyFolder();

    (void)CLIArgs::parseGrokOutput(out, err, status);
    (void)CLIArgs::parseResultLines(out);
    (void)CLIArgs::firstLink(out);
    (void)CLIArgs::deviceCode(out);
    (void)CLIArgs::protectedFolderName(out);
    LoginShell::Result result;
    result.status = status;
    result.standardOutput = out;
    result.standardError = err;
    try {
        (void)ComputerAgent::readJobAnswer(result, QStringLiteral("model"));
    } catch (const RunError&) {
    }
    (void)ComputerAgent::lastPlainLine(out, err);

    if (outBytes.size() <= 1 << 16) {
        const qsizetype cut = outBytes.isEmpty() ? 0 : choice % (outBytes.size() + 1);
        if (tailSteps(outBytes, cut) != tailSteps(outBytes, outBytes.size()))
            fail("the computer tools' steps depend on where the event file was read");
    }
    return 0;
}
