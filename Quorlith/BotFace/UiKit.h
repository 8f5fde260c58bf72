#pragma once

#include "Quorlith/BotFace/FrameClock.h"

#include <QStringList>

#include <memory>

class BotBakeCache;
class BotPartImages;
class DesktopSettings;
class FaceStore;
class Haptics;
class LowPower;
class Preferences;

// The UI kit's process-wide objects: the desktop's appearance and motion settings, the power-saving
// state, touch feedback, the frame clock every moving face shares, the faces' codes, the loop bakes
// and the part images of the faces' rigs. The shell owns one (main.cpp; AppWorld in tests); kit widgets
// receive it (or the one part they need) in their constructor.
class UiKit final {
public:
    struct Options {
        QStringList launchArguments;     // the process's arguments ("-QLReduceMotion")
        FrameClock::Time time;           // the faces' clock; none: the media clock
        bool watchDesktop = true;        // follow the power-profiles daemon on the system bus
    };

    // `preferences` is the application's suite (the faces' codes are read from it); the kit keeps its
    // own face store.
    UiKit(const Preferences& preferences, Options options);
    // The application's kit draws with the context's face store, which the app model writes.
    UiKit(FaceStore& faces, Options options);
    ~UiKit();
    UiKit(const UiKit&) = delete;
    UiKit& operator=(const UiKit&) = delete;

    [[nodiscard]] DesktopSettings& desktop() const { return *desktop_; }
    [[nodiscard]] LowPower& lowPower() const { return *lowPower_; }
    [[nodiscard]] Haptics& haptics() const { return *haptics_; }
    [[nodiscard]] FrameClock& frames() const { return *frames_; }
    [[nodiscard]] FaceStore& faces() const { return *faces_; }
    [[nodiscard]] BotBakeCache& bakes() const { return *bakes_; }
    [[nodiscard]] BotPartImages& partImages() const { return *partImages_; }

    // Faces keep still and small: the desktop asks for reduced motion, or the computer saves power.
    [[nodiscard]] bool calm() const;

private:
    UiKit(std::unique_ptr<FaceStore> ownFaces, Options options);

    std::unique_ptr<DesktopSettings> desktop_;
    std::unique_ptr<LowPower> lowPower_;
    std::unique_ptr<Haptics> haptics_;
    std::unique_ptr<FrameClock> frames_;
    std::unique_ptr<FaceStore> ownFaces_;  // null: the faces are the context's
    FaceStore* faces_ = nullptr;
    std::unique_ptr<BotBakeCache> bakes_;
    std::unique_ptr<BotPartImages> partImages_;
};
