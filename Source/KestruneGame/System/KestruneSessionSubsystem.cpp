/*
 * Gives pawnless players of one chosen world a tagged pawn, and removes that pawn once it is
 * abandoned. SetGivesDefaultPawns chooses the world and owns the single login binding; logins go
 * through OnPostLogin, which starts following the player's possession changes. Both a login and a
 * lost pawn end in GiveDefaultPawn. Followed and DefaultPawnWorld hold weak pointers, so neither
 * keeps a player or a world alive.
 */
#include "KestruneGame/System/KestruneSessionSubsystem.h"

#include <algorithm>

#include "Framework/GameModeBase.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerStart.h"
#include "Framework/PlayerState.h"
#include "Object/Reflection.h"
#include "World/ActorIterator.h"
#include "World/GameInstance.h"
#include "World/TimerManager.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneSessionSubsystem, KestruneGame) {}

UKestruneSessionSubsystem* UKestruneSessionSubsystem::Get(const UGameInstance* GameInstance) {
  return UGameInstance::GetSubsystem<UKestruneSessionSubsystem>(GameInstance);
}

FName UKestruneSessionSubsystem::GetDefaultPawnTag() {
  static const FName Tag("HostDefaultPawn");
  return Tag;
}

void UKestruneSessionSubsystem::Deinitialize() {
  SetGivesDefaultPawns(nullptr);
  Super::Deinitialize();
}

void UKestruneSessionSubsystem::SetGivesDefaultPawns(UWorld* World) {
  // Dropping the old binding first keeps at most one, however often the world is switched; a null
  // world stops here with nothing bound.
  if (PostLoginHandle.IsValid()) FGameModeEvents::GameModePostLoginEvent.Remove(PostLoginHandle);
  PostLoginHandle = FDelegateHandle();
  DefaultPawnWorld = World;
  if (!World) return;
  PostLoginHandle = FGameModeEvents::GameModePostLoginEvent.AddUObject(this, &UKestruneSessionSubsystem::OnPostLogin);
  // Players already logged in raise no further login event, so they are sent through the same
  // handler by hand.
  for (APlayerController* Player : TActorRange<APlayerController>(World)) {
    if (!Player->IsActorBeingDestroyed() && Player->GetPlayerState()) OnPostLogin(World->GetAuthGameMode(), Player);
  }
}

void UKestruneSessionSubsystem::OnPostLogin(AGameModeBase* GameMode, APlayerController* Player) {
  UWorld* World = DefaultPawnWorld.Get();
  // The login event is shared by all game modes of the process, so logins to other worlds are
  // filtered out here.
  if (!World || !GameMode || !IsValid(Player) || Player->GetWorld() != World) return;
  Follow(Player);
  if (!Player->GetPawn()) GiveDefaultPawn(Player);
}

void UKestruneSessionSubsystem::Follow(APlayerController* Player) {
  std::erase_if(Followed, [](const TWeakObjectPtr<APlayerController>& Entry) { return !Entry.IsValid(); });
  // A second listener on the same controller would handle each possession change twice.
  if (std::any_of(Followed.begin(), Followed.end(), [Player](const auto& Entry) { return Entry.Get() == Player; })) return;
  Followed.push_back(Player);
  const TWeakObjectPtr<APlayerController> WeakPlayer(Player);
  Player->OnPossessedPawnChanged.AddWeakLambda(this, [this, WeakPlayer](APawn* OldPawn, APawn* NewPawn) {
    // A stand-in the player no longer holds goes; a player left without a pawn gets one next
    // frame (not inside the possession that took it).
    if (IsValid(OldPawn) && OldPawn != NewPawn && OldPawn->ActorHasTag(GetDefaultPawnTag()) && !OldPawn->GetController()) {
      OldPawn->Destroy();
    }
    const APlayerController* Held = WeakPlayer.Get();
    UWorld* World = DefaultPawnWorld.Get();
    // GiveDefaultPawn's own Possess also arrives here, with NewPawn set, and ends at this test.
    if (NewPawn || !Held || !World || Held->GetWorld() != World) return;
    World->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateWeakLambda(this, [this, WeakPlayer] {
      APlayerController* Later = WeakPlayer.Get();
      // A frame has passed: the player may have left or been given a pawn meanwhile.
      if (Later && !Later->IsActorBeingDestroyed() && !Later->GetPawn() && Later->GetPlayerState()) GiveDefaultPawn(Later);
    }));
  });
}

void UKestruneSessionSubsystem::GiveDefaultPawn(APlayerController* Player) {
  AGameModeBase* GameMode = Player->GetWorld() ? Player->GetWorld()->GetAuthGameMode<AGameModeBase>() : nullptr;
  if (!GameMode || !GameMode->DefaultPawnClass.Get() || Player->IsActorBeingDestroyed()) return;
  AActor* Start = GameMode->FindPlayerStart(Player);
  if (Cast<APlayerStart>(Start)) Player->StartSpot = Start;
  APawn* Pawn = GameMode->SpawnDefaultPawnFor(Player, Start);
  if (!Pawn) return;
  // The possession listener destroys only pawns with this tag, so pawns spawned elsewhere are left
  // alone.
  Pawn->Tags.push_back(GetDefaultPawnTag());
  Player->Possess(Pawn);
}
