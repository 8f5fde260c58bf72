#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Writes one debug line with the centres (in display coordinates) of the named buttons a screen shows,
// whenever they move: `<what> controls in <place>: "<name>" at X Y, ...`. Rows have no keyboard path of
// their own, so the end-to-end scenarios press them where this line says. Costs nothing while the
// category's debug output is off: no filters are installed and nothing is measured.
//
// A button counts when it is shown, has an object name and its centre is not clipped away (a row
// scrolled out of its list is left out). The owner calls schedule() after it rebuilt its controls; moves
// and resizes of the buttons and of the widgets between them and the root schedule it by themselves.
class ControlPlacesLog final : public QObject {
    Q_OBJECT
public:
    ControlPlacesLog(QWidget* root, QString what, QString place, const QLoggingCategory& (*category)());

    void setPlace(const QString& place) { place_ = place; }
    void schedule();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void write();
    void watch(QWidget* widget);

    QPointer<QWidget> root_;
    QString what_;
    QString place_;
    const QLoggingCategory& (*category_)();
    QString last_;
    bool scheduled_ = false;
};
