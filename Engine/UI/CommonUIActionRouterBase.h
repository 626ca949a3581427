#pragma once
// UCommonUIActionRouterBase: a local player's router of UI input. It keeps the UI input
// configuration in force (how input reaches the game and the UI, and whether the mouse shows)
// and applies it to the player's controller.

#include <optional>

#include "Framework/PlayerController.h"
#include "Object/Delegates.h"
#include "UI/UIInputTypes.h"
#include "World/LocalPlayerSubsystem.h"

// Whether input reaches the menus, the game or both.
enum class ECommonInputMode : uint8 { Menu, Game, All };
enum class EQD_MouseVisibilityMode : uint8 { Show = 0, Hide = 1 };
const char* LexToString(ECommonInputMode Mode);

// What the active screen asks of input: one byte a field, in this order.
struct FUIInputConfig {
  bool bIgnoreMoveInput = false;
  bool bIgnoreLookInput = false;
  ECommonInputMode InputMode = ECommonInputMode::All;
  EMouseCaptureMode MouseCaptureMode = EMouseCaptureMode::NoCapture;
  EMouseLockMode MouseLockMode = EMouseLockMode::DoNotLock;
  EQD_MouseVisibilityMode MouseVisibilityMode = EQD_MouseVisibilityMode::Show;
  bool bHideCursorDuringViewportCapture = true;
  bool operator==(const FUIInputConfig& Other) const = default;
};
static_assert(sizeof(FUIInputConfig) == 7);

DECLARE_MULTICAST_DELEGATE_OneParam(FOnActiveInputModeChanged, ECommonInputMode);

class UCommonUIActionRouterBase : public ULocalPlayerSubsystem {
  QD_CLASS(UCommonUIActionRouterBase, ULocalPlayerSubsystem)

  // A subclass (the game's router) takes the base's place.
  bool ShouldCreateSubsystem(UObject* Outer) const override;

  static UCommonUIActionRouterBase* Get(const ULocalPlayer* LocalPlayer);

  // Makes the configuration the active one and applies it to the controller when it differs
  // from the one in force, or always with bForceRefresh.
  virtual void SetActiveUIInputConfig(const FUIInputConfig& NewConfig, bool bForceRefresh = false);
  const std::optional<FUIInputConfig>& GetActiveInputConfig() const { return ActiveInputConfig; }
  // Applies the active configuration again, forced (a screen that took the focus by mouse asks
  // for it); nothing without one.
  void RefreshActiveInputConfig();
  // How often a configuration reached the controller.
  int32 GetAppliedConfigCount() const { return AppliedConfigCount; }
  // The active configuration's mode; All without one.
  ECommonInputMode GetActiveInputMode() const;
  FOnActiveInputModeChanged OnActiveInputModeChanged;
  // The platform's rule that the cursor always shows (a pointer-only platform).
  bool ShouldAlwaysShowCursor() const { return bAlwaysShowCursor; }
  bool bAlwaysShowCursor = false;
  bool IsEnabled() const { return bIsEnabled; }
  bool bIsEnabled = true;

  // ---- The activatable tree ------------------------------------------------------------------
  // The active screen the tree's input configuration comes from, with the configuration it asks
  // for (none: it asks for none); making it the root applies that configuration.
  void SetActiveRoot(UObject* Root, const std::optional<FUIInputConfig>& RootConfig);
  UObject* GetActiveRoot() const { return ActiveRoot.Get(); }
  const std::optional<FUIInputConfig>& GetActiveRootConfig() const { return ActiveRootConfig; }
  // Asks the tree for its active root again; the tree here has no screens of its own to offer.
  virtual void RefreshActiveRoot() {}
  // Changes to the tree not yet worked through (screens activated or deactivated this frame).
  bool bPendingTreeChanges = false;
  // Forgets the active configuration, so that the next one applied starts afresh.
  void ClearActiveInputConfig() { ActiveInputConfig.reset(); }

 protected:
  // Sets the controller's input mode and cursor from the configuration.
  virtual void ApplyUIInputConfig(const FUIInputConfig& Config);
  APlayerController* GetOwningPlayerController() const;
  void SetActiveInputConfigInternal(const std::optional<FUIInputConfig>& Config) { ActiveInputConfig = Config; }
  void NoteConfigApplied() { ++AppliedConfigCount; }

 private:
  std::optional<FUIInputConfig> ActiveInputConfig;
  TWeakObjectPtr<UObject> ActiveRoot;
  std::optional<FUIInputConfig> ActiveRootConfig;
  int32 AppliedConfigCount = 0;
};
