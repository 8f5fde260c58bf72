#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DeskBadge;
class DeskModel;
class QAbstractButton;
class QLSpinner;
class QTimer;

// The "Files and folders" row of the connect sheet and the This Mac page: where the access to the
// protected folders stands, a probe on request, and a watch while the row is on screen, so a change
// made outside the application shows without a click.
//
//   | Files and folders (headline)                               [Allow]                 unknown |
//   | Lets me read your Desktop, … (callout, secondary)          (spinner)              checking |
//   |                                                            ✓ Allowed (green)       allowed |
//   |                                                   ⌛ Waiting… / ⊗ Not allowed  held/refused |
//   |                                                        Open desktop settings (link)        |
//
// While shown it looks every 3 seconds: readable folders turn the row to allowed; a row that is held
// or refused probes again. One row never runs two probes at once.
class FilesAccessRow final : public QWidget {
    Q_OBJECT
public:
    explicit FilesAccessRow(DeskModel& desk, QWidget* parent = nullptr);

    static constexpr int pollMs = 3000;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void update();
    void poll();
    static QCoro::Task<> probe(QPointer<FilesAccessRow> self);

    DeskModel& desk_;
    QAbstractButton* allow_;
    QLSpinner* spinner_;
    DeskBadge* allowed_;
    QWidget* pending_;
    DeskBadge* pendingBadge_;
    QAbstractButton* open_;
    QTimer* timer_;
    bool probing_ = false;
};
