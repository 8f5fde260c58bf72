/*
 * Turns an engine's state into the numbers a frame is drawn from, and holds the GLSL that reads
 * them. `attributes` packs a radius and flag bits per node, which the vertex shaders fetch by node
 * index; `uniforms` fills the view-wide values under the names the shaders declare, so a slot
 * changed on one side has to change on the other. Node and link shaders share `place` and `drift`,
 * which keeps link ends on their drifting nodes. Lengths stay in points until `toClip`, and the
 * fragment shaders use pixels per point to soften edges.
 */
#include "Quorlith/Graph/OrbitRenderer.h"

#include "Quorlith/Graph/OrbitCamera.h"
#include "Quorlith/Graph/OrbitEngine.h"


#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcOrbitDraw, "com.kovsolutions.quorlith.orbit.draw")

// The shaders share these helpers: where a node is drawn (an offset in points from the view's centre,
// with the slow drift the engine computes the same way) and how such an offset maps to clip space.
#define ORBIT_SHADER_COMMON                                                                                  \
    "#version 330 core\n"                                                                                    \
    "uniform samplerBuffer positions;\n"                                                                     \
    "uniform samplerBuffer attrs;\n"                                                                         \
    "uniform vec4 a; uniform vec4 b; uniform vec4 ink; uniform vec4 line; uniform vec4 c; uniform vec4 d;\n" \
    "vec2 drift(uint i, float radius) {\n"                                                                   \
    "  if (d.w <= 0.0) return vec2(0.0);\n"                                                                  \
    "  float h1 = float((i * 2654435761u) >> 8u) / 16777216.0;\n"                                            \
    "  float h2 = float(((i ^ 0x9E3779B9u) * 2246822519u) >> 8u) / 16777216.0;\n"                            \
    "  float w = 6.2831853 / (8.0 + 12.0 * h1);\n"                                                           \
    "  float phase = 6.2831853 * h2;\n"                                                                      \
    "  float s = d.w * clamp(1.3 - 0.1 * radius, 0.6, 1.0);\n"                                               \
    "  return vec2(s * sin(w * d.z + phase), s * cos(0.77 * w * d.z + 1.7 * phase));\n"                      \
    "}\n"                                                                                                    \
    "vec2 place(int i, float radius) {\n"                                                                    \
    "  return (texelFetch(positions, i).xy - a.xy) * a.z + drift(uint(i), radius);\n"                        \
    "}\n"                                                                                                    \
    "vec4 toClip(vec2 s) { return vec4(s.x / (b.x * 0.5), -s.y / (b.y * 0.5), 0.0, 1.0); }\n"

const char* const OrbitRenderer::nodeVertex = ORBIT_SHADER_COMMON
    "out vec2 uv; out float rad; flat out int flags; out float px; out float alpha;\n"
    "void main() {\n"
    "  int i = gl_InstanceID; int v = gl_VertexID;\n"
    "  vec4 at = texelFetch(attrs, i);\n"
    "  int f = int(at.y);\n"
    "  vec2 corner = vec2((v & 1) == 1 ? 1.0 : -1.0, v >= 2 ? 1.0 : -1.0);\n"
    "  float r = max(b.z, at.x * a.z);\n"
    "  float ext = ((f & 4) != 0 || (f & 16) != 0) ? r + 5.0 : r + 1.5;\n"
    "  vec2 s = place(i, at.x);\n"
    "  gl_Position = (f & 1) != 0 ? vec4(-9.0, -9.0, 0.0, 1.0) : toClip(s + corner * ext);\n"
    "  uv = corner * ext; rad = r; flags = f; px = a.w;\n"
    "  alpha = (c.y > 0.5 && (f & 2) == 0) ? 0.18 : 1.0;\n"
    "}\n";

