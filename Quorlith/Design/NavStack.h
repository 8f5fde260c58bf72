#pragma once

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>

#include <functional>
#include <unordered_map>

// A stack of pages over a root, driven by a path of route values: a bot's page is pushed with the
// bot's id, a form with a route record of its own. Each route type has one maker that builds the page
// for a value of it; pushing a value builds a fresh page on top, going back destroys the top page.
//
// Going back: the bar's back button, Escape and Alt+Left when no control inside handled the key first
// (a page's own Cancel shortcut wins), and `pop()`. The root is never popped.
//
// The bar: while a page is pushed, a bar stands above it with a back button (a chevron and the title
// of the page below, or the chevron alone when that page has none), the shown page's title in the
// middle and, at the trailing end, the page's toolbar item when it names one. A page's title is its
// `windowTitle()` (the root's, when empty, is the nearest titled ancestor's). When a page shows a stack
// of its own with pages pushed, that inner stack's bar stands in for this one, so one bar shows.
//
//   [ < Ledger          What I help with          Save ]
//
// Late callers: a task that finishes after its page was covered or destroyed calls `dismiss(page)`,
// which pops only while that page is still on top, so it never removes a page the user opened since.
class QFont;
class QLRowButton;
class QLText;

class NavStack final : public QStackedWidget {
    Q_OBJECT
public:
    // `root` becomes the stack's first page (the stack owns it).
    explicit NavStack(QWidget* root, QWidget* parent = nullptr);
    ~NavStack() override;

    // The page maker for one route type; a later maker for the same type replaces the former.
    template <class Route>
    void addDestination(std::function<QWidget*(const Route&)> make) {
        makers_[QMetaType::fromType<Route>().id()] = [make = std::move(make)](const QVariant& value) {
            return make(value.value<Route>());
        };
    }

    // Pushes a route's page; false (and nothing pushed) when no maker knows the route's type or the
    // maker made nothing.
    bool push(const QVariant& route);
    template <class Route>
    bool push(const Route& route) {
        return push(QVariant::fromValue(route));
    }

    // Removes the top page (never the root); false when only the root is shown.
    bool pop();
    // Pops `page` only while it is the top page; false otherwise (covered, gone, or the root).
    bool dismiss(QWidget* page);
    // Back to the root.
    void popToRoot();

    // Whether pushed pages get the bar (on by default); a host that draws its own way back turns it off.
    void setBarShown(bool shown);
    [[nodiscard]] bool barShown() const { return barShown_; }
    // The bar itself (null while it is turned off), for hosts and tests that look at it.
    [[nodiscard]] QWidget* bar() const;

    // The property a page sets to a widget of its own (`QVariant::fromValue<QWidget*>(button)`) that
    // the bar shows at its trailing end while the page is on top; the widget goes back into the page
    // when the page is covered or leaves. A page outside a stack keeps it where it placed it.
    static constexpr const char* toolbarItemProperty = "qlToolbarItem";
    // The property a page sets to true while it draws a bar of its own with its own way back (a list
    // showing one of its items): a host's bar gives way meanwhile, so one bar shows.
    static constexpr const char* ownBarProperty = "qlOwnBar";
    [[nodiscard]] static QWidget* toolbarItem(const QWidget* page);
    // The property a page sets to true on the heading it carries for standing alone (a place's root, a
    // screen of its own): once the page is pushed, the bar over it names it, and the heading hides, so
    // the title shows once. `hideHeadings` does the same for a host that names a page in a bar of its
    // own (a sheet's bar).
    static constexpr const char* pageHeadingProperty = "qlPageHeading";
    static void hideHeadings(QWidget& page);

    // A "‹ words" button, the way back from a page: the chevron and the words are one row button, in
    // ink read at paint time (a change of appearance recolours them). `words` receives the label, for a
    // bar whose words change.
    [[nodiscard]] static QLRowButton* makeBackButton(const QString& text, const QFont& font, int chevronSize,
                                                     QWidget* parent, QLText** words = nullptr);

    // The route values of the pushed pages, bottom first (the root has none).
    [[nodiscard]] QList<QVariant> path() const;
    [[nodiscard]] qsizetype depth() const { return pages_.size(); }
    // The shown page: the top pushed page, else the root.
    [[nodiscard]] QWidget* top() const;
    [[nodiscard]] QWidget* root() const { return root_; }
    // The route of the top page; invalid when the root shows.
    [[nodiscard]] QVariant topRoute() const;
    // Whether `route` is the top route's type (`isTop<NewBotRoute>()`).
    template <class Route>
    [[nodiscard]] bool isTop() const {
        return topRoute().metaType() == QMetaType::fromType<Route>();
    }

Q_SIGNALS:
    // The path changed (a push or a pop); the shown page is `top()`.
    void pathChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QVariant route;
        QPointer<QWidget> page;
    };
    void removeTop();
    void keepFocusInside();
    void updateBar();
    void lendToolbarItem(QWidget* page);
    void takeBackToolbarItem();
    [[nodiscard]] QString titleOf(const QWidget* page) const;
    [[nodiscard]] bool innerStackShowsBar() const;

    QWidget* root_;
    QList<Entry> pages_;
    bool barShown_ = true;
    class Bar;
    Bar* bar_ = nullptr;
    // The toolbar item the bar shows now, and the page it came from.
    QPointer<QWidget> lent_;
    QPointer<QWidget> lender_;
    std::unordered_map<int, std::function<QWidget*(const QVariant&)>> makers_;
};
