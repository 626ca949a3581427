/*
 * Feeds the players' viewpoints to the significance manager every tick and adjusts input when the
 * viewport or window loses or regains focus. Losing viewport focus leaves held keys alone,
 * deactivation releases them, and regained focus sets the UI input config again.
 */
#include "KestruneGame/Input/KestruneGameViewportClient.h"

#include "Framework/PlayerController.h"
#include "Framework/SignificanceManager.h"
#include "Object/Reflection.h"
#include "UI/CommonUIActionRouterBase.h"
#include "UI/Console.h"
#include "World/ActorIterator.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneGameViewportClient, KestruneGame) {}

void UKestruneGameViewportClient::Tick(float DeltaTime) {
  Super::Tick(DeltaTime);
  UWorld* World = GetWorld();
  if (!World) return;
  // The search runs only while the cached controller is invalid, so a replaced controller is
  // picked up on a later tick. Until the first local player has one, significance is not updated.
  if (!CachedLocalPlayerController.IsValid()) {
    const UGameInstance* GameInstance = GetGameInstance();
    const ULocalPlayer* First = GameInstance ? GameInstance->GetFirstGamePlayer() : nullptr;
    for (TActorIterator<APlayerController> It(World); It && First; ++It) {
      if (IsValid(*It) && It->GetLocalPlayer() == First) {
        CachedLocalPlayerController = *It;
        break;
      }
    }
    if (!CachedLocalPlayerController.IsValid()) return;
  }
  USignificanceManager* Significance = USignificanceManager::Get(World);
  if (!Significance) return;
  TArray<FTransform> Viewpoints;
  // Takes in every controller of the world, not just the cached one, so on a host what is near a
  // remote player counts as well.
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    FVector Location;
    FRotator Rotation;
    It->GetPlayerViewPoint(Location, Rotation);
    Viewpoints.push_back(FTransform(Rotation.Quaternion(), Location));
  }
  Significance->Update(Viewpoints);
}

void UKestruneGameViewportClient::SetupInitialLocalPlayer() {
  // A configured console of the developer tools must not replace the plain engine console here.
  const TSubclassOf<UConsole> Configured = ConsoleClass;
  // Must be set before the Super call, which reads the class; the configured one is put back
  // afterwards.
  ConsoleClass = UConsole::StaticClass();
  Super::SetupInitialLocalPlayer();
  ConsoleClass = Configured;
}

void UKestruneGameViewportClient::LostFocus() {
  // Replaces the engine's flush: held keys stay pressed while only the viewport lost focus.
  if (GEngine) bHasAudioFocus = false;
}

// Gives null during teardown too, so the focus handlers leave a dying world's controllers alone.
UWorld* UKestruneGameViewportClient::GetLiveWorld() const {
  UWorld* World = GetWorld();
  return World && !World->bIsTearingDown ? World : nullptr;
}

void UKestruneGameViewportClient::Deactivated() {
  Super::Deactivated();
  UWorld* World = GetLiveWorld();
  if (!World) return;
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    // A key let go while the window is inactive may never report its release, and would otherwise
    // stay held.
    if (IsValid(*It) && !It->IsActorBeingDestroyed()) It->FlushPressedKeys();
  }
}

void UKestruneGameViewportClient::ReceivedFocus() {
  Super::ReceivedFocus();
  UWorld* World = GetLiveWorld();
  if (!World) return;
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    if (!IsValid(*It) || It->IsActorBeingDestroyed()) continue;
    const ULocalPlayer* Player = It->GetLocalPlayer();
    if (!IsValid(Player)) continue;
    UCommonUIActionRouterBase* Router = UCommonUIActionRouterBase::Get(Player);
    // Hands the router the config it already holds; without an active one there is nothing to set
    // again.
    if (IsValid(Router) && Router->GetActiveInputConfig()) Router->SetActiveUIInputConfig(*Router->GetActiveInputConfig(), true);
  }
}
