#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/MachineRecords.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <optional>

class Haptics;
class MachineWatch;
class QLForm;
class QLTextButton;

// Hands another Mac the download link, then waits for a Mac that was not online at the first look to
// come online.
//
//   Download link  <address>  [Share] [Copy link] ;  On the Mac 1. 2. 3. ;  ⌛ Waiting for a Mac to connect
class ConnectMacLinkSheet final : public QDialog {
    Q_OBJECT
public:
    ConnectMacLinkSheet(API api, QUrl downloadURL, QWidget* parent = nullptr, int pollMs = 3000);

    [[nodiscard]] const std::optional<QString>& arrived() const { return arrived_; }
    [[nodiscard]] bool copied() const { return copied_; }
    [[nodiscard]] QLForm* form() const { return form_; }
    void copyLink();
    // Plays the success feedback when a Mac arrives.
    void setHaptics(Haptics* haptics);

    // The download page: the setting "QLDownloadURL" when it is an https address, else the service's
    // own page.
    [[nodiscard]] static QUrl downloadURL();

Q_SIGNALS:
    void stateChanged();

private:
    void seen(const QList<WorldMachine>& machines);
    // The sheet's controls, made once; showState() sets them from the state.
    void setupContent();
    void showState();

    QUrl url_;
    QLForm* form_ = nullptr;
    QLTextButton* copy_ = nullptr;
    QWidget* status_ = nullptr;
    MachineWatch* watch_;
    QPointer<Haptics> haptics_;
    bool copied_ = false;
    std::optional<QSet<QString>> known_;
    std::optional<QString> arrived_;
};
