/*
 * Puts the pawn at the player's saved placement, on the authority alone. The player state and the
 * identity data can become available in either order, so three paths end in ApplySavedPlacement:
 * the start of play, a change of player state and the identity subsystem's change event. A path
 * that runs while either is still absent leaves the pawn where it is, and a later one can then
 * move it.
 */
#include "KestruneGame/Player/QD_LoadingPawn.h"

#include "Framework/PlayerState.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "KestruneGame/Player/KestrunePawn.h"
#include "KestruneGame/Player/KestruneSpectatorPawn.h"
#include "Object/Reflection.h"
#include "QD_LocationGenSource.h"
#include "QD_PCGGenSourceComponent.h"
#include "QD_SpatialStreamingSourceComponent.h"
#include "Voxel/VoxelCollisionInvokerComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AQD_LoadingPawn, KestruneGame) {
  QD_PROPERTY(R, SceneRoot);
  QD_PROPERTY(R, SpatialStreamingSource, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, LocationGenSource, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, PCGGenerationSource, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, VoxelInvokerComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}

AQD_LoadingPawn::AQD_LoadingPawn() {
  SceneRoot = CreateDefaultSubobject<USceneComponent>(FName("RootComponent"));
  // The root has to be movable because the pawn is relocated during play, which a static root
  // would not allow.
  SceneRoot->SetMobility(EComponentMobility::Movable);
  SetRootComponent(SceneRoot.Get());
  SpatialStreamingSource = CreateDefaultSubobject<UQD_SpatialStreamingSourceComponent>(FName("SpatialStreamingSource"));
  LocationGenSource = CreateDefaultSubobject<UQD_LocationGenSource>(FName("LocationGenSource"));
  PCGGenerationSource = CreateDefaultSubobject<UQD_PCGGenSourceComponent>(FName("PCGGenerationSource"));
  VoxelInvokerComponent = CreateDefaultSubobject<UVoxelCollisionInvokerComponent>(FName("VoxelInvokerComponent"));
  VoxelInvokerComponent->SetupAttachment(SceneRoot.Get());
}

void AQD_LoadingPawn::BeginPlay() {
  Super::BeginPlay();
  if (!HasAuthority()) return;
  if (auto* Identities = UQD_GurrowIdentitySubsystem::Get(GetWorld())) {
    Identities->OnPlayerIdentitiesChanged.AddUObject(this, &AQD_LoadingPawn::OnPlayerIdentitiesChanged);
  }
  // Identity data that loaded before the subscription above raises no event for this pawn, so the
  // check also runs once directly.
  OnPlayerIdentitiesChanged();
}

void AQD_LoadingPawn::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  // RemoveAll matches by object, so it needs no stored handle and finds nothing on a client, which
  // never subscribed.
  if (auto* Identities = UQD_GurrowIdentitySubsystem::Get(GetWorld())) Identities->OnPlayerIdentitiesChanged.RemoveAll(this);
  Super::EndPlay(EndPlayReason);
}

void AQD_LoadingPawn::OnPlayerIdentitiesChanged() {
  const APlayerState* State = GetPlayerState();
  if (IsPlayerControlled() && HasAuthority() && IsValid(State)) ApplySavedPlacement(State);
}

void AQD_LoadingPawn::OnPlayerStateChanged(APlayerState* NewPlayerState, APlayerState* OldPlayerState) {
  Super::OnPlayerStateChanged(NewPlayerState, OldPlayerState);
  if (HasAuthority() && IsValid(NewPlayerState)) ApplySavedPlacement(NewPlayerState);
}

void AQD_LoadingPawn::ApplySavedPlacement(const APlayerState* State) {
  if (!HasAuthority()) return;
  const auto* Identities = UQD_GurrowIdentitySubsystem::Get(GetWorld());
  FTransform Placement;
  // With no saved placement the pawn keeps its transform. A repeated call sets the saved one again
  // rather than adding to the current position.
  if (Identities && Identities->GetSavedPlacement(State, Placement)) SetActorTransform(Placement);
}
