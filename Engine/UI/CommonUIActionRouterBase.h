#pragma once
// UCommonUIActionRouterBase: a local player's router of UI input. It keeps the UI input
// configuration in force (how input reaches the game and the UI, and whether the mouse shows)
// and applies it to the player's controller.

#include <optional>

#include "Framework/PlayerController.h"
#include "World/LocalPlayerSubsystem.h"

enum class EMouseCaptureMode : uint8 { NoCapture, CapturePermanently, CapturePermanently_IncludingInitialMouseDown, CaptureDuringMouseDown, CaptureDuringRightMouseDown };
enum class EMouseVisibilityMode : uint8 { Hidden, Show };

struct FUIInputConfig {
  EInputModeKind InputMode = EInputModeKind::GameOnly;
  EMouseCaptureMode MouseCaptureMode = EMouseCaptureMode::CapturePermanently;
  EMouseVisibilityMode MouseVisibilityMode = EMouseVisibilityMode::Hidden;
  bool bHideCursorDuringViewportCapture = true;
  bool operator==(const FUIInputConfig& Other) const = default;
};

class UCommonUIActionRouterBase : public ULocalPlayerSubsystem {
  QD_CLASS(UCommonUIActionRouterBase, ULocalPlayerSubsystem)

  // A subclass (the game's router) takes the base's place.
  bool ShouldCreateSubsystem(UObject* Outer) const override;

  static UCommonUIActionRouterBase* Get(const ULocalPlayer* LocalPlayer);

  // Makes the configuration the active one and applies it to the controller when it differs
  // from the one in force, or always with bForceRefresh.
  virtual void SetActiveUIInputConfig(const FUIInputConfig& NewConfig, bool bForceRefresh = false);
  const std::optional<FUIInputConfig>& GetActiveInputConfig() const { return ActiveInputConfig; }
  // How often a configuration reached the controller.
  int32 GetAppliedConfigCount() const { return AppliedConfigCount; }

 protected:
  // Sets the controller's input mode and cursor from the configuration.
  virtual void ApplyUIInputConfig(const FUIInputConfig& Config);
  APlayerController* GetOwningPlayerController() const;

 private:
  std::optional<FUIInputConfig> ActiveInputConfig;
  int32 AppliedConfigCount = 0;
};
