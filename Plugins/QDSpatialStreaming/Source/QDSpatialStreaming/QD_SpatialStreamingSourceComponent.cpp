/*
 * Registers the component with the subsystem as a streaming source for as long as it plays.
 */
#include "QD_SpatialStreamingSourceComponent.h"

#include "Object/Reflection.h"
#include "QD_SpatialLoadingSubsystem.h"

QD_IMPLEMENT_CLASS(UQD_SpatialStreamingSourceComponent, QDSpatialStreaming) {}

void UQD_SpatialStreamingSourceComponent::BeginPlay() {
  Super::BeginPlay();
  if (UQD_SpatialLoadingSubsystem* Subsystem = UQD_SpatialLoadingSubsystem::Get(this)) {
    Subsystem->RegisterStreamingSource(this);
  }
}

void UQD_SpatialStreamingSourceComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  Super::EndPlay(EndPlayReason);
  if (UQD_SpatialLoadingSubsystem* Subsystem = UQD_SpatialLoadingSubsystem::Get(this)) {
    // When the last source goes, no cell is in range any more and the streamed records are taken
    // out.
    Subsystem->UnregisterStreamingSource(this);
  }
}
