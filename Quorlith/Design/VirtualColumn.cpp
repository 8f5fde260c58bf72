#include "Quorlith/Design/VirtualColumn.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesignLog.h"
#include "Quorlith/Design/KeyedRows.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// A row not made, as a screen reader lists it: its name, its place, off screen.
class StandInRow final : public QAccessibleInterface {
public:
    StandInRow(const VirtualColumn* column, QString key) : column_(const_cast<VirtualColumn*>(column)), key_(std::move(key)) {}

    bool isValid() const override { return column_ && column_->indexOf(key_) >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return column_ ? column_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return column_ ? QAccessible::queryAccessibleInterface(column_.data()) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !isValid()) return {};
        return column_->nameAt(column_->indexOf(key_));
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect local = column_->rowRect(column_->indexOf(key_));
        return QRect(column_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.offscreen = true;
        return state;
    }

private:
    QPointer<VirtualColumn> column_;
    QString key_;
};

class VirtualColumnAccessible final : public QAccessibleWidget {
public:
    explicit VirtualColumnAccessible(VirtualColumn* column) : QAccessibleWidget(column, QAccessible::List) {}
    [[nodiscard]] VirtualColumn* column() const { return static_cast<VirtualColumn*>(widget()); }
    int childCount() const override { return int(column()->shownKeys().size()); }
    QAccessibleInterface* child(int index) const override { return column()->accessibleRow(index); }
    int indexOfChild(const QAccessibleInterface* child) const override { return int(column()->accessibleIndexOf(child)); }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = column()->mapFromGlobal(QPoint(x, y));
        for (QWidget* row : column()->madeRows())
            if (row->isVisible() && row->geometry().contains(local)) return QAccessible::queryAccessibleInterface(row);
        return nullptr;
    }
};

QAccessibleInterface* virtualColumnFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("VirtualColumn") && object && object->isWidgetType())
        return new VirtualColumnAccessible(static_cast<VirtualColumn*>(object));
    return nullptr;
}

// Text a person typed and has not handed on: an edited line or text field that is not empty.
bool holdsTypedText(const QWidget* row) {
    for (const QWidget* child : row->findChildren<QWidget*>()) {
        if (const auto* line = qobject_cast<const QLineEdit*>(child); line && line->isModified() && !line->text().isEmpty()) return true;
        if (const auto* text = qobject_cast<const QTextEdit*>(child); text && text->document()->isModified() && !text->document()->isEmpty())
            return true;
        if (const auto* plain = qobject_cast<const QPlainTextEdit*>(child);
            plain && plain->document()->isModified() && !plain->document()->isEmpty())
            return true;
    }
    return false;
}

// Tells a screen reader that a child left the list, while the child can still say whose it was (the
// reader drops it from what it keeps of the list).
void announceGone(QAccessibleInterface* child) {
    if (!child || !child->isValid() || !QAccessible::isActive()) return;
    QAccessibleEvent gone(child, QAccessible::ObjectDestroyed);
    QAccessible::updateAccessibility(&gone);
}
void announceGone(QWidget* row) {
    if (QAccessible::isActive()) announceGone(QAccessible::queryAccessibleInterface(row));
}

// A made row without a name of its own is named by its record, as its stand-in was.
constexpr char namedByColumn[] = "virtualColumnNamed";
void nameRow(QWidget* row, const QString& name) {
    if (!row->accessibleName().isEmpty() && !row->property(namedByColumn).toBool()) return;
    row->setProperty(namedByColumn, true);
    if (row->accessibleName() != name) row->setAccessibleName(name);
}

}  // namespace

VirtualColumn::VirtualColumn(QWidget* parent) : VirtualColumn(Look{}, parent) {}