// Coverage falls from 1 to 0 over one pixel centred on the outline: with rad 3 and px 2 it is 1 at
// distance 2.75, 0.5 at 3 and 0 at 3.25. A bot's ring reaches rad + 1.2 and the selection ring rad
// + 3.8, so the 5-point margin the vertex shader adds to both quads has to grow with them, or the
// rings are cut off. Colour is multiplied by alpha because the blending is premultiplied.
const char* const OrbitRenderer::nodeFragment =
    "#version 330 core\n"
    "uniform vec4 ink; uniform vec4 line; uniform vec4 c;\n"
    "in vec2 uv; in float rad; flat in int flags; in float px; in float alpha;\n"
    "out vec4 color;\n"
    "void main() {\n"
    "  float dd = length(uv);\n"
    "  vec3 col = ink.rgb;\n"
    "  if (c.y > 0.5 && (flags & 2) != 0) col = mix(col, vec3(line.r), 0.35);\n"
    "  float cov;\n"
    "  if ((flags & 4) != 0) {\n"
    "    float ring = clamp((1.2 - abs(dd - rad)) * px + 0.5, 0.0, 1.0);\n"
    "    float core = clamp((0.5 * rad - dd) * px + 0.5, 0.0, 1.0);\n"
    "    cov = max(ring, core);\n"
    "  } else {\n"
    "    cov = clamp((rad - dd) * px + 0.5, 0.0, 1.0);\n"
    "  }\n"
    "  if ((flags & 16) != 0) {\n"
    "    cov = max(cov, clamp((0.8 - abs(dd - (rad + 3.0))) * px + 0.5, 0.0, 1.0));\n"
    "    col = vec3(line.r);\n"
    "  }\n"
    "  float al = cov * alpha;\n"
    "  color = vec4(col * al, al);\n"
    "}\n";

// A link thinner than a pixel is drawn one pixel wide but fainter: width 0.4 at one pixel per
// point becomes width 1 with 0.4 of the alpha. The strip extends one more pixel on each side to
// leave room for the soft edge. Hover lights links only while nothing is selected. With a lit set,
// an unlit link keeps 0.12 of its alpha unless both ends are in the set. One hidden end sends all
// four vertices to the same point outside clip space, so nothing is drawn; the floor on `len`
// avoids dividing by zero when both ends coincide.
const char* const OrbitRenderer::edgeVertex = ORBIT_SHADER_COMMON
    "uniform usamplerBuffer links;\n"
    "out float across; out float halfWidth; out float alpha; out float px;\n"
    "void main() {\n"
    "  int v = gl_VertexID;\n"
    "  uvec2 ends = texelFetch(links, gl_InstanceID).xy;\n"
    "  int i = int(ends.x); int j = int(ends.y);\n"
    "  vec4 ai = texelFetch(attrs, i); vec4 aj = texelFetch(attrs, j);\n"
    "  int fi = int(ai.y); int fj = int(aj.y);\n"
    "  vec2 s0 = place(i, ai.x); vec2 s1 = place(j, aj.x);\n"
    "  vec2 dir = s1 - s0;\n"
    "  float len = max(length(dir), 0.0001);\n"
    "  vec2 nrm = vec2(-dir.y, dir.x) / len;\n"
    "  float onePx = 1.0 / a.w;\n"
    "  bool litLink = c.x >= 0.0 ? (float(i) == c.x || float(j) == c.x)\n"
    "                            : (d.x >= 0.0 && (float(i) == d.x || float(j) == d.x));\n"
    "  bool between = (fi & 2) != 0 && (fj & 2) != 0;\n"
    "  float w = litLink ? d.y : b.w;\n"
    "  float drawnWidth = max(w, onePx);\n"
    "  float halfExtent = drawnWidth * 0.5 + onePx;\n"
    "  float along = (v & 1) == 1 ? 1.0 : 0.0;\n"
    "  float side = v >= 2 ? 1.0 : -1.0;\n"
    "  vec2 pt = s0 + dir * along + nrm * side * halfExtent;\n"
    "  gl_Position = ((fi & 1) != 0 || (fj & 1) != 0) ? vec4(-9.0, -9.0, 0.0, 1.0) : toClip(pt);\n"
    "  float al = line.w * min(1.0, w / drawnWidth);\n"
    "  if (litLink) al = c.w; else if (c.y > 0.5 && !between) al *= 0.12;\n"
    "  across = side * halfExtent; halfWidth = drawnWidth * 0.5; alpha = al; px = a.w;\n"
    "}\n";

