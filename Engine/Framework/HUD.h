#pragma once
// AHUD: the heads-up display of one local player. Its owner is the player controller that
// spawned it; it lives on that player's machine only and never replicates.

#include "Framework/Canvas.h"
#include "World/Actor.h"

class APlayerController;
class AHUD;

// The debug display names a HUD shows ("ShowDebug <name>" toggles them).
class FDebugDisplayInfo {
 public:
  FDebugDisplayInfo() = default;
  explicit FDebugDisplayInfo(TArray<FName> InDisplayNames) : DisplayNames(std::move(InDisplayNames)) {}
  // Names compare case-insensitively.
  bool IsDisplayOn(FName DisplayName) const;
  const TArray<FName>& GetDisplayNames() const { return DisplayNames; }

 private:
  TArray<FName> DisplayNames;
};

DECLARE_MULTICAST_DELEGATE_ThreeParams(FOnShowDebugInfo, AHUD*, UCanvas*, const FDebugDisplayInfo&);

class AHUD : public AActor {
  QD_CLASS(AHUD, AActor)

  AHUD();

  APlayerController* GetOwningPlayerController() const;
  APawn* GetOwningPawn() const;
  void ShowHUD() { bShowHUD = !bShowHUD; }

  // Every HUD's debug page is filled by the handlers of this process-wide event, each of which
  // draws only when a name it owns is shown.
  static FOnShowDebugInfo OnShowDebugInfo;

  // No name: toggles the debug display. "Reset": hides it and forgets every name. Any other
  // name: toggles that name and shows the display.
  void ShowDebug(FName DebugType = FName());
  bool ShouldDisplayDebug(FName DebugType) const;

  // Draws one frame: when the debug display is on, starts a new page on the debug canvas and
  // asks the show-debug-info handlers to write to it. Ticking draws every frame.
  virtual void PostRender();
  void Tick(float DeltaSeconds) override;

  // The page the last frame drew (null before the first debug frame).
  UCanvas* GetDebugCanvas() const { return DebugCanvas.Get(); }

  // Whether the HUD is drawn; the game's UI follows it.
  bool bShowHUD = true;
  bool bShowDebugInfo = false;
  // The shown debug display names, in the order they were turned on.
  TArray<FName> DebugDisplay;

 private:
  TObjectPtr<UCanvas> DebugCanvas;
};