VirtualColumn::VirtualColumn(const Look& look, QWidget* parent) : QWidget(parent), look_(look) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(virtualColumnFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

VirtualColumn::~VirtualColumn() {
    for (const unsigned id : std::as_const(standIns_)) QAccessible::deleteAccessibleInterface(id);
}

void VirtualColumn::setHolds(std::function<bool(const QWidget*)> holds) { holds_ = std::move(holds); }

void VirtualColumn::sync(const QStringList& keys, const QStringList& names, std::function<QWidget*(qsizetype)> make,
                         std::function<void(QWidget*, qsizetype)> update) {
    // While the rows are taken apart (a retired row can move the keyboard, which can scroll the view),
    // no placing runs: the keys and the makers change together, and the column is placed once at the end.
    syncing_ = true;
    QStringList nextKeys;
    QStringList nextNames;
    QHash<QString, qsizetype> nextIndex;
    QList<qsizetype> nextSource;
    nextKeys.reserve(keys.size());
    nextNames.reserve(keys.size());
    nextSource.reserve(keys.size());
    nextIndex.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString& key = keys.at(i);
        if (nextIndex.contains(key)) {
            qCWarning(lcDesign, "rows \"%s\": the key \"%s\" came more than once; only its first item shows", qUtf8Printable(objectName()),
                      qUtf8Printable(key));
            continue;
        }
        nextIndex.insert(key, nextKeys.size());
        nextKeys.append(key);
        nextNames.append(names.value(i));
        nextSource.append(i);
    }
    const bool orderChanged = nextKeys != keys_;
    const QStringList shownBefore = shown_;
    const int heightBefore = height();
    bool leftNow = false;
    madeNow_.clear();
    // The rows whose records went leave: through the screen's leave, or at once.
    for (auto it = made_.begin(); it != made_.end();) {
        if (nextIndex.contains(it.key())) {
            ++it;
            continue;
        }
        QWidget* gone = it.value();
        filterLeaving_.remove(it.key());
        glides_.remove(it.key());
        it = made_.erase(it);
        announceGone(gone);
        if (sendOff(gone)) leftNow = true;
        else retireWidget(gone);
    }
    // Keys that came into the list; the first fill shows with the page, as it is.
    arriving_.clear();
    glideArmed_ = filled_ && orderChanged && glide_;
    if (filled_ && arrival_)
        for (const QString& key : std::as_const(nextKeys))
            if (!index_.contains(key)) arriving_.insert(key);
    if (!nextKeys.isEmpty()) filled_ = true;
    for (const QString& key : std::as_const(keys_))
        if (!nextIndex.contains(key)) {
            forget(key);
            dropStandIn(key);
        }
    keys_ = std::move(nextKeys);
    names_ = std::move(nextNames);
    index_ = std::move(nextIndex);
    source_ = std::move(nextSource);
    make_ = std::move(make);
    update_ = std::move(update);
    listShown();
    // The made rows that stay take their records as they are now.
    for (auto it = made_.cbegin(); it != made_.cend(); ++it) {
        const qsizetype index = index_.value(it.key());
        update_(it.value(), source_.at(index));
        nameRow(it.value(), names_.at(index));
    }
    if (orderChanged) chainStale_ = true;
    syncing_ = false;
    place();
    if (leftNow) closeEnd(heightBefore);
    announceShown(shownBefore);
}

// The keys of the rows that show, in order, and where each stands among them.
void VirtualColumn::listShown() {
    shown_.clear();
    shownIndex_.clear();
    for (const QString& key : std::as_const(keys_))
        if (!hidden_.contains(key)) {
            shownIndex_.insert(key, shown_.size());
            shown_.append(key);
        }
}

void VirtualColumn::setHiddenKeys(const QSet<QString>& hidden) {
    if (hidden == hidden_) return;
    const QStringList shownBefore = shown_;
    const int heightBefore = height();
    bool leftNow = false;
    madeNow_.clear();
    // The stand-ins of rows the filter takes out leave the list (made rows stay made, hidden, and are
    // told gone once the list is new).
    for (const QString& key : hidden)
        if (!hidden_.contains(key)) {
            dropStandIn(key);
            glides_.remove(key);
        }
    if (filterMotion_) {
        // The rows that stay glide to their new places too.
        glideArmed_ = filled_ && glide_;
        for (const QString& key : hidden_) {
            if (hidden.contains(key)) continue;
            // Shown again: one still leaving turns back as it arrives (its leave never reports). One
            // not made arrives if it is made now, near the view.
            QWidget* row = made_.value(key);
            if (filterLeaving_.remove(key) && row) row->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            if (arrival_ && filled_) arriving_.insert(key);
        }
        for (const QString& key : hidden) {
            QWidget* row = made_.value(key);
            if (hidden_.contains(key) || !leave_ || !row || !row->isVisible() || personAtRow(row)) continue;
            filterLeaving_.insert(key);
            leftNow = true;
            row->setAttribute(Qt::WA_TransparentForMouseEvents, true);
            row->lower();
            const QPointer<QWidget> alive(row);
            leave_(row, [this, alive, key] {
                if (!alive || !filterLeaving_.remove(key)) return;
                alive->setAttribute(Qt::WA_TransparentForMouseEvents, false);
                if (hidden_.contains(key)) alive->hide();
            });
        }
    }
    hidden_ = hidden;
    listShown();
    chainStale_ = true;
    place();
    if (leftNow) closeEnd(heightBefore);
    announceShown(shownBefore);
}

