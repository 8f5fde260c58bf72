#pragma once

#include "Quorlith/Navigation/Route.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/MainWindowWorld.h"
#include "tests/support/TestPreferences.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class AppWorld;
class MacMainView;
class QAbstractItemView;
class QWidget;
class WindowController;

// What every part of the refresh checks shares: the stand-in's demo workspace behind a fake service, a
// real main window signed in over it, and the person's hold on a screen (the controls, the keyboard,
// typed text with its caret and selection, selected text, current rows, the scroll, an open popup),
// checked through the three ways a screen's state changes under a person: a reload that brings the
// same answers (F5), the stores announcing a change, and a reload that brings the next answers of
// ChangedAnswers' cycle. Each part of the refresh checks is an executable of its own deriving from
// this: its routes' rows and its own cases.
class RefreshKeepsCase : public QObject, protected MainWindowWorld {
    Q_OBJECT
public:
    ~RefreshKeepsCase() override;

protected:
    RefreshKeepsCase();

    // An edit of every forwarded answer made before ChangedAnswers' (a case's own records), or none.
    using Edit = std::function<QByteArray(const QString& path, const QByteArray& body)>;
    // Called by init() before the sign-in: the edit the current test function needs.
    virtual Edit editFor(const QByteArray& testFunction);

    // The parts the routes are checked in, each an executable that takes under two minutes.
    enum class Part { chatAndInbox, places, morePlaces, bots, notes, computers, models, work, business };
    static Part partOf(const Route& route);
    // A data row for each built route of `part`, on records the stand-in has.
    static void addRouteRows(Part part);
    // The route of a built route row made ready to open: the records it names looked up in the stand-in
    // (a failed test when the stand-in lacks one).
    Route withStandinRecords(Route route);
    // Opens the route (a place in the main window, else its sheet over it) and checks what a person
    // holds there through the refreshes: a failed test for every problem, and for a sheet that does not
    // show or closes itself.
    void routeHolds(const Route& route);

    // Runs events until the screen stops making or taking widgets and its answers came.
    void settle(const QPointer<QWidget>& top, int stillMs = 100);
    // Runs events until no answer of the service is awaited (the event streams aside).
    void answersLand();
    void storesChange();
    void pollsLand();
    void answerVariant(int next);
    void pressF5(const QPointer<QWidget>& top);

    struct Kept {
        QPointer<QWidget> widget;
        QString name;
        QList<std::pair<QPointer<QWidget>, QString>> parents;
        QPointer<QWidget> column;
        QString row;
        Kept(QWidget* control, const QWidget* top);
        [[nodiscard]] bool leftTheColumn() const;
        [[nodiscard]] QString goneWith() const;
    };
    // Every control a person could put the keyboard on when the screen settled.
    QList<Kept> kept;
    void keepControls(QWidget* top);

    using Check = std::function<QString(const QString& how)>;
    // One change of the screen's state, then the checks: every kept control, and `check`.
    bool step(const QPointer<QWidget>& top, const QString& how, const std::function<void()>& change, const Check& check,
              QStringList& problems);
    // The three changes, each followed by the checks.
    QStringList refreshes(const QPointer<QWidget>& top, const Check& check);
    // What a person holds on the screen `shownTop`, checked through the refreshes; with `within`, only
    // the controls inside it (a pushed page) take the keyboard.
    QStringList problemsOf(QWidget* shownTop, QWidget* within = nullptr);
    // The route's one popup, if it has any: open it and check it and the screen through the refreshes.
    QStringList popupHolds(const QPointer<QWidget>& top, QWidget* within);

    static QStringList report(QStringList problems);
    static QList<QWidget*> shownOf(QWidget* top, const char* className);

    TestPreferences preferences;
    StandinHarness::Session standin;
    int variant = 0;
    Edit baseEdit;

private Q_SLOTS:
    // (QtTest runs the private slots of the class and of its bases.)
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
};

// Helpers the parts share to find and work the widgets they hold.
namespace RefreshKeeps {

QString describe(const QWidget* widget);
bool shown(const QWidget* widget, const QWidget* top);
bool takesKeyboard(const QWidget* widget);
bool editable(const QWidget* widget);
bool selectable(const QWidget* widget);
QString textOf(const QWidget* widget);
QString selectionOf(const QWidget* widget);
// Selects the first few characters of a text, as a drag over its start would.
void selectSome(QWidget* widget);
// Where the caret of an editable field is, and what of it is selected, in one line to compare.
QString caretOf(const QWidget* widget);
// Puts the caret of an editable field after its first character and selects the next two.
void placeCaret(QWidget* widget);
// The menu a keyboard's menu key opens on the control (on a list, at its current row); none when no
// popup came at once.
QPointer<QWidget> openMenu(QWidget* target);
QByteArray serverEvent(const QString& name, const QByteArray& data);

}  // namespace RefreshKeeps
