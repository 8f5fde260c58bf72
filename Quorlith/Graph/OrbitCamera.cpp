/*
 * Turns drags, throws and zooms into changes of the view's centre and zoom, and carries them on
 * frame by frame. Input methods act at once or leave a velocity or a target behind, which step()
 * works off until busy() is false. Methods given a view size call sized() first, because k()
 * depends on scaleUnit, which follows the shorter side.
 */
#include "Quorlith/Graph/OrbitCamera.h"

#include <algorithm>
#include <cmath>

namespace {
// Twice the angular rate 4π, and its square: damping and stiffness of a critically damped spring,
// so a flight from rest does not oscillate.
constexpr double eightPi = 25.132741228718345;
constexpr double sixteenPiSquared = 157.91367041742973;
}

void OrbitCamera::sized(Size size) { scaleUnit = std::min(size.w, size.h) / span; }

void OrbitCamera::step(double now) {
    double dt = last ? now - *last : 0;
    if (dt < 0) dt = 0;
    dt = std::min(dt, 0.05);
    last = now;
    // With last empty, as after fly(), fling() or hold(), the call just records the time, so an
    // idle pause is not taken as travel.
    if (dt == 0) return;

    if (!touching) {
        if (std::fabs(vx) + std::fabs(vy) > 0.5) {
            cx += vx * dt;
            cy += vy * dt;
            // A power of dt keeps the slowdown independent of the frame rate: 100 units per second
            // fall to 13.5 after one second.
            const double decay = std::pow(0.135, dt);
            vx *= decay;
            vy *= decay;
        } else {
            vx = vy = 0;
        }
    }

    if (target) {
        const Target t = *target;
        flightV.cx += (-eightPi * flightV.cx - sixteenPiSquared * (cx - t.cx)) * dt;
        flightV.cy += (-eightPi * flightV.cy - sixteenPiSquared * (cy - t.cy)) * dt;
        cx += flightV.cx * dt;
        cy += flightV.cy * dt;
        const double lnZoom = std::log(zoom);
        const double lnTarget = std::log(t.zoom);
        flightV.zoom += (-eightPi * flightV.zoom - sixteenPiSquared * (lnZoom - lnTarget)) * dt;
        zoom = std::exp(lnZoom + flightV.zoom * dt);
        // Close enough is 0.3 view points, put in layout units. Landing exactly and clearing the
        // target lets busy() end.
        const double near = 0.3 / std::max(scaleUnit * zoom, 0.0001);
        if (std::fabs(cx - t.cx) + std::fabs(cy - t.cy) < near && std::fabs(std::log(zoom) - lnTarget) < 0.002) {
            cx = t.cx;
            cy = t.cy;
            zoom = t.zoom;
            target.reset();
            flightV = {};
        }
    }
}

void OrbitCamera::pan(double dx, double dy, Size size) {
    sized(size);
    userMoved = true;
    cx -= dx / k();
    cy -= dy / k();
}

void OrbitCamera::fling(double pvx, double pvy, Size size) {
    sized(size);
    last.reset();
    touching = false;
    double ux = -pvx / k(), uy = -pvy / k();
    const double length = std::hypot(ux, uy);
    const double cap = 4000.0 / k();
    if (length > cap) {
        ux *= cap / length;
        uy *= cap / length;
    }
    vx = ux;
    vy = uy;
}

void OrbitCamera::zoomBy(double factor, double px, double py, Size size) {
    sized(size);
    userMoved = true;
    double z = zoom * factor;
    // Past a limit the excess ratio is raised to 0.3: 80 against a maximum of 40 becomes about
    // 49.2.
    if (z < minZoom) z = minZoom * std::pow(z / minZoom, 0.3);
    if (z > maxZoom) z = maxZoom * std::pow(z / maxZoom, 0.3);
    const double mx = px - size.w / 2, my = py - size.h / 2;
    const double k0 = scaleUnit * zoom, k1 = scaleUnit * z;
    // Moves the centre so that the layout point under the pointer stays where it is on screen.
    cx += mx / k0 - mx / k1;
    cy += my / k0 - my / k1;
    zoom = z;
}

void OrbitCamera::settle() {
    if (zoom < minZoom || zoom > maxZoom) fly(cx, cy, std::clamp(zoom, minZoom, maxZoom));
}

void OrbitCamera::fly(double x, double y, std::optional<double> toZoom) {
    const double z = std::clamp(toZoom.value_or(zoom), minZoom, maxZoom);
    target = Target{x, y, z};
    last.reset();
    if (onWake) onWake();
}

void OrbitCamera::flyZoom(double factor, double px, double py, Size size) {
    sized(size);
    userMoved = true;
    const double z1 = std::clamp(zoom * factor, minZoom, maxZoom);
    const double mx = px - size.w / 2, my = py - size.h / 2;
    const double k0 = scaleUnit * zoom, k1 = scaleUnit * z1;
    fly(cx + mx / k0 - mx / k1, cy + my / k0 - my / k1, z1);
}

void OrbitCamera::hold() {
    userMoved = true;
    target.reset();
    last.reset();
    touching = true;
    vx = vy = 0;
}

OrbitCamera::Point OrbitCamera::layoutPoint(double px, double py, Size size) {
    sized(size);
    return {cx + (px - size.w / 2) / k(), cy + (py - size.h / 2) / k()};
}

OrbitCamera::Point OrbitCamera::viewPoint(double x, double y, Size size) {
    sized(size);
    return {k() * (x - cx) + size.w / 2, k() * (y - cy) + size.h / 2};
}

bool OrbitCamera::busy() const { return touching || target.has_value() || std::fabs(vx) + std::fabs(vy) > 0.5; }
