/*
 * Builds the kit's shared objects in one private constructor that both public ones delegate to,
 * and combines two of them into the calm state.
 */
#include "Quorlith/BotFace/UiKit.h"

#include "Quorlith/BotFace/BotBakeCache.h"
#include "Quorlith/BotFace/BotPartImages.h"
#include "Quorlith/BotFace/FaceAccessibility.h"
#include "Quorlith/BotFace/FaceStore.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Platform/Preferences.h"

#include <QCoreApplication>

UiKit::UiKit(const Preferences& preferences, Options options) : UiKit(std::make_unique<FaceStore>(preferences), std::move(options)) {}

// The null owner leaves faces_ null until the body points it at the caller's store, which must
// outlive the kit.
UiKit::UiKit(FaceStore& faces, Options options) : UiKit(std::unique_ptr<FaceStore>(), std::move(options)) { faces_ = &faces; }

// faces_ reads the member ownFaces_, since the parameter is already moved from; ownFaces_ must
// therefore stay declared before it.
UiKit::UiKit(std::unique_ptr<FaceStore> ownFaces, Options options)
    : desktop_(std::make_unique<DesktopSettings>(options.launchArguments)),
      lowPower_(std::make_unique<LowPower>(options.watchDesktop)),
      haptics_(std::make_unique<Haptics>()),
      frames_(std::make_unique<FrameClock>(std::move(options.time))),
      ownFaces_(std::move(ownFaces)),
      faces_(ownFaces_.get()),
      bakes_(std::make_unique<BotBakeCache>()),
      partImages_(std::make_unique<BotPartImages>()) {
    // Every widget of the kit is made after its kit: its interfaces for assistive technology are
    // known before any is asked for.
    FaceAccessibility::install();
}

// Defaulted here because deleting the unique_ptr members needs their complete types.
UiKit::~UiKit() = default;

bool UiKit::calm() const { return desktop_->reduceMotion() || lowPower_->enabled(); }

