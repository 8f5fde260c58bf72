#pragma once

#include "Quorlith/Design/RowGlide.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>

class QAbstractScrollArea;
class QAccessibleInterface;

// A column of rows, one per record, of which only those within the scrolled viewport and a margin
// around it are widgets. The rest are their heights: measured once a row was made, estimated (the
// mean of those measured) before. Scrolling makes the rows that come near the viewport and lets go
// of those that move well out of it, so a list of thousands costs the widgets of a screenful or two.
//
// A row is kept wherever it is while it holds the keyboard, a popup of its own, text a person typed
// (an edited line or text field), or what `setHolds` says it holds (work under way); so a person's
// words, caret and menu survive any scroll and any refresh. A refresh hands the records in their new
// order, as KeyedRows does: the made row of a key that stays is kept and updated in place, one whose
// key went leaves at once (or through the screen's leave, see setLeave). Keys hidden by `setHiddenKeys`
// (a filter) take no room and no place in the reading order; their made rows are only hidden, and show
// again as they were.
//
// Tab walks the made rows in their order; the scroll area brings the keyboard's row into view, which
// makes the rows after it. A screen reader sees a list of every shown row, by name, with their count:
// rows not made are listed with the name their record gives and read as off screen. The reader is
// told of each child that comes or goes (made rows, stand-ins, rows a filter hides or shows) and when
// rows change places, so its list never goes stale.
//
// The column finds the scroll area it sits in (the nearest one whose viewport holds it); in none, it
// makes every row.
class VirtualColumn final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int spacing = 0;
        // Hairlines between shown neighbours, starting this far from the leading edge; below 0: none.
        qreal dividerInset = -1;
        // How far beyond the viewport, above and below, rows are made.
        int margin = 600;
        // The height of a row before any was measured.
        int estimatedHeight = 60;
    };

    explicit VirtualColumn(QWidget* parent = nullptr);
    explicit VirtualColumn(const Look& look, QWidget* parent = nullptr);
    ~VirtualColumn() override;

    // One row per item, in the items' order. `keyOf(item)` names the record and `nameOf(item)` is the
    // row's name for a screen reader; `make(item)` makes the row of a key when it comes near the view;
    // `update(row, item)` brings a made row up to date. The items are kept (made rows are made later
    // from them), so `make` and `update` are kept too: they capture by value, never a local by
    // reference. A repeated key keeps its first item and is logged.
    template <class Row = QWidget, class Item, class KeyOf, class NameOf, class Make, class Update>
    void setItems(QList<Item> items, KeyOf keyOf, NameOf nameOf, Make make, Update update) {
        static_assert(std::is_same_v<std::remove_cvref_t<std::invoke_result_t<KeyOf, const Item&>>, QString>, "keyOf must return QString");
        auto held = std::make_shared<const QList<Item>>(std::move(items));
        QStringList keys;
        QStringList names;
        keys.reserve(held->size());
        names.reserve(held->size());
        for (const Item& item : *held) {
            keys.append(keyOf(item));
            names.append(nameOf(item));
        }
        sync(
            keys, names, [held, make](qsizetype index) -> QWidget* { return make(held->at(index)); },
            [held, update](QWidget* row, qsizetype index) { update(static_cast<Row*>(row), held->at(index)); });
    }

    // The untyped form of setItems: `make(i)` and `update(row, i)` for the i-th key, kept until the next.
    void sync(const QStringList& keys, const QStringList& names, std::function<QWidget*(qsizetype)> make,
              std::function<void(QWidget*, qsizetype)> update);
    // What else keeps a made row while it is out of view.
    void setHolds(std::function<bool(const QWidget*)> holds);
    // What a row does as it comes into the list, as KeyedRows::setArrival: called once it stands in its
    // place, for a key a refresh after the first fill brought and only when its row is made then (near
    // the view); a row made because the view scrolled to it, or a filter showed it, just shows.
    void setArrival(std::function<void(QWidget* row)> arrive) { arrival_ = std::move(arrive); }
    // What a made row whose key went does as it goes, as KeyedRows::setLeave: it leaves the list at once
    // (its key, Tab, the pointer and a screen reader pass it by) but stays drawn where it stood until
    // `done`, which deletes it. A row a person is at (personAt) or that shows a popup goes at once.
    void setLeave(std::function<void(QWidget* row, std::function<void()> done)> leave) { leave_ = std::move(leave); }
    // How a made row that stays moves to its new place when a refresh after the first fill brings
    // rows that come, go or change places: the screen runs `step` from 0 to 1 on its motion (the last
    // call with `done`; at once when nothing may move), and the row is drawn that far from where it
    // showed to where it now stands. Only rows in the view's stretch glide (a row moved out of it, or
    // into it from beyond, goes too); rows that come take the arrival instead, a row a person is at
    // or that shows a popup takes its place at once, and a scroll (or a filter's change, unless
    // setFilterMotion) moves nothing. Where the view follows the rows above it, a row that stays where it
    // shows does not move. While rows glide, the column ends where its last row shows, so what follows
    // it on the page goes along. The hook moves the column itself too (it is handed the column, not a
    // row): when rows go from its end, the end comes up on the same motion. None by default: rows take
    // their places at once.
    void setGlide(std::function<void(QWidget* row, std::function<void(qreal progress, bool done)> step)> glide) {
        glide_ = std::move(glide);
    }
    // Keys whose rows take no room (a filter); made rows among them are hidden and kept.
    void setHiddenKeys(const QSet<QString>& hidden);
    // Whether a filter's change moves the rows too: a row the filter shows again arrives if it is made
    // then (near the view), one it hides leaves (takes no pointer, stays drawn where it stood) before it
    // is hidden, through the arrival and leave hooks, and the rows that stay glide (setGlide). Off by
    // default: such rows just show and hide, and the others take their places at once.
    void setFilterMotion(bool moves) { filterMotion_ = moves; }

    // The made row of `key`, if it is made now.
    [[nodiscard]] QWidget* row(const QString& key) const { return made_.value(key); }
    template <class Row>
    [[nodiscard]] Row* rowAs(const QString& key) const {
        return qobject_cast<Row*>(row(key));
    }
    [[nodiscard]] const QStringList& keys() const { return keys_; }
    [[nodiscard]] qsizetype count() const { return keys_.size(); }
    [[nodiscard]] bool isEmpty() const { return keys_.isEmpty(); }
    [[nodiscard]] qsizetype indexOf(const QString& key) const { return index_.value(key, -1); }
    [[nodiscard]] bool isShown(qsizetype index) const { return !hidden_.contains(keys_.at(index)); }
    [[nodiscard]] QString nameAt(qsizetype index) const { return names_.value(index); }
    // Where the row of `index` stands in the column (taking no room when hidden).
    [[nodiscard]] QRect rowRect(qsizetype index) const;
    // The made rows, in their order.
    [[nodiscard]] QList<QWidget*> madeRows() const;
    // The shown keys in their order (what a screen reader lists).
    [[nodiscard]] QStringList shownKeys() const;
    // How many rows were made since this widget was.
    [[nodiscard]] qsizetype madeCount() const { return madeTotal_; }
    // The keys of the made rows on their way to new places.
    [[nodiscard]] QStringList glidingKeys() const { return glides_.keys(); }
    // Whether a person is at the made row of `key`: it holds the keyboard or text they typed. A screen
    // whose record left can keep such a row until they leave it (a popup of the row outlives the row
    // by itself).
    [[nodiscard]] bool personAt(const QString& key) const;

    // Scrolls the row of `key` to the middle of the view and makes it, and keeps it made until the view
    // has come to it (the page may still be laying itself out); answers the row.
    QWidget* reveal(const QString& key) { return revealRow(key, true); }
    // As reveal, but the view stays where it is: the screen takes it to the row in its own motion.
    QWidget* make(const QString& key) { return revealRow(key, false); }

    // What a screen reader reads as the list's `index`-th shown row: the made row, else a stand-in
    // that names it. And the other way.
    [[nodiscard]] QAccessibleInterface* accessibleRow(qsizetype shownIndex) const;
    [[nodiscard]] qsizetype accessibleIndexOf(const QAccessibleInterface* row) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void listShown();
    void place();
    void schedulePlace();
    void findScrollArea();
    [[nodiscard]] bool holds(const QWidget* row) const;
    [[nodiscard]] static bool personAtRow(const QWidget* row);
    [[nodiscard]] int measure(QWidget* row) const;
    [[nodiscard]] int estimate() const;
    QWidget* revealRow(const QString& key, bool scroll);
    void keepAnchorInView();
    // The rows that stood elsewhere (`was`: their tops in the column when the view's top stood at
    // `viewTopBefore`) start for their new places.
    void startGlides(const QHash<QString, int>& was, int viewTopBefore);
    // Where the row of `index` shows now: its place, or where its glide has it.
    [[nodiscard]] int shownTop(qsizetype index) const;
    [[nodiscard]] int viewTop() const;
    // How tall the column shows: to its last row's bottom, where that row's glide has it, or, while its
    // end comes up after rows went from it, where the end has come to.
    [[nodiscard]] int shownExtent() const;
    [[nodiscard]] int rowsExtent() const;
    // Rows went: the end comes up from `from` (the column's height before) on the rows' motion.
    void closeEnd(int from);
    void announceMade(const QString& key, QWidget* row);
    void announceReleased(const QString& key);
    void noteAnchor();
    void release(QWidget* row);
    [[nodiscard]] bool sendOff(QWidget* row);
    void computeTops();
    void remember(const QString& key, int height);
    void forget(const QString& key);
    void dropStandIn(const QString& key);
    void announceShown(const QStringList& before);

    Look look_;
    QStringList keys_;
    QStringList names_;
    QHash<QString, qsizetype> index_;
    // The index in the items last handed over of each key (a repeated key leaves a gap there).
    QList<qsizetype> source_;
    QStringList shown_;
    QHash<QString, qsizetype> shownIndex_;
    QSet<QString> hidden_;
    std::function<QWidget*(qsizetype)> make_;
    std::function<void(QWidget*, qsizetype)> update_;
    std::function<bool(const QWidget*)> holds_;
    std::function<void(QWidget*)> arrival_;
    std::function<void(QWidget*, std::function<void()>)> leave_;
    std::function<void(QWidget*, std::function<void(qreal, bool)>)> glide_;
    // A made row on its way from where it showed to its place (tops in the column).
    struct Glide : RowGlide {
        QPointer<QWidget> row;
    };
    QHash<QString, Glide> glides_;
    // The column's end on its way up from `from` after rows went from it (progress 0 ... 1 of the way).
    struct End {
        int from = 0;
        qreal progress = 1;
        bool running = false;
    };
    End end_;
    // The refresh changed the keys: the placing that follows glides the rows that stay.
    bool glideArmed_ = false;
    // Keys the last refresh brought (none on the first fill): their rows arrive if made by the placing
    // that follows it.
    QSet<QString> arriving_;
    // Made rows a filter hid that are still leaving: drawn where they stood until their leave is done.
    QSet<QString> filterLeaving_;
    bool filterMotion_ = false;
    bool filled_ = false;
    QHash<QString, QWidget*> made_;
    // Heights by key (measured ones survive a row being let go), and each index's top and height.
    QHash<QString, int> measured_;
    QList<int> tops_;
    QList<int> heights_;
    qint64 measuredSum_ = 0;
    int total_ = 0;
    qsizetype madeTotal_ = 0;
    bool syncing_ = false;  // rows and makers are being replaced: no placing until they are
    bool placing_ = false;
    bool placeQueued_ = false;
    bool chainStale_ = false;
    qsizetype measuredCount_ = 0;
    // The screen reader's stand-ins of rows not made, by key (ids of the accessibility cache).
    mutable QHash<QString, unsigned> standIns_;
    // The rows made (and told to the reader) since the shown keys last changed.
    QSet<QString> madeNow_;
    QPointer<QAbstractScrollArea> scroll_;
    QString revealed_;
    // The first row in view and its top in the column when it was last placed: rows above it that
    // change height (or come and go) move the view with it, so what a person reads stays put.
    QString anchorKey_;
    int anchorTop_ = 0;
};
