#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class ChatProbe;

// Where a conversation's list rests, as a plain state machine: fed with geometry snapshots, scroll
// phases, row counts and the screen's events, timed by an injected clock, and answering with scroll
// requests. It opens at the newest row with the rows hidden until they rest there, follows the bottom
// while rows arrive or a reply streams, stops following when the user scrolls away by hand, counts the
// rows that arrive below, says when the jump pill shows (far above the bottom), jumps back on request,
// centres a requested message, and reopens after more than a minute in the background.
//
// Delayed steps (reveal check, landing, after-open) are queued with a due time; the owner calls
// advance() when nextDue() comes (a timer in the application, the test's clock in tests).
class ScrollKeeper final {
public:
    struct Geometry {
        double offsetY = 0;        // content offset of the top of the viewport
        double viewport = 0;       // viewport height
        double contentHeight = 0;  // content height
    };
    enum class Phase { idle, interacting, decelerating, animating };

    struct Scroll {
        enum class Kind { bottom, toY, toRow };
        Kind kind = Kind::bottom;
        double y = 0;
        QString row;
        double anchorY = 1;        // 0: the row's top at the top; 0.5: centred
        bool animated = false;
        bool rowCurve = false;     // animated on the rows' spring, not the scroll's
    };

    struct Hooks {
        std::function<qint64()> nowMs;                 // a monotonic clock
        std::function<void(const Scroll&)> scroll;     // moves the list
        std::function<void()> changed;                 // an observed field changed
        std::function<void()> newBelowGrew;            // felt as a selection
        std::function<void()> jumped;                  // felt as a soft impact
        ChatProbe* probe = nullptr;                    // "open" marks
        bool reduceMotion = false;
    };

    explicit ScrollKeeper(Hooks hooks);

    // Inputs.
    void open(const QString& reason = QStringLiteral("open"));
    void setGeometry(const Geometry& geometry);
    void setPhase(Phase phase);
    // The person moved the list by other means than a stroke the phases tell of (the keys, the scroll
    // bar's arrows or track): the same as a stroke that ended where the list now is.
    void userScrolled();
    // The person's own stroke (the wheel, the scroll bar's thumb) moved the list up off its last
    // pixel: it stops following at once, also within the band that counts as the bottom, so a reply
    // that streams on does not pull it back.
    void userLeftEnd();
    // The person's own stroke brought the list back to its last pixel: it follows again.
    void userReachedEnd();
    void setRows(int rows);
    void setStreaming(bool streaming);
    void streamGrew();
    void sent();
    void showMessage(const QString& id);          // centres it (a search hit)
    void jump();                                   // the pill, End, Ctrl+Down
    void setActive(bool active);                   // the window became active or not
    void setAllowJump(bool allow);
    // Runs the delayed steps that are due.
    void advance();
    [[nodiscard]] std::optional<qint64> nextDue() const;

    // Observed state.
    [[nodiscard]] bool far() const { return far_; }
    [[nodiscard]] bool atBottom() const { return atBottom_; }
    [[nodiscard]] bool follow() const { return follow_; }
    [[nodiscard]] bool userMoved() const { return userMoved_; }
    [[nodiscard]] int newBelow() const { return newBelow_; }
    [[nodiscard]] bool arriving() const { return arriving_; }
    [[nodiscard]] bool revealed() const { return revealed_; }
    [[nodiscard]] bool streaming() const { return streaming_; }
    [[nodiscard]] bool pillShown() const { return far_ && allowJump_; }
    // New rows below, or a reply streaming while away from the bottom.
    [[nodiscard]] bool hasNew() const { return newBelow_ > 0 || (streaming_ && !atBottom_); }
    [[nodiscard]] int jumps() const { return jumps_; }

    // Far: more than max(160, 0.8 x viewport) above the bottom; at the bottom: within 80.
    [[nodiscard]] static bool isFar(const Geometry& g);
    [[nodiscard]] static bool isAtBottom(const Geometry& g);

private:
    struct Shape {
        double distance = 0, container = 0, maxY = 0, contentHeight = 0, offsetY = 0;
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    struct Pending {
        qint64 due;
        std::function<void()> step;
    };

    [[nodiscard]] qint64 now() const { return hooks_.nowMs(); }
    [[nodiscard]] bool settling() const { return now() < settleUntil_; }
    void after(qint64 ms, std::function<void()> step);
    void emitScroll(Scroll scroll);
    void notify();
    void shapeChanged(const Shape& old, const Shape& now);
    void snap();
    void scrollToBottom(bool animated, bool rowCurve = false);
    void land(bool quick);
    void landingStep(qint64 start, int steps, int calm);
    void finishLanding();
    void reveal(double contentHeight);
    void settleThenLand();
    void endOpenMark();

    Hooks hooks_;
    // Observed.
    bool far_ = false;
    bool atBottom_ = true;
    bool follow_ = true;
    bool userMoved_ = false;
    int newBelow_ = 0;
    int jumps_ = 0;
    bool arriving_ = false;
    bool revealed_ = false;
    bool streaming_ = false;
    bool allowJump_ = true;
    int rows_ = 0;
    // Bookkeeping (not observed).
    Shape shape_;
    bool haveShape_ = false;
    bool contentTaller_ = false;
    double lastContentHeight_ = 0;
    qint64 settleUntil_ = 0;
    bool opened_ = false;
    std::optional<qint64> backgroundAt_;
    bool interacting_ = false;
    bool animating_ = false;
    bool revealPending_ = false;
    qint64 lastSnap_ = -1'000'000;
    bool landing_ = false;
    qint64 landedAt_ = -1'000'000;
    qint64 touchedAt_ = -1'000'000;
    std::vector<Pending> pending_;
};