// Rows came, went, moved, or a filter hid or showed some: the reader is told of each child that came
// into the list (made rows are told as they are made) and of each made row a filter took out, and,
// when rows that stay changed places, that the list's children changed; what it keeps of the list
// never goes stale. Each change costs what it touches, not the length of the list.
void VirtualColumn::announceShown(const QStringList& before) {
    const QSet<QString> madeNow = std::exchange(madeNow_, {});
    if (!QAccessible::isActive() || before == shown_) return;
    const QSet<QString> was(before.cbegin(), before.cend());
    const QSet<QString> now(shown_.cbegin(), shown_.cend());
    QStringList keptBefore;
    for (const QString& key : before) {
        if (now.contains(key)) keptBefore.append(key);
        else if (QWidget* row = made_.value(key)) announceGone(row);
    }
    QStringList keptAfter;
    for (qsizetype i = 0; i < shown_.size(); ++i) {
        const QString& key = shown_.at(i);
        if (was.contains(key)) {
            keptAfter.append(key);
            continue;
        }
        if (madeNow.contains(key)) continue;
        if (QAccessibleInterface* child = accessibleRow(i)) {
            QAccessibleEvent came(child, QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&came);
        }
    }
    if (keptBefore != keptAfter) {
        QAccessibleEvent changed(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
    }
}

QStringList VirtualColumn::shownKeys() const { return shown_; }

QList<QWidget*> VirtualColumn::madeRows() const {
    QList<std::pair<qsizetype, QWidget*>> byIndex;
    byIndex.reserve(made_.size());
    for (auto it = made_.cbegin(); it != made_.cend(); ++it) byIndex.append({index_.value(it.key()), it.value()});
    std::sort(byIndex.begin(), byIndex.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QWidget*> rows;
    rows.reserve(byIndex.size());
    for (const auto& entry : byIndex) rows.append(entry.second);
    return rows;
}

QRect VirtualColumn::rowRect(qsizetype index) const {
    if (index < 0 || index >= tops_.size()) return {};
    return QRect(0, tops_.at(index), width(), heights_.at(index));
}

int VirtualColumn::estimate() const {
    return measuredCount_ > 0 ? int(measuredSum_ / measuredCount_) : look_.estimatedHeight;
}

void VirtualColumn::remember(const QString& key, int height) {
    const auto it = measured_.find(key);
    if (it == measured_.end()) {
        measured_.insert(key, height);
        measuredSum_ += height;
        ++measuredCount_;
        return;
    }
    measuredSum_ += height - it.value();
    it.value() = height;
}

void VirtualColumn::forget(const QString& key) {
    const auto it = measured_.find(key);
    if (it == measured_.end()) return;
    measuredSum_ -= it.value();
    --measuredCount_;
    measured_.erase(it);
}

// A stand-in given out goes: the reader is told while it is still valid, then it is deleted.
void VirtualColumn::dropStandIn(const QString& key) {
    const auto it = standIns_.find(key);
    if (it == standIns_.end()) return;
    announceGone(QAccessible::accessibleInterface(it.value()));
    QAccessible::deleteAccessibleInterface(it.value());
    standIns_.erase(it);
}

void VirtualColumn::computeTops() {
    const qsizetype n = keys_.size();
    tops_.resize(n);
    heights_.resize(n);
    const int gap = look_.dividerInset >= 0 ? 2 * look_.spacing + 1 : look_.spacing;
    const int guess = estimate();
    int y = 0;
    bool any = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QString& key = keys_.at(i);
        if (hidden_.contains(key)) {
            tops_[i] = y;
            heights_[i] = 0;
            continue;
        }
        if (any) y += gap;
        any = true;
        tops_[i] = y;
        const int height = measured_.value(key, guess);
        heights_[i] = height;
        y += height;
    }
    total_ = y;
}

int VirtualColumn::measure(QWidget* row) const {
    const int w = std::max(1, width());
    int height = row->hasHeightForWidth() ? row->heightForWidth(w) : -1;
    if (height < 0) height = row->sizeHint().height();
    return std::clamp(height, row->minimumHeight(), row->maximumHeight());
}

bool VirtualColumn::personAtRow(const QWidget* row) {
    return holdsFocus(row) || holdsTypedText(row);
}

bool VirtualColumn::personAt(const QString& key) const {
    const QWidget* made = made_.value(key);
    return made && personAtRow(made);
}

bool VirtualColumn::holds(const QWidget* row) const {
    if (personAtRow(row)) return true;
    for (const QWidget* child : row->findChildren<QWidget*>())
        if (child->isWindow() && child->isVisible()) return true;
    return holds_ && holds_(row);
}

void VirtualColumn::findScrollArea() {
    QAbstractScrollArea* area = scrollAreaAround(this);
    if (!area) return;
    scroll_ = area;
    // Scrolling places the rows there and then, so no blank stretch shows for a frame.
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &VirtualColumn::place);
    area->viewport()->installEventFilter(this);
    // The page above the column may grow or shrink: the column then stands elsewhere in the view.
    for (QWidget* between = parentWidget(); between && between != area->viewport(); between = between->parentWidget())
        between->installEventFilter(this);
}

