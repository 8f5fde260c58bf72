/*
 * Shows a download link with ways to pass it on, and watches the machine list until a new Mac
 * appears. MachineWatch delivers lists to seen(), which takes the first as its baseline and
 * compares later ones with it. What happened is kept in copied_ and arrived_, and showState()
 * turns those two into the button's text and the status line.
 */
#include "Quorlith/Computers/ConnectMacLinkSheet.h"

#include "Quorlith/Computers/ConnectSheetParts.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/InfoPlist.h"
#include "Quorlith/Stores/Computers/MachineWatch.h"

#include <QHBoxLayout>
#include <QLabel>

// The controls are made before the watch starts, since seen() can lead to showState(), which
// writes to copy_ and status_ without a null check.
ConnectMacLinkSheet::ConnectMacLinkSheet(API api, QUrl downloadURL, QWidget* parent, int pollMs)
    : QDialog(parent), url_(std::move(downloadURL)), watch_(new MachineWatch(std::move(api), pollMs, this)) {
    setObjectName(QStringLiteral("connect.mac"));
    setupContent();
    connect(watch_, &MachineWatch::listed, this, &ConnectMacLinkSheet::seen);
    showState();
    watch_->start();
}

// A missing setting, a scheme other than https or an empty host falls through to the built-in
// page, so the sheet gets a usable link in each case.
QUrl ConnectMacLinkSheet::downloadURL() {
    const QUrl set(InfoPlist::value("QLDownloadURL").value_or(QString()));
    if (set.isValid() && set.scheme() == QLatin1String("https") && !set.host().isEmpty()) return set;
    return QUrl(QStringLiteral("https://quorlith.com/download"));
}

void ConnectMacLinkSheet::copyLink() {
    ConnectSheetParts::copy(url_.toString());
    copied_ = true;
    showState();
}

// If the first list has Studio online, known_ becomes {Studio}; a later list with Studio and Air
// reports Air. A Mac that was listed but offline at the first look counts once it is online.
// Studio going away and coming back does not, because known_ stays as first taken.
void ConnectMacLinkSheet::seen(const QList<WorldMachine>& machines) {
    if (arrived_) return;
    QStringList macs;
    for (const WorldMachine& machine : machines)
        if (machine.online && machine.platform == QStringLiteral("mac")) macs.append(machine.name);
    // An unset known_ means no list has come yet, which differs from an empty set. If no Mac was
    // online at first, the set is empty but present, and the next Mac to appear counts as new.
    if (!known_) {
        known_ = QSet<QString>(macs.begin(), macs.end());
        return;
    }
    for (const QString& name : macs) {
        if (known_->contains(name)) continue;
        // Set before showState(), which reads it. If several new Macs come in one list, the first
        // is named and the return ends the search.
        arrived_ = name;
        watch_->stop();
        showState();
        if (haptics_) haptics_->success();
        Q_EMIT stateChanged();
        return;
    }
}

void ConnectMacLinkSheet::setupContent() {
    form_ = ConnectSheetParts::form(ConnectSheetParts::frame(this, QStringLiteral("Connect a Mac")));
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    // The address is copied into the callback, so the button doesn't depend on the sheet's own
    // member.
    row->addWidget(ConnectSheetParts::shareButton([url = url_.toString()] { return url; }, QStringLiteral("mac.share")));
    copy_ = new QLTextButton(QStringLiteral("Copy link"), QLTextButtonStyle{});
    copy_->setObjectName(QStringLiteral("mac.copy"));
    connect(copy_, &QAbstractButton::clicked, this, &ConnectMacLinkSheet::copyLink);
    row->addWidget(copy_);
    row->addStretch();
    QWidget* link = ConnectSheetParts::codeText(url_.toString(), QStringLiteral("mac.link"));
    form_->addSection(QStringLiteral("Download link"), {link, buttons},
                      QStringLiteral("Use AirDrop to send it to the Mac, or open it there."));
    form_->addSection(QStringLiteral("On the Mac"), ConnectSheetParts::steps({QStringLiteral("Open the download and drag quorlith to Applications."),
                                                                             QStringLiteral("Open quorlith and sign in."),
                                                                             QStringLiteral("Choose Connect this Mac.")}));
    status_ = ConnectSheetParts::label(SymbolName("hourglass"), QStringLiteral("Waiting for a Mac to connect"), std::nullopt,
                                       QStringLiteral("mac.status"));
    form_->addSection(std::nullopt, {status_}, QStringLiteral("Requires macOS 26 or later. Apple silicon and Intel."));
}

void ConnectMacLinkSheet::showState() {
    copy_->setText(copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy link"));
    if (arrived_)
        ConnectSheetParts::setLabel(status_, SymbolName("checkmark.circle.fill"), *arrived_ + QStringLiteral(" is online"), Color::positive());
    else
        ConnectSheetParts::setLabel(status_, SymbolName("hourglass"), QStringLiteral("Waiting for a Mac to connect"), std::nullopt);
}

void ConnectMacLinkSheet::setHaptics(Haptics* haptics) { haptics_ = haptics; }

#include "moc_ConnectMacLinkSheet.cpp"
