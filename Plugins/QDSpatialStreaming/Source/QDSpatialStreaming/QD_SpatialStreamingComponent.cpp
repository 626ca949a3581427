/*
 * Ties an actor's time in play to one spatial loading record. Beginning play registers the owner's
 * place together with a factory, and ending play gives the resulting handle back for removal. An
 * actor spawned by its own record gets that record's handle and the factory is not called, so
 * streaming in does not make a second record.
 */
#include "QD_SpatialStreamingComponent.h"

#include "Object/Reflection.h"
#include "QD_SpatialLoadingSubsystem.h"
#include "QD_StreamingActorData.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_ENUM(EQD_StreamingType, QDSpatialStreaming) {
  E.Value("Streaming", 0);
  E.Value("Hidden", 1);
}

QD_IMPLEMENT_CLASS(UQD_SpatialStreamingComponent, QDSpatialStreaming) {
  QD_PROPERTY(R, GridName, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, StreamingType, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, OnStreamedDelegate);
  QD_PROPERTY(R, OnUnloadedDelegate);
  QD_FUNCTION(R, OnStreamedEvent);
  QD_FUNCTION(R, OnUnloadedEvent);
}

UQD_SpatialStreamingComponent::UQD_SpatialStreamingComponent() { PrimaryComponentTick.bCanEverTick = false; }

void UQD_SpatialStreamingComponent::BeginPlay() {
  Super::BeginPlay();
  UQD_SpatialLoadingSubsystem* Subsystem = UQD_SpatialLoadingSubsystem::Get(this);
  if (!Subsystem) return;
  const AActor* Owner = GetOwner();
  const USceneComponent* Root = Owner ? Owner->GetRootComponent() : nullptr;
  // An owner without a root component is filed at the world origin.
  const FTransform WorldTransform = Root ? Root->GetComponentTransform() : FTransform::Identity;
  StreamingHandle = Subsystem->AddStreamingData(GridName, WorldTransform, [this] { return MakeStreamingData(); }).Id;
}

void UQD_SpatialStreamingComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  // If the owner ends play because its record is streaming it out, the subsystem ignores this
  // removal and the record stays to spawn the actor again.
  if (UQD_SpatialLoadingSubsystem* Subsystem = UQD_SpatialLoadingSubsystem::Get(this)) {
    Subsystem->RemoveStreamingData(StreamingHandle);
  }
  Super::EndPlay(EndPlayReason);
}

UQD_StreamingData* UQD_SpatialStreamingComponent::MakeStreamingData() {
  // Outered to the subsystem, not to this component: the record outlives the actor it streams out.
  UQD_SpatialLoadingSubsystem* Subsystem = UQD_SpatialLoadingSubsystem::Get(this);
  auto* Data = NewObject<UQD_StreamingActorData>(Subsystem ? static_cast<UObject*>(Subsystem) : this);
  // The record has no handle yet, so this binding does not notify the subsystem.
  Data->BindActor(GetOwner());
  return Data;
}
