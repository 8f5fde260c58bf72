#pragma once

#include "Quorlith/Computers/DeskNeeds.h"
#include "Quorlith/Runner/EngineSearch.h"
#include "Quorlith/Stores/DeskStatus.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class DeskBadge;
class QAbstractButton;
class QDialog;
class QLPicker;
class QLCapsuleButton;
class QLText;

// "Remote control": whether this computer can take work from the bots now, making it the computer
// that gets work first, the highest permission mode jobs may use here, and the routing editor.
//
//   State                                          ● Online     ("mac.remote.state")
//   Online, but no AI app here is signed in. …                  only when it needs an AI
//   [(spinner) Send work here first]                            only while connected
//   Work goes to this computer first.                           the last answer
//   Highest mode here                [Command: edits in your…]  ("ql.mac.modeCap")
//   Jobs here can edit inside the folders you granted. …
//   [Which AI runs where]                                       the routing sheet
//
// It searches for the AI apps each time it is shown; until the answer arrives an online computer reads
// "Needs AI".
class MacRemoteSection final : public QWidget {
    Q_OBJECT
public:
    enum class RemoteState { online, needsAI, offline, paused };

    explicit MacRemoteSection(DeskNeeds needs, QWidget* parent = nullptr);

    static inline const QString title = QStringLiteral("Remote control");
    // The four modes, lowest first, with the picker's text and the explanation under it.
    struct Mode {
        QString id;
        QString choice;
        QString words;
    };
    [[nodiscard]] static const QList<Mode>& modes();
    // The explanation of a stored mode; anything unknown reads as "command".
    [[nodiscard]] static QString capWords(const QString& cap);
    [[nodiscard]] static RemoteState remoteState(DeskStatus::Phase phase, const QList<Engine>& engines);

    [[nodiscard]] RemoteState state() const;
    [[nodiscard]] const std::optional<QString>& defaultWords() const { return defaultWords_; }
    [[nodiscard]] bool makingDefault() const { return makingDefault_; }
    // The routing sheet while it shows.
    [[nodiscard]] QDialog* routingSheet() const { return routing_; }

    static inline const QString defaultDone = QStringLiteral("Work goes to this computer first.");

Q_SIGNALS:
    // Its own search ended.
    void scanned();
    // A "Send work here first" request ended.
    void defaultSettled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void update();
    void makeDefault();
    void openRouting();
    static QCoro::Task<> runScan(QPointer<MacRemoteSection> self);
    static QCoro::Task<> sendDefault(QPointer<MacRemoteSection> self, QString machine);

    DeskNeeds needs_;
    QList<Engine> engines_;
    bool makingDefault_ = false;
    std::optional<QString> defaultWords_;
    DeskBadge* state_;
    QLText* needsAI_;
    QWidget* defaultRow_;
    QLCapsuleButton* default_;
    QLText* defaultWordsText_;
    QLPicker* cap_;
    QLText* capWords_;
    QAbstractButton* routingButton_;
    QPointer<QDialog> routing_;
};