void VirtualColumn::schedulePlace() {
    if (placeQueued_) return;
    placeQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        if (placeQueued_) place();
    });
}

bool VirtualColumn::sendOff(QWidget* row) {
    // Text typed in it and not yet sent keeps it too (the keyboard may have moved on).
    return !holdsTypedText(row) && sendOffRow(row, leave_);
}

void VirtualColumn::release(QWidget* row) {
    const QString key = made_.key(row);
    made_.remove(key);
    filterLeaving_.remove(key);
    glides_.remove(key);
    // Once retired it has no parent to be told from.
    announceGone(row);
    retireWidget(row);
    announceReleased(key);
}

// A screen reader keeps the list's children it was told of: a row made in place of its stand-in, or
// a stand-in in place of a row let go, is a child that went and one that came at the same place.
void VirtualColumn::announceMade(const QString& key, QWidget* row) {
    dropStandIn(key);
    if (!QAccessible::isActive()) return;
    madeNow_.insert(key);
    QAccessibleEvent came(row, QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&came);
}

void VirtualColumn::announceReleased(const QString& key) {
    if (!QAccessible::isActive() || !shownIndex_.contains(key)) return;
    if (QAccessibleInterface* standIn = accessibleRow(shownIndex_.value(key))) {
        QAccessibleEvent came(standIn, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&came);
    }
}

