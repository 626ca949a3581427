#pragma once
// UKestruneSessionSubsystem: what a hosted session of this game instance does for its players
// beyond its game mode. Its default-pawn policy (SetGivesDefaultPawns): a player who logs in
// without a pawn gets one of the game mode's default pawn class at the start the game mode finds
// for it (players joining together stand apart), a place in the world from which the game's own
// spawning takes over (a player's Druvel is spawned where that pawn stands); the stand-in goes
// once its player holds another pawn or leaves, so the world stays flat across joins. It follows
// logins and possession changes, not frames.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "World/GameInstanceSubsystem.h"

class AGameModeBase;
class APawn;
class APlayerController;
class UGameInstance;
class UWorld;

class UKestruneSessionSubsystem : public UGameInstanceSubsystem {
  QD_CLASS(UKestruneSessionSubsystem, UGameInstanceSubsystem)

 public:
  static UKestruneSessionSubsystem* Get(const UGameInstance* GameInstance);
  void Deinitialize() override;

  // Players of World (the session's hosted world) without a pawn get stand-ins, those there
  // already at once; none stops it.
  void SetGivesDefaultPawns(UWorld* World);
  // The tag of a stand-in pawn.
  static FName GetDefaultPawnTag();

 private:
  void OnPostLogin(AGameModeBase* GameMode, APlayerController* Player);
  void Follow(APlayerController* Player);
  void GiveDefaultPawn(APlayerController* Player);

  TWeakObjectPtr<UWorld> DefaultPawnWorld;
  FDelegateHandle PostLoginHandle;
  // The players whose possession changes are followed.
  TArray<TWeakObjectPtr<APlayerController>> Followed;
};
