#pragma once

#include <functional>
#include <optional>

// The view transform of one graph view: layout units to view points (k = scaleUnit x zoom points per
// unit; y grows downwards in both), and everything that moves the view: drags, throws with inertia,
// soft-limited zoom and critically damped flights. Shared by a host and its engine so a framing
// survives a rebuilt drawing view. GUI thread only; every operation is constant time. The graph is
// flat: there is no rotation.
class OrbitCamera final {
public:
    struct Size {
        double w = 0, h = 0;
    };
    struct Target {
        double cx = 0, cy = 0, zoom = 1;
    };
    struct FlightVelocity {
        double cx = 0, cy = 0, zoom = 0;
    };
    static constexpr double minZoom = 0.05;
    static constexpr double turn = 0;

    double cx = 0, cy = 0;
    double zoom = 1.0;
    double span = 900;  // layout units across the shorter side at zoom 1; set by every fit
    bool fitted = false;
    double vx = 0, vy = 0;  // throw velocity, layout units per second
    std::optional<Target> target;
    FlightVelocity flightV;
    std::optional<double> last;  // media-clock time of the previous step
    bool touching = false;
    std::function<void()> onWake;  // a flight started: paused drawing resumes
    double maxZoom = 40;
    double scaleUnit = 1;
    bool userMoved = false;

    // Advances inertia and the flight by one frame (dt capped at 0.05 s).
    void step(double now);
    void pan(double dx, double dy, Size size);
    // Releases a hold and throws at the pointer's speed (points per second), capped at 4000 on screen.
    void fling(double vx, double vy, Size size);
    // Zooms about a view point at once, with soft limits past which it resists.
    void zoomBy(double factor, double px, double py, Size size);
    // Flies back inside the zoom limits when outside.
    void settle();
    void fly(double x, double y, std::optional<double> zoom = std::nullopt);
    // An animated zoom about a view point, within the hard limits.
    void flyZoom(double factor, double px, double py, Size size);
    void hold();

    struct Point {
        double x = 0, y = 0;
    };
    [[nodiscard]] Point layoutPoint(double px, double py, Size size);
    [[nodiscard]] Point viewPoint(double x, double y, Size size);
    // Busy: held, flying or coasting; frames must keep coming.
    [[nodiscard]] bool busy() const;
    [[nodiscard]] double k() const { return scaleUnit * zoom; }

private:
    void sized(Size size);
};