void VirtualColumn::place() {
    if (placing_ || syncing_) return;
    placing_ = true;
    placeQueued_ = false;
    if (!scroll_) findScrollArea();
    // After a refresh that changed the keys, the rows that showed start from where they showed.
    const bool glide = std::exchange(glideArmed_, false);
    QHash<QString, int> was;
    if (glide)
        for (auto it = made_.cbegin(); it != made_.cend(); ++it)
            if (!hidden_.contains(it.key()) && !it.value()->isHidden()) was.insert(it.key(), it.value()->y());
    const int viewTopBefore = viewTop();
    const qsizetype n = keys_.size();
    // The stretch of the column where rows are made: the viewport and the margin around it.
    int top = std::numeric_limits<int>::min() / 2;
    int bottom = std::numeric_limits<int>::max() / 2;
    if (scroll_) {
        QWidget* viewport = scroll_->viewport();
        const QPoint origin = mapFrom(viewport, QPoint(0, 0));
        top = origin.y() - look_.margin;
        bottom = origin.y() + viewport->height() + look_.margin;
    }
    // Made rows measured again (the width or what they show may have changed).
    for (auto it = made_.cbegin(); it != made_.cend(); ++it)
        if (!hidden_.contains(it.key())) remember(it.key(), measure(it.value()));
    qsizetype first = 0;
    qsizetype last = -1;
    bool madeAny = false;
    // Rows made in the stretch have their own heights, which moves what follows: a few passes.
    for (int pass = 0; pass < 4; ++pass) {
        computeTops();
        first = 0;
        last = -1;
        if (n > 0) {
            qsizetype lo = 0;
            qsizetype hi = n;
            while (lo < hi) {
                const qsizetype mid = (lo + hi) / 2;
                if (tops_.at(mid) + heights_.at(mid) < top)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            first = lo;
            lo = first;
            hi = n;
            while (lo < hi) {
                const qsizetype mid = (lo + hi) / 2;
                if (tops_.at(mid) <= bottom)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            last = lo - 1;
        }
        bool moved = false;
        // The row last revealed is made wherever it stands, until the view has come to it.
        const qsizetype revealed = revealed_.isEmpty() ? -1 : index_.value(revealed_, -1);
        if (revealed >= first && revealed <= last) revealed_.clear();
        QList<qsizetype> wanted;
        if (revealed >= 0 && (revealed < first || revealed > last)) wanted.append(revealed);
        for (qsizetype i = first; i <= last; ++i) wanted.append(i);
        for (qsizetype i : std::as_const(wanted)) {
            if (!make_) break;
            const QString& key = keys_.at(i);
            if (hidden_.contains(key) || made_.contains(key)) continue;
            QWidget* row = make_(source_.at(i));
            if (!row) continue;
            ++madeTotal_;
            madeAny = true;
            row->setParent(this);
            nameRow(row, names_.at(i));
            made_.insert(key, row);
            announceMade(key, row);
            row->resize(std::max(1, width()), heights_.at(i));
            const int height = measure(row);
            remember(key, height);
            if (height != heights_.at(i)) moved = true;
        }
        if (!moved) break;
    }
    computeTops();
    // Rows well out of view go, unless a person is at work in them.
    bool released = false;
    for (QWidget* row : made_.values()) {
        const qsizetype index = index_.value(made_.key(row), -1);
        const bool hidden = hidden_.contains(keys_.at(index));
        if (!hidden && index >= first && index <= last) continue;
        if (hidden && row->isVisible() && !holds(row)) {
            // Hidden by a filter, while shown it stays made, as it was.
            if (!filterLeaving_.contains(made_.key(row))) row->hide();
            continue;
        }
        if (hidden || holds(row) || made_.key(row) == revealed_) continue;
        release(row);
        released = true;
    }
    const int w = std::max(1, width());
    for (auto it = made_.cbegin(); it != made_.cend(); ++it) {
        const qsizetype index = index_.value(it.key());
        QWidget* row = it.value();
        if (hidden_.contains(it.key())) {
            if (!filterLeaving_.contains(it.key())) row->hide();
            continue;
        }
        // A row on its way to its place stays where its glide has it, bound for where it stands now.
        int top = tops_.at(index);
        if (const auto glided = glides_.find(it.key()); glided != glides_.end()) {
            glided->to = top;
            top = glided->at();
        }
        row->setGeometry(0, top, w, heights_.at(index));
        if (row->isHidden()) row->show();
    }
    // Rows of keys the refresh brought, made now in their places, arrive; any made later were
    // scrolled to.
    if (!arriving_.isEmpty()) {
        const QSet<QString> arriving = std::exchange(arriving_, {});
        if (arrival_)
            for (const QString& key : arriving)
                if (QWidget* row = made_.value(key); row && row->isVisible()) arrival_(row);
    }
    if (sizeHint().height() != height()) updateGeometry();
    if (madeAny || released || chainStale_) {
        chainStale_ = false;
        chainRows(this, madeRows());
    }
    keepAnchorInView();
    if (glide) startGlides(was, viewTopBefore);
    noteAnchor();
    update();
    placing_ = false;
}

void VirtualColumn::keepAnchorInView() {
    if (!scroll_ || anchorKey_.isEmpty()) return;
    const qsizetype anchor = index_.value(anchorKey_, -1);
    if (anchor < 0 || hidden_.contains(anchorKey_)) return;
    const int shift = tops_.at(anchor) - anchorTop_;
    if (shift == 0) return;
    // The page takes the column's new height first, so the scroll bar has the room the shift needs.
    for (QWidget* at = parentWidget(); at; at = at->parentWidget()) {
        QCoreApplication::sendPostedEvents(at, QEvent::LayoutRequest);
        if (at == scroll_) break;
    }
    QScrollBar* bar = scroll_->verticalScrollBar();
    bar->setValue(std::clamp(bar->value() + shift, bar->minimum(), bar->maximum()));
    // The rows of the view's new stretch are made in the next turn (this placing is still under way).
    schedulePlace();
}

void VirtualColumn::noteAnchor() {
    anchorKey_.clear();
    if (!scroll_ || keys_.isEmpty()) return;
    const int viewTop = mapFrom(scroll_->viewport(), QPoint(0, 0)).y();
    // With the column's top in view, rows that come above it show.
    if (viewTop <= 0) return;
    const qsizetype n = keys_.size();
    qsizetype lo = 0;
    qsizetype hi = n;
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (tops_.at(mid) + heights_.at(mid) <= viewTop)
            lo = mid + 1;
        else
            hi = mid;
    }
    while (lo < n && hidden_.contains(keys_.at(lo))) ++lo;
    if (lo >= n) return;
    anchorKey_ = keys_.at(lo);
    anchorTop_ = tops_.at(lo);
}

QWidget* VirtualColumn::revealRow(const QString& key, bool scroll) {
    const qsizetype index = indexOf(key);
    if (index < 0 || hidden_.contains(key)) return nullptr;
    revealed_ = key;
    if (!scroll_) findScrollArea();
    if (scroll_ && scroll) {
        computeTops();
        QWidget* viewport = scroll_->viewport();
        QScrollBar* bar = scroll_->verticalScrollBar();
        const int middle = mapTo(viewport, QPoint(0, tops_.at(index) + heights_.at(index) / 2)).y();
        bar->setValue(std::clamp(bar->value() + middle - viewport->height() / 2, bar->minimum(), bar->maximum()));
    }
    place();
    return row(key);
}

QAccessibleInterface* VirtualColumn::accessibleRow(qsizetype shownIndex) const {
    if (shownIndex < 0 || shownIndex >= shown_.size()) return nullptr;
    const QString& key = shown_.at(shownIndex);
    if (QWidget* made = made_.value(key)) return QAccessible::queryAccessibleInterface(made);
    if (const auto it = standIns_.constFind(key); it != standIns_.cend()) return QAccessible::accessibleInterface(it.value());
    auto* standIn = new StandInRow(this, key);
    standIns_.insert(key, QAccessible::registerAccessibleInterface(standIn));
    return standIn;
}

qsizetype VirtualColumn::accessibleIndexOf(const QAccessibleInterface* row) const {
    if (!row) return -1;
    if (QObject* object = row->object()) {
        for (auto it = made_.cbegin(); it != made_.cend(); ++it)
            if (it.value() == object) return shownIndex_.value(it.key(), -1);
        return -1;
    }
    for (auto it = standIns_.cbegin(); it != standIns_.cend(); ++it)
        if (QAccessible::accessibleInterface(it.value()) == row) return shownIndex_.value(it.key(), -1);
    return -1;
}

QSize VirtualColumn::sizeHint() const {
    // The total height as last worked out; the width is the column's to give.
    return {0, shownExtent()};
}

QSize VirtualColumn::minimumSizeHint() const { return sizeHint(); }

bool VirtualColumn::event(QEvent* event) {
    // A row's own layout changed its size: place the rows again.
    if (event->type() == QEvent::LayoutRequest) {
        schedulePlace();
        return true;
    }
    return QWidget::event(event);
}

bool VirtualColumn::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched != this) schedulePlace();
    return QWidget::eventFilter(watched, event);
}

void VirtualColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    schedulePlace();
}

void VirtualColumn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!scroll_) findScrollArea();
    schedulePlace();
}

void VirtualColumn::paintEvent(QPaintEvent* event) {
    if (look_.dividerInset < 0) return;
    // A hairline in the middle of the gap between two shown neighbours, from the inset on.
    QPainter painter(this);
    const QRect dirty = event->rect();
    const qreal inset = look_.dividerInset;
    qsizetype previous = -1;
    for (qsizetype i = 0; i < keys_.size() && i < tops_.size(); ++i) {
        if (hidden_.contains(keys_.at(i))) continue;
        if (previous >= 0) {
            // Below a gliding row its hairline glides with it.
            const int y = shownTop(previous) + heights_.at(previous) + look_.spacing;
            if (y > dirty.bottom() && glides_.isEmpty()) break;
            if (y >= dirty.top()) painter.fillRect(QRectF(inset, y, std::max<qreal>(0, width() - inset), 1), Color::separator());
        }
        previous = i;
    }
}

#include "moc_VirtualColumn.cpp"
