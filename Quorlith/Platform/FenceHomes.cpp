#include "Quorlith/Platform/FenceHomes.h"

#include "Quorlith/Platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace Fence {

namespace {

// One tool's state: the variable that names its home, the owner's folder when that variable is not set
// in this process, the sign-in files copied in and kept when refreshed, and the settings file whose
// sign-in choice (only that) the tool needs to know how it is signed in.
struct ToolState {
    const char* engine;        // the tool whose sign-in this is (nullptr: every run's)
    const char* variable;
    const char* ownerFolder;   // relative to the home folder
    const char* runFolder;     // the run's home, relative to the run's root
    const char* variableValue; // what the variable names, relative to the run's root
    QStringList credentials;
    const char* choiceFile;    // a settings file of which only `choiceKeys` are copied in (never kept)
    QStringList choiceKeys;
};

const QList<ToolState>& tools() {
    static const QList<ToolState> table{
        // Claude Code: the sign-in in .credentials.json; its account and key choice in the global
        // configuration (.claude.json, beside the settings when CLAUDE_CONFIG_DIR is set), whose MCP
        // servers and project settings never come along.
        {"claude-code", "CLAUDE_CONFIG_DIR", ".claude", "claude", "claude", {QStringLiteral(".credentials.json")}, ".claude.json",
         {QStringLiteral("oauthAccount"), QStringLiteral("userID"), QStringLiteral("primaryApiKey"),
          QStringLiteral("customApiKeyResponses"), QStringLiteral("hasCompletedOnboarding"), QStringLiteral("lastOnboardingVersion")}},
        {"codex-cli", "CODEX_HOME", ".codex", "codex", "codex", {QStringLiteral("auth.json")}, nullptr, {}},
        // Gemini CLI keeps its state in ".gemini" under the folder its variable names.
        {"gemini-cli", "GEMINI_CLI_HOME", ".gemini", "gemini/.gemini", "gemini",
         {QStringLiteral("oauth_creds.json"), QStringLiteral("google_accounts.json")}, "settings.json",
         {QStringLiteral("selectedAuthType"), QStringLiteral("security")}},
        {"grok-cli", "GROK_HOME", ".grok", "grok", "grok", {QStringLiteral("auth.json")}, nullptr, {}},
        // npm: an empty cache of the run's own, so nothing a run fetches or plants runs later.
        {nullptr, "npm_config_cache", ".npm", "npm", "npm", {}, nullptr, {}},
    };
    return table;
}

// The owner's folder of one tool: the folder its variable names in this process, else the default.
QString ownerFolder(const ToolState& tool) {
    const QString named = qEnvironmentVariable(tool.variable).trimmed();
    if (named.isEmpty()) return QDir::homePath() + QLatin1Char('/') + QLatin1String(tool.ownerFolder);
    if (QLatin1String(tool.variable) == QLatin1String("GEMINI_CLI_HOME")) return named + QStringLiteral("/.gemini");
    return named;
}

// The bytes of a regular file (never through a link) within the limit; nothing otherwise.
std::optional<QByteArray> readRegular(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info{};
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= ToolHomes::credentialLimit) {
        QFile file;
        if (file.open(fd, QIODevice::ReadOnly)) bytes = file.read(ToolHomes::credentialLimit + 1);
    }
    ::close(fd);
    if (bytes && bytes->size() > ToolHomes::credentialLimit) return std::nullopt;
    return bytes;
}

bool writePrivate(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(bytes);
    return file.commit();
}

// A real folder of this user (made 0700 when missing), never a link.
bool realFolder(const QString& path) {
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

}

bool ToolHomes::looksLikeCredential(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > credentialLimit) return false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}

ToolHomes::ToolHomes(const QString& engine) {
    const std::optional<QString> jobs = PrivateFolder::folder(QStringLiteral("runs"));
    if (!jobs) return;
    QByteArray pattern = QFile::encodeName(*jobs + QStringLiteral("/home-XXXXXX"));
    if (!::mkdtemp(pattern.data())) return;
    root_ = QFile::decodeName(pattern);
    const QString home = QDir::homePath();
    for (const ToolState& tool : tools()) {
        const QString runFolder = root_ + QLatin1Char('/') + QLatin1String(tool.runFolder);
        if (!QDir().mkpath(runFolder)) continue;
        QFile::setPermissions(runFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment_.insert(QLatin1String(tool.variable), root_ + QLatin1Char('/') + QLatin1String(tool.variableValue));
        standIns_.insert(runFolder, home + QLatin1Char('/') + QLatin1String(tool.ownerFolder));
        // Another maker's sign-in stays out of the run: its tool would only hand it to whatever runs there.
        if (!engine.isEmpty() && tool.engine && engine != QLatin1String(tool.engine)) continue;
        const QString owner = ownerFolder(tool);
        for (const QString& name : tool.credentials) {
            Copied copied{runFolder + QLatin1Char('/') + name, owner + QLatin1Char('/') + name, {}};
            if (const std::optional<QByteArray> bytes = readRegular(copied.owner); bytes && looksLikeCredential(*bytes)) {
                if (writePrivate(copied.run, *bytes)) copied.bytes = *bytes;
            }
            credentials_ << copied;
        }
        if (!tool.choiceFile) continue;
        // Claude Code's global configuration lies beside the home folder unless its variable is set.
        const QString choiceSource = QLatin1String(tool.variable) == QLatin1String("CLAUDE_CONFIG_DIR") &&
                                             qEnvironmentVariable(tool.variable).trimmed().isEmpty()
                                         ? home + QLatin1Char('/') + QLatin1String(tool.choiceFile)
                                         : owner + QLatin1Char('/') + QLatin1String(tool.choiceFile);
        const std::optional<QByteArray> bytes = readRegular(choiceSource);
        if (!bytes) continue;
        const QJsonObject whole = QJsonDocument::fromJson(*bytes).object();
        QJsonObject choice;
        for (const QString& key : tool.choiceKeys) {
            if (!whole.contains(key)) continue;
            QJsonValue value = whole.value(key);
            // Of Gemini's security settings only the sign-in choice.
            if (key == QLatin1String("security")) value = QJsonObject{{QStringLiteral("auth"), value.toObject().value(QStringLiteral("auth"))}};
            choice.insert(key, value);
        }
        if (!choice.isEmpty())
            writePrivate(runFolder + QLatin1Char('/') + QLatin1String(tool.choiceFile), QJsonDocument(choice).toJson(QJsonDocument::Compact));
    }
}

ToolHomes::~ToolHomes() {
    keepRefreshed();
    if (!root_.isEmpty()) QDir(root_).removeRecursively();
}

QMap<QString, QString> ToolHomes::environment() const { return environment_; }

QMap<QString, QString> ToolHomes::standIns() const { return standIns_; }

void ToolHomes::keepRefreshed() {
    if (std::exchange(kept_, true)) return;
    for (const Copied& copied : std::as_const(credentials_)) {
        const std::optional<QByteArray> now = readRegular(copied.run);
        if (!now || *now == copied.bytes || !looksLikeCredential(*now)) continue;
        // The owner's file is replaced, never written through a link planted in its place.
        const QString folder = QFileInfo(copied.owner).absolutePath();
        if (!realFolder(folder)) continue;
        struct stat info{};
        if (::lstat(QFile::encodeName(copied.owner).constData(), &info) == 0 && !S_ISREG(info.st_mode)) continue;
        writePrivate(copied.owner, *now);
    }
}

}
