/*
 * Remembers one local player's UI input configuration and turns it into an input mode and cursor
 * setting on that player's controller. New roots and refreshes both pass through
 * SetActiveUIInputConfig, which stores the configuration before ApplyUIInputConfig looks for a
 * controller. The stored value can therefore be active while there is no controller to receive it.
 */
#include "UI/CommonUIActionRouterBase.h"

#include "Object/Class.h"
#include "Object/Reflection.h"
#include "World/ActorIterator.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UCommonUIActionRouterBase, CommonUI) {}

bool UCommonUIActionRouterBase::ShouldCreateSubsystem(UObject* Outer) const {
  TArray<UClass*> Derived;
  // The search starts at GetClass(), so a subclass that inherits this check yields in turn to its
  // own concrete subclasses. Abstract ones don't count.
  GetDerivedClasses(GetClass(), Derived);
  for (UClass* Class : Derived) {
    if (!Class->HasAnyClassFlags(CLASS_Abstract)) return false;
  }
  return true;
}

UCommonUIActionRouterBase* UCommonUIActionRouterBase::Get(const ULocalPlayer* LocalPlayer) {
  return ULocalPlayer::GetSubsystem<UCommonUIActionRouterBase>(LocalPlayer);
}

void UCommonUIActionRouterBase::SetActiveUIInputConfig(const FUIInputConfig& NewConfig, bool bForceRefresh) {
  if (!bForceRefresh && ActiveInputConfig && *ActiveInputConfig == NewConfig) return;
  ActiveInputConfig = NewConfig;
  ApplyUIInputConfig(NewConfig);
}

void UCommonUIActionRouterBase::RefreshActiveInputConfig() {
  if (!ActiveInputConfig) return;
  // A copy, because SetActiveUIInputConfig takes a reference and writes to ActiveInputConfig
  // itself.
  const FUIInputConfig Config = *ActiveInputConfig;
  SetActiveUIInputConfig(Config, true);
}

void UCommonUIActionRouterBase::ApplyUIInputConfig(const FUIInputConfig& Config) {
  ++AppliedConfigCount;
  APlayerController* Controller = GetOwningPlayerController();
  if (!Controller) return;
  FInputModeData Mode;
  Mode.Kind = Config.InputMode == ECommonInputMode::Menu   ? EInputModeKind::UIOnly
              : Config.InputMode == ECommonInputMode::Game ? EInputModeKind::GameOnly
                                                           : EInputModeKind::GameAndUI;
  Mode.bHideCursorDuringCapture = Config.bHideCursorDuringViewportCapture;
  Mode.MouseLockMode = Config.MouseLockMode;
  Controller->SetInputMode(Mode);
  Controller->bShowMouseCursor = Config.MouseVisibilityMode == EQD_MouseVisibilityMode::Show;
  // Sent after the mode and cursor are set, so listeners find the controller already updated;
  // without a controller nothing is sent.
  OnActiveInputModeChanged.Broadcast(Config.InputMode);
}

ECommonInputMode UCommonUIActionRouterBase::GetActiveInputMode() const {
  return ActiveInputConfig ? ActiveInputConfig->InputMode : ECommonInputMode::All;
}

const char* LexToString(ECommonInputMode Mode) {
  switch (Mode) {
    case ECommonInputMode::Menu: return "Menu";
    case ECommonInputMode::Game: return "Game";
    default: return "All";
  }
}

APlayerController* UCommonUIActionRouterBase::GetOwningPlayerController() const {
  ULocalPlayer* Player = GetLocalPlayer();
  UWorld* World = Player ? Player->GetWorld() : nullptr;
  if (!World) return nullptr;
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    // A world may hold controllers of other players, so the match is on this router's own local
    // player.
    if (IsValid(*It) && It->GetLocalPlayer() == Player) return *It;
  }
  return nullptr;
}

void UCommonUIActionRouterBase::SetActiveRoot(UObject* Root, const std::optional<FUIInputConfig>& RootConfig) {
  ActiveRoot = Root;
  ActiveRootConfig = RootConfig;
  // A root without a configuration leaves the previous one in force.
  if (Root && RootConfig) SetActiveUIInputConfig(*RootConfig);
}
