/*
 * Passes spatial loading's in-range and out-of-range signals on to dynamic level streaming
 * objects. The record does this through a weak pointer that OnRemoved drops, and the manager actor
 * does it through delegates of its streaming component, bound in BeginPlay. In both cases the
 * change is a request on the streaming object, and the level follows later.
 */
#include "KestruneGame/PCG/QD_LevelInstanceStreamingData.h"

#include "Object/Reflection.h"
#include "QD_SpatialStreamingComponent.h"
#include "World/LevelStreaming.h"

QD_IMPLEMENT_CLASS(UQD_LevelInstanceStreamingData, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_PCGManagedLevelInstances, KestruneGame) { QD_PROPERTY(R, Levels); }
QD_IMPLEMENT_CLASS(AQD_LevelInstanceManager, KestruneGame) {
  R.Config("Engine");
  QD_PROPERTY(R, StreamingComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, DefaultSceneRoot, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, LevelInstance, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, LevelStreaming, CPF_BlueprintVisible);
  QD_FUNCTION(R, OnStreamed, FUNC_Native);
  QD_FUNCTION(R, OnUnloaded, FUNC_Native);
}

void UQD_LevelInstanceStreamingData::Stream(UQD_SpatialLoadingSubsystem*) {
  // A copy that no longer exists makes this a no-op.
  if (ULevelStreamingDynamic* Copy = Level.Get()) Copy->SetShouldBeLoaded(true);
}

void UQD_LevelInstanceStreamingData::Unstream(UQD_SpatialLoadingSubsystem*) {
  if (ULevelStreamingDynamic* Copy = Level.Get()) Copy->SetShouldBeLoaded(false);
}

bool UQD_LevelInstanceStreamingData::IsStreamed() const {
  const ULevelStreamingDynamic* Copy = Level.Get();
  // Looks at the loaded level rather than the request, so it can still be false just after Stream
  // and true just after Unstream.
  return Copy && Copy->GetLoadedLevel() != nullptr;
}

// Only forgets the copy without asking for an unload; later Stream and Unstream calls do nothing.
void UQD_LevelInstanceStreamingData::OnRemoved(UQD_SpatialLoadingSubsystem*) { Level.Reset(); }

AQD_LevelInstanceManager::AQD_LevelInstanceManager() {
  DefaultSceneRoot = CreateDefaultSubobject<USceneComponent>("DefaultSceneRoot");
  SetRootComponent(DefaultSceneRoot.Get());
  StreamingComponent = CreateDefaultSubobject<UQD_SpatialStreamingComponent>("StreamingComponent");
  // The manager reacts to the component's delegates, so it needs no tick of its own.
  StreamingComponent->PrimaryComponentTick.bCanEverTick = false;
  StreamingComponent->GridName = FName("OuterGrid");
  StreamingComponent->StreamingType = EQD_StreamingType::Hidden;
}

void AQD_LevelInstanceManager::BeginPlay() {
  Super::BeginPlay();
  if (UQD_SpatialStreamingComponent* Component = StreamingComponent.Get()) {
    Component->OnStreamedDelegate.AddDynamic(this, &AQD_LevelInstanceManager::OnStreamed);
    Component->OnUnloadedDelegate.AddDynamic(this, &AQD_LevelInstanceManager::OnUnloaded);
  }
}

void AQD_LevelInstanceManager::OnStreamed() {
  // Until a streaming object has been assigned, the signal is ignored and is not repeated later
  // from here.
  if (LevelStreaming) LevelStreaming->SetShouldBeLoaded(true);
}

void AQD_LevelInstanceManager::OnUnloaded() {
  if (LevelStreaming) LevelStreaming->SetShouldBeLoaded(false);
}
