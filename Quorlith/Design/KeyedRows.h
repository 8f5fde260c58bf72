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
#include <type_traits>

class QAbstractScrollArea;
class QLayout;
class QLayoutItem;
class QLRowDivider;

// A column (or row, or flow) of widgets kept by the key of the record each shows.
//
// A refresh hands it the records in their new order: the row of a key that stays is kept and updated in
// place, a new key gets a new row, rows whose order changed are moved, and rows whose key went leave the
// page at once (or through the screen's leave, see setLeave) and are deleted once control returns. So a row that holds the keyboard, text a person
// typed, an open menu or a running animation lives exactly as long as its record:
// - a row taken away while it has the keyboard hands it to its neighbour first (the row now in its
//   place, else the one before), so the next key lands somewhere sensible;
// - a row taken away while a popup of its own shows (a context menu, a picker) is hidden at once and
//   deleted when the popup closes, so the popup's actions never run on a deleted row.
// The layout is only touched when rows come, go or move, and then in time linear in the rows: the rows
// that stay keep their layout items and the sizes those hold, so a row going or moving measures no
// other row again. After each refresh (one that moved nothing too: a kept row may have grown a
// control) Tab walks the rows in the order they show, each row whole (its buttons, a column of its
// own) in its own order: the chain enters the first row where it reaches the column itself (between
// the controls before and after it on the page) and leaves the last row to what followed the column.
class KeyedRows final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        Qt::Orientation orientation = Qt::Vertical;
        int spacing = 0;
        // Hairlines between neighbours, starting this far from the leading edge; below 0: none.
        qreal dividerInset = -1;
    };

    explicit KeyedRows(QWidget* parent = nullptr);
    explicit KeyedRows(const Look& look, QWidget* parent = nullptr);
    // Rows laid out by a layout of the caller's (a flow of chips, say); it becomes this widget's
    // layout. Rows are added to it in order; no dividers.
    explicit KeyedRows(QLayout* layout, QWidget* parent = nullptr);

    // Shows one row per item, in the items' order. `keyOf(item)` names the record; `make(item)` makes
    // the row of a new key (as a `Row*`); `update(row, item)` brings a kept row up to date (it should
    // set values, not rebuild the row). Keys must be unique: a repeated key keeps its first item and is
    // logged.
    template <class Row = QWidget, class Item, class KeyOf, class Make, class Update>
    void setItems(const QList<Item>& items, KeyOf keyOf, Make make, Update update) {
        // A key made by `+` is a string builder over the lambda's own temporaries, gone once it returns:
        // the key function must give a QString (declare `-> QString`).
        static_assert(std::is_same_v<std::remove_cvref_t<std::invoke_result_t<KeyOf, const Item&>>, QString>, "keyOf must return QString");
        QStringList keys;
        keys.reserve(items.size());
        for (const Item& item : items) keys.append(keyOf(item));
        sync(
            keys, [&](qsizetype index) -> QWidget* { return make(items.at(index)); },
            [&](QWidget* row, qsizetype index) { update(static_cast<Row*>(row), items.at(index)); });
    }
    // The same for rows whose widget shows everything it needs from the start and never changes.
    template <class Item, class KeyOf, class Make>
    void setItems(const QList<Item>& items, KeyOf keyOf, Make make) {
        setItems(items, keyOf, make, [](QWidget*, const Item&) {});
    }

    // The untyped form of setItems: `make(i)` and `update(row, i)` for the i-th key.
    void sync(const QStringList& keys, const std::function<QWidget*(qsizetype)>& make,
              const std::function<void(QWidget*, qsizetype)>& update);
    // Takes every row away (as a sync to no keys).
    void clear();
    // What a row made by a refresh after the first fill does as it comes, called once it stands in its
    // place on the page: the screen's arrival, e.g. QLTransition::arrive with the look its list asks
    // for. The first fill shows its rows with the page, as they are.
    void setArrival(std::function<void(QWidget* row)> arrive) { arrival_ = std::move(arrive); }
    // What a row whose key went does as it goes, e.g. QLTransition::leave with the look its list asks
    // for, calling `done` once it has left. The row leaves the list at once (its key no longer counts
    // and may come back as a new row; Tab and pointer pass it by) but stays drawn where it stood until
    // `done`, which deletes it. A row that holds the keyboard or shows a popup of its own is not
    // animated away under the person: it goes as without a leave.
    void setLeave(std::function<void(QWidget* row, std::function<void()> done)> leave) { leave_ = std::move(leave); }
    // How a row of a vertical column (no layout of the caller's) that stays moves to its new place when
    // a refresh after the first fill brings rows that come, go or change places: the screen runs `step` from 0 to 1 on its motion (the last call with
    // `done`; at once when nothing may move), and the row, with the hairline under it, is drawn that far
    // from where it showed to where it now stands. Only rows in the view glide (where the view is the
    // viewport of the scroll area around the column, else its window); a row that holds the keyboard or
    // shows a popup of its own takes its place at once. While rows glide, the column is as tall as to
    // where its last row shows, so what follows it on the page goes along. None by default: rows take
    // their places at once, and the column keeps the size its layout gives it.
    void setGlide(std::function<void(QWidget* row, std::function<void(qreal progress, bool done)> step)> glide);
    // The rows on their way to new places.
    [[nodiscard]] QList<QWidget*> glidingRows() const { return glides_.keys(); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

    [[nodiscard]] QWidget* row(const QString& key) const { return rows_.value(key); }
    template <class Row>
    [[nodiscard]] Row* rowAs(const QString& key) const {
        return qobject_cast<Row*>(row(key));
    }
    [[nodiscard]] const QStringList& keys() const { return keys_; }
    [[nodiscard]] QList<QWidget*> rows() const;
    [[nodiscard]] qsizetype count() const { return keys_.size(); }
    [[nodiscard]] bool isEmpty() const { return keys_.isEmpty(); }
    [[nodiscard]] QList<QLRowDivider*> dividers() const { return dividers_; }

    // How many rows were made since this widget was (a refresh that makes none kept every row).
    [[nodiscard]] qsizetype madeCount() const { return made_; }

protected:
    bool event(QEvent* event) override;

private:
    // Where each row showed before a refresh (where its glide has it), to glide from.
    [[nodiscard]] QHash<QWidget*, int> shownTops() const;
    void startGlides(const QHash<QWidget*, int>& was);
    // The rows (and the hairlines under them) stand where their glides have them, bound for where the
    // layout puts them now.
    void placeGlides();
    [[nodiscard]] int glidingExtent(int natural) const;
    void retire(QWidget* row, qsizetype oldIndex, const QList<QWidget*>& next);
    [[nodiscard]] bool sendOff(QWidget* row);
    void relayout(const QList<QWidget*>& next, QHash<QWidget*, QLayoutItem*>& taken);
    void insertFresh(const QList<QWidget*>& next, const QSet<QWidget*>& fresh);
    void chainForTab(const QList<QWidget*>& rows);

    qreal dividerInset_ = -1;
    QStringList keys_;
    QHash<QString, QWidget*> rows_;
    QList<QLRowDivider*> dividers_;
    qsizetype made_ = 0;
    std::function<void(QWidget*)> arrival_;
    std::function<void(QWidget*, std::function<void()>)> leave_;
    std::function<void(QWidget*, std::function<void(qreal, bool)>)> glide_;
    QHash<QWidget*, RowGlide> glides_;
    // Where the gliding rows ended the column at the last step (glidingExtent below any natural height).
    int glideExtent_ = -1;
    bool placingGlides_ = false;
};