// `across` is the signed distance in points from the link's middle line, so only the long sides
// are softened; the ends are cut square at the node centres.
const char* const OrbitRenderer::edgeFragment =
    "#version 330 core\n"
    "uniform vec4 line;\n"
    "in float across; in float halfWidth; in float alpha; in float px;\n"
    "out vec4 color;\n"
    "void main() {\n"
    "  float cov = clamp((halfWidth - abs(across)) * px + 0.5, 0.0, 1.0);\n"
    "  float al = cov * alpha;\n"
    "  color = vec4(line.rgb * al, al);\n"
    "}\n";

int OrbitRenderer::flags(const OrbitEngine& engine, int i) {
    const auto& ix = engine.index();
    int f = 0;
    if (!engine.shown(i)) f |= OrbitFlags::hidden;
    if (engine.isLit(i)) f |= OrbitFlags::lit;
    // `marks` and `flagged` may be shorter than the node count, or the index absent; the bits then
    // stay clear.
    if (ix && i < ix->marks.size() && ix->marks.at(i) == OrbitGraph::Mark::bot) f |= OrbitFlags::bot;
    if (ix && i < ix->flagged.size() && ix->flagged.at(i)) f |= OrbitFlags::flagged;
    if (engine.selected() == i) f |= OrbitFlags::selected;
    return f;
}

std::vector<float> OrbitRenderer::attributes(const OrbitEngine& engine) {
    // Room for at least one record, so an engine without nodes still yields four zeros rather than
    // an empty array.
    std::vector<float> records(size_t(std::max(1, engine.count())) * 4, 0.0f);
    for (int i = 0; i < engine.count(); ++i) {
        records[size_t(4 * i)] = engine.radius()[size_t(i)];
        // The bits add up to at most 31, which a float holds exactly, so the shaders get them back
        // with `int()`.
        records[size_t(4 * i + 1)] = float(flags(engine, i));
    }
    return records;
}

OrbitUniforms OrbitRenderer::uniforms(const OrbitEngine& engine, double pixelRatio) {
    const OrbitCamera& camera = engine.camera();
    const double zoom = camera.zoom;
    const bool dark = engine.dark;
    // Links widen more slowly than the zoom: 0.4 at zoom 1, about 0.79 at zoom 8, and the cap of 1
    // just past zoom 16.
    const float base = float(std::clamp(0.4 * std::pow(zoom, 0.33), 0.35, 1.0));
    const float inkGrey = dark ? 0.8f : 0.3f;
    const float lineGrey = dark ? 1.0f : 0.0f;
    // Links also grow more opaque as the view zooms in: in dark mode 0.75 x 0.2 = 0.15 at zoom 1
    // and 0.75 x 0.3 = 0.225 at zoom 4. Taking at least 1 keeps the logarithm from going negative
    // below zoom 1.
    const float linkAlpha = float((dark ? 0.75 : 0.55) * std::min(0.38, 0.2 + 0.05 * std::log2(std::max(zoom, 1.0))));
    OrbitUniforms u;
    u.a = {float(camera.cx), float(camera.cy), float(engine.k()), float(pixelRatio)};
    u.b = {float(engine.size.width()), float(engine.size.height()), 0.9f, base};
    u.ink = {inkGrey, inkGrey, inkGrey, 1.0f};
    u.line = {lineGrey, lineGrey, lineGrey, linkAlpha};
    // The second value separates having no lit set from a node being outside one; without it the
    // shaders could not tell when to dim unlit nodes.
    u.c = {engine.selected() ? float(*engine.selected()) : -1.0f, engine.litNodes() ? 1.0f : 0.0f, 0.0f, dark ? 0.8f : 0.7f};
    // An amplitude of 0 makes `drift` return early, so nodes rest exactly at their layout
    // positions.
    u.d = {engine.hover() ? float(*engine.hover()) : -1.0f, std::max(1.0f, 1.8f * base), engine.driftT(),
           engine.reduceMotion || engine.lowPower ? 0.0f : 2.0f};
    return u;
}
