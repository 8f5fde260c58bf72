/*
 * Collects facts about the build, the system and the workspace, and turns them into one block of
 * text that both the mail link and the clipboard copy carry. A separate lookup runs a process to
 * learn whether mail links have an application, and reports through a callback. The fallback sheet
 * takes its copy text as a function and calls it at each copy, so it holds no facts itself. The
 * text functions keep no state; the lookup's state lives in the process object and a shared
 * callback.
 */
#include "Quorlith/Settings/SupportContact.h"

#include "Quorlith/BuildSettings.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/HostInfo.h"
#include "Quorlith/Platform/Preferences.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace SupportContact {

namespace {
// Facts::current reads the workspace under this key; with a different string, a workspace stored
// under this one would no longer be found.
const QString businessKey = QStringLiteral("quorlith.business.v1");

// Turns a missing build value into nullopt, so detailsText can print "?" for it. A null pointer
// counts as missing too, since fromUtf8 makes an empty string of it.
std::optional<QString> nonEmpty(const char* value) {
    const QString text = QString::fromUtf8(value);
    if (text.isEmpty()) return std::nullopt;
    return text;
}
}  // namespace

QString address() { return QString::fromUtf8(QL::Build::SupportAddress); }

// setPath replaces the whole path of the site's address, so `path` must be complete and start with
// a slash, as in "/terms".
QUrl siteUrl(const QString& path) {
    QUrl url(QString::fromUtf8(QL::Build::WebSite));
    url.setPath(path);
    return url;
}

// The values fill Facts by position, so their order must follow the struct's fields. The workspace
// skips nonEmpty: a stored empty string stays distinct from one never set.
Facts Facts::current(const Preferences& preferences) {
    return Facts{nonEmpty(QL::Build::Version), nonEmpty(QL::Build::BuildNumber), HostInfo::systemName(),
                 preferences.string(businessKey)};
}

// One arg call with all four values fills the places in a single pass, so a "%1" inside a system
// or workspace name stays as it is. Version 2.0 without a build gives "App: quorlith 2.0 (?)".
QString detailsText(const Facts& facts) {
    // The device line names this platform: the support team reads "Linux" and the distribution's name.
    return QStringLiteral("App: quorlith %1 (%2)\nDevice: Linux, %3\nWorkspace: %4")
        .arg(facts.version.value_or(QStringLiteral("?")), facts.build.value_or(QStringLiteral("?")), facts.os,
             facts.business.value_or(QStringLiteral("not set")));
}

QUrl mailUrl(const Facts& facts) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address());
    // Every reserved character of the values is encoded, so the details cannot end the body early or
    // add a header of their own.
    const auto encode = [](const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    // The values arrive already encoded, and the "=" and "&" between them must stay bare to
    // separate the fields. The three line feeds become "%0A%0A%0A", leaving room to write above
    // the details.
    url.setQuery(QStringLiteral("subject=") + encode(QStringLiteral("quorlith help")) + QStringLiteral("&body=") +
                     encode(QStringLiteral("\n\n\n") + detailsText(facts)),
                 QUrl::StrictMode);
    return url;
}

QString copyText(const Facts& facts) { return address() + QStringLiteral("\n\n") + detailsText(facts); }

// The trim matters because command output usually ends in a line feed: "mail.desktop\n" passes,
// while empty output does not.
bool namesMailHandler(const QString& answer) { return answer.trimmed().endsWith(QLatin1String(".desktop")); }

