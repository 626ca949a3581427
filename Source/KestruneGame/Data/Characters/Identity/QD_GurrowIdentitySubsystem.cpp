#include "Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"

#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "World/ActorIterator.h"
#include "Object/Reflection.h"
#include "World/GameplayStatics.h"
#include "World/World.h"

QD_IMPLEMENT_ENUM(EQD_GurrowIdentityLibraryPhase, KestruneGame) {
  E.Value("Uninitialized", 0);
  E.Value("Loading", 1);
  E.Value("Ready", 2);
}

QD_IMPLEMENT_CLASS(UQD_GurrowIdentitySubsystem, KestruneGame) {
  const EFunctionFlags Pure = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure;
  R.Function("IsReady", &UQD_GurrowIdentitySubsystem::IsReady, Pure);
  R.Function("GetLibraryPhase", &UQD_GurrowIdentitySubsystem::GetLibraryPhase, Pure);
  R.Function("FinalizeIdentityLibrary", &UQD_GurrowIdentitySubsystem::FinalizeIdentityLibrary,
             FUNC_Native | FUNC_BlueprintCallable);
}

UQD_GurrowIdentitySubsystem* UQD_GurrowIdentitySubsystem::Get(const UWorld* World) {
  return World ? World->GetSubsystem<UQD_GurrowIdentitySubsystem>() : nullptr;
}

void UQD_GurrowIdentitySubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  LibraryPhase = EQD_GurrowIdentityLibraryPhase::Loading;
}

void UQD_GurrowIdentitySubsystem::Deinitialize() {
  LibraryPhase = EQD_GurrowIdentityLibraryPhase::Uninitialized;
  Super::Deinitialize();
}

bool UQD_GurrowIdentitySubsystem::FinalizeIdentityLibrary() {
  const UWorld* World = GetWorld();
  if (!World || World->IsNetMode(NM_Client)) return IsReady();
  if (!IsReady()) {
    LibraryPhase = EQD_GurrowIdentityLibraryPhase::Ready;
    OnLibraryReadyNative.Broadcast();
  }
  return true;
}

void UQD_GurrowIdentitySubsystem::SetSavedPlacement(const FString& UniqueNetId, const FTransform& Transform,
                                                    const FString& LevelName) {
  FQD_PlayerSavedPlacement& Placement = Placements[UniqueNetId];
  Placement.bHasPlacement = true;
  Placement.Transform = Transform;
  Placement.LevelName = LevelName;
}

bool UQD_GurrowIdentitySubsystem::GetSavedPlacement(const APlayerState* PlayerState, FTransform& OutTransform) const {
  if (!IsValid(PlayerState)) return false;
  auto It = Placements.find(PlayerState->GetUniqueId());
  if (It == Placements.end() || !It->second.bHasPlacement) return false;
  if (It->second.LevelName != UGameplayStatics::GetCurrentLevelName(GetWorld())) return false;
  OutTransform = It->second.Transform;
  return true;
}

void UQD_GurrowIdentitySubsystem::CapturePlayerWorldLocations() {
  UWorld* World = GetWorld();
  if (!World || !IsLibraryReady() || World->IsNetMode(NM_Client)) return;
  for (TActorIterator<APlayerController> It(World); It; ++It) CapturePlayerWorldLocation(*It);
}

void UQD_GurrowIdentitySubsystem::CapturePlayerWorldLocation(const APlayerController* Controller) {
  UWorld* World = GetWorld();
  if (!World || !IsLibraryReady() || World->IsNetMode(NM_Client) || !Controller) return;
  const APawn* Pawn = Controller->GetPawn();
  const APlayerState* State = Controller->GetPlayerState();
  if (!IsValid(Pawn) || !IsValid(State) || State->GetUniqueId().IsEmpty()) return;
  SetSavedPlacement(State->GetUniqueId(), Pawn->GetActorTransform(), UGameplayStatics::GetCurrentLevelName(World));
}
