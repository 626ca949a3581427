#pragma once
// UQD_GurrowIdentitySubsystem: the world's library of creature and player identities. Here its
// readiness, which gates the autosave (the library is loading from initialisation until the
// server finalises it, once world start-up has restored it, and ready from then on), and each
// player's saved placement by unique net id with the event raised when player identities change.

#include "Core/CoreMinimal.h"
#include "Core/Math/Transform.h"
#include "Object/Class.h"
#include "Object/Delegates.h"
#include "World/WorldSubsystem.h"

enum class EQD_GurrowIdentityLibraryPhase : uint8 { Uninitialized = 0, Loading = 1, Ready = 2 };
QD_DECLARE_ENUM(EQD_GurrowIdentityLibraryPhase)

DECLARE_MULTICAST_DELEGATE(FQD_OnIdentityLibraryReadyNative);
DECLARE_MULTICAST_DELEGATE(FQD_OnPlayerIdentitiesChanged);

class APlayerController;
class APlayerState;

struct FQD_PlayerSavedPlacement {
  bool bHasPlacement = false;
  FTransform Transform;
  FString LevelName;
};

class UQD_GurrowIdentitySubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_GurrowIdentitySubsystem, UWorldSubsystem)

  static UQD_GurrowIdentitySubsystem* Get(const UWorld* World);

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  bool IsReady() const { return LibraryPhase == EQD_GurrowIdentityLibraryPhase::Ready; }
  bool IsLibraryReady() const { return IsReady(); }
  EQD_GurrowIdentityLibraryPhase GetLibraryPhase() const { return LibraryPhase; }

  // Server: declares the library ready. True when it is ready afterwards.
  bool FinalizeIdentityLibrary();

  FQD_OnIdentityLibraryReadyNative OnLibraryReadyNative;

  void SetSavedPlacement(const FString& UniqueNetId, const FTransform& Transform, const FString& LevelName);
  // Server, once the library is ready: keeps where every player's pawn stands now as that
  // player's placement in the current level.
  void CapturePlayerWorldLocations();
  // The same for one controller (a leaving player's, already on its way out of the world's list).
  void CapturePlayerWorldLocation(const APlayerController* Controller);
  // The player's placement when one was saved in the world's current level.
  bool GetSavedPlacement(const APlayerState* PlayerState, FTransform& OutTransform) const;

  FQD_OnPlayerIdentitiesChanged OnPlayerIdentitiesChanged;

 private:
  TMap<FString, FQD_PlayerSavedPlacement> Placements;
  EQD_GurrowIdentityLibraryPhase LibraryPhase = EQD_GurrowIdentityLibraryPhase::Uninitialized;
};
