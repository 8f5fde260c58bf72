#pragma once

#include <QStringList>

class MediaKit;

// Finds and loads the media module (Quorlith/Media) by absolute path: beside the executable, as an
// installed copy has it, then where this build wrote it, so tests and a build run from its own tree
// find it too. Never through a search path or the environment.
//
// A library QLibrary has loaded stays loaded, and a later load of the same file gets the same handle
// from the dynamic loader, so asking again costs a lookup; nothing here keeps state of its own. The
// module is never unloaded: what it made may live until the process ends.
class MediaKitLoader final {
public:
    // The kit, or null (with one warning for this call) when the module is missing, fails to load or
    // was built for another version of MediaKit.h.
    [[nodiscard]] static MediaKit* kit();
    // The same from the first of `candidates` (absolute paths) that exists.
    [[nodiscard]] static MediaKit* kitFrom(const QStringList& candidates);
    // Where kit() looks, in order.
    [[nodiscard]] static QStringList candidates();
};