void askMailHandler(QObject* context, std::function<void(bool)> answered, MailLookup lookup) {
    // One answer, the first of: the lookup's end, its failure to start, the time limit. The process is
    // never waited on; one that outlives the limit is killed and let go when it ends.
    auto* process = new QProcess(context);
    // The three handlers each copy `settle`, so the callback sits behind a shared pointer:
    // emptying it in one empties it for all.
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(answered));
    const QPointer<QObject> owner(context);
    const auto settle = [pending, owner](bool found) {
        if (!*pending) return;
        // The callback is taken out before it is called, so a signal arriving while it runs finds
        // nothing left to answer.
        const std::function<void(bool)> call = std::exchange(*pending, nullptr);
        if (owner && call) call(found);
    };
    // As a child of the process, the timer goes with it and cannot fire on a deleted one.
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, process, [process, settle] {
        // The answer goes out before the kill. The kill then leads to `finished`, whose settle
        // does nothing and whose deleteLater frees the process.
        settle(false);
        process->kill();
    });
    QObject::connect(process, &QProcess::finished, process, [process, settle](int exitCode, QProcess::ExitStatus status) {
        settle(status == QProcess::NormalExit && exitCode == 0 && namesMailHandler(QString::fromLocal8Bit(process->readAllStandardOutput())));
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, settle](QProcess::ProcessError error) {
        // A process that never started emits no `finished`, so this handler must answer and clean
        // up. After a crash `finished` still comes and does both.
        if (error != QProcess::FailedToStart) return;
        settle(false);
        process->deleteLater();
    });
    // A page that goes while the lookup runs lets it go rather than wait for it: the process is killed
    // and deletes itself when it has ended.
    QObject::connect(context, &QObject::destroyed, process, [process] {
        // `destroyed` is emitted before the context deletes its children. Without the unparenting
        // the process would be deleted there while running, and QProcess's destructor blocks until
        // the program has ended.
        process->setParent(nullptr);
        if (process->state() == QProcess::NotRunning) process->deleteLater();
        else process->kill();
    });
    // Started only after all connections are made, since a failed start may be reported from
    // within start().
    limit->start(lookup.timeoutMs);
    process->start(lookup.program, lookup.arguments);
}

}  // namespace SupportContact

// `haptics` is borrowed, not owned, so when given it must outlive the sheet.
SupportFallbackSheet::SupportFallbackSheet(std::function<QString()> copyText, QWidget* parent, Haptics* haptics)
    : QDialog(parent), copyText_(std::move(copyText)), haptics_(haptics) {
    setObjectName(QStringLiteral("settings.supportFallback"));
    setWindowTitle(QStringLiteral("Write to us"));
    QLSheetCard::dress(*this);
    setFixedSize(420, fixedHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addStretch(1);
    auto* title = new QLText(QStringLiteral("Write to us"), QLFont::title3(QFont::DemiBold), QLText::Tone::primary, 1, this);
    title->setAlignment(Qt::AlignHCenter);
    title->setAccessibleName(title->text());
    column->addWidget(title);
    auto* note = new QLText(
        QStringLiteral("No mail app is set up here. Copy the address and the details, then send them from any mail app."),
        QLFont::subheadline(), QLText::Tone::secondary, 0, this);
    note->setAlignment(Qt::AlignHCenter);
    column->addWidget(note);
    // The address can be selected and copied by hand as well.
    auto* address = new QLabel(SupportContact::address(), this);
    address->setObjectName(QStringLiteral("settings.supportFallback.address"));
    address->setFont(QLFont::body(QFont::DemiBold));
    address->setAlignment(Qt::AlignHCenter);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    address->setFocusPolicy(Qt::StrongFocus);
    address->setAccessibleName(SupportContact::address());
    column->addWidget(address);
    auto* copy = new QLInkCapsuleButton(QStringLiteral("Copy address and details"), this);
    copy->setObjectName(QStringLiteral("settings.supportFallback.copy"));
    copy->setAccessibleName(copy->text());
    copy_ = copy;
    column->addWidget(copy, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(copy, &QAbstractButton::clicked, this, &SupportFallbackSheet::copyDetails);
    copy->setFocus();
}

// An empty `copyText_` puts an empty string on the clipboard. The accessible name is set from the
// button's text, so it has to follow the change to "Copied".
void SupportFallbackSheet::copyDetails() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(copyText_ ? copyText_() : QString());
    }
    ++copied_;
    copy_->setText(QStringLiteral("Copied"));
    if (haptics_) haptics_->success();
    copy_->setAccessibleName(copy_->text());
}

#include "moc_SupportContact.cpp"