// Takes a widget off its page the way a kept row leaves: the keyboard moves to `heir` first (or along
// the focus chain), it is hidden at once, and it is deleted once control returns, or once the last
// popup of its own closes. For single widgets a screen swaps (a stage, a panel) outside a KeyedRows.
void retireWidget(QWidget* gone, QWidget* heir = nullptr);

// Gives `widget` its own way of going: retireWidget sends it off through `leave` (as sendOffRow does,
// so it goes at once when the keyboard is in it or it shows a popup) instead of hiding it.
void setOwnLeave(QWidget* widget, std::function<void(QWidget*, std::function<void()>)> leave);

// The popups a widget owns that are on screen now (menus, pickers, tooltips of its own).
[[nodiscard]] QList<QWidget*> openPopupsOf(QWidget* widget);

// Whether the keyboard is in `widget` or in a widget inside it.
[[nodiscard]] bool holdsFocus(const QWidget* widget);

// The scroll area whose viewport holds `widget`, the nearest one up its parents; null outside one.
[[nodiscard]] QAbstractScrollArea* scrollAreaAround(const QWidget* widget);

// Sends a row out of its list through a screen's leave: kept where it stands, under the rows that close
// up over its place, Tab and the pointer passing it by, until `leave` reports done, which deletes it.
void leaveThenDelete(QWidget* row, const std::function<void(QWidget*, std::function<void()>)>& leave);

// Sends a row off through `leave` (out of its parent's layout, then leaveThenDelete) unless it must go
// at once: no leave is set, it is not on screen, the keyboard is in it, or it shows a popup (a fade
// would strand the person's place or the popup). Whether it was sent off.
bool sendOffRow(QWidget* row, const std::function<void(QWidget*, std::function<void()>)>& leave);

// Puts `widget` and the widgets inside it (in their order, columns of rows with their rows) in the
// focus chain right after `anchor` and the widgets that follow it there from inside it. A widget that
// comes onto a page from outside its window (taken out of a scroll area, say) joins the chain at the
// window's end; this puts it back where Tab reads it.
void chainAfter(QWidget* anchor, QWidget* widget);

// Puts `rows` (children of `column`, each whole, in their order) in the focus chain right after
// `column`, as a KeyedRows does after each refresh.
void chainRows(QWidget* column, const QList<QWidget*>& rows);

// Gives the keyboard to `target`, or to the first control inside it that takes Tab, if any.
// Answers whether a control took it.
bool focusInto(QWidget* target);
