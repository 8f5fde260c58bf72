#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;
class RequestScope;

// How long a place took to open, for the benchmarks: made as the window starts building a place's
// screen, it logs "QLPLACE <place> first paint N ms" at the screen's first paint (its own or one of its
// widgets') and "QLPLACE <place> content N ms" at its first paint once every request the screen started
// has been answered, then goes. Only made while its logging category is on (MacMainView), so a normal run
// pays nothing.
class PlaceTimer final : public QObject {
    Q_OBJECT
public:
    PlaceTimer(QString place, RequestScope* scope);
    // The screen built for the place (its requests counted from the timer's making).
    void watch(QWidget* screen);
    [[nodiscard]] static bool enabled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] bool answered() const;
    void painted();
    void finish(const QString& what);

    QString place_;
    QPointer<RequestScope> scope_;
    int before_ = 0;
    QPointer<QWidget> screen_;
    QElapsedTimer elapsed_;
    QTimer poll_;
    bool firstPainted_ = false;
    // A paint of the screen's was seen and its check is on its way (one for a frame of many widgets).
    bool paintSeen_ = false;
};
