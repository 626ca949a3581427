/*
 * Keeps a level's actors and takes them through initialisation, play and disposal. Streaming shows
 * a level by having RouteActorInitialize catch its actors up with the world, and unloads it with
 * DiscardWithContents. Entries in the actor list may be empty or garbage, so the code here checks
 * each before use.
 */
#include "World/Level.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"
#include "World/LevelStreaming.h"
#include "World/World.h"
#include "World/WorldSettings.h"

QD_IMPLEMENT_CLASS(ULevel, Engine) {}

UWorld* ULevel::GetWorld() const { return OwningWorld.Get(); }

void ULevel::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(Actors);
  Collector.AddReferencedObject(OwningWorld);
  // OwningStreamingLevel is left out because it is a weak pointer: a level does not keep its
  // streaming level alive.
  Collector.AddReferencedObject(WorldSettings);
}

bool ULevel::IsPersistentLevel() const {
  const UWorld* World = OwningWorld.Get();
  return World && World->PersistentLevel.Get() == this;
}

FString ULevel::GetPackageNameWithoutPIEPrefix() const {
  const UObject* Package = GetOutermost();
  return UWorld::RemovePIEPrefix(Package ? Package->GetName() : FString());
}

AWorldSettings* ULevel::GetWorldSettings() const { return WorldSettings.Get(); }

void ULevel::SetWorldSettings(AWorldSettings* InWorldSettings) { WorldSettings = InWorldSettings; }

ULevelStreaming* ULevel::GetOwningStreamingLevel() const { return OwningStreamingLevel.Get(); }

void ULevel::RouteActorInitialize() {
  UWorld* World = OwningWorld.Get();
  if (!World || !World->AreActorsInitialized()) return;
  // By index: initialising one actor may spawn others into this level.
  for (std::size_t I = 0; I < Actors.size(); ++I) {
    // The size is read again on each pass, so actors spawned meanwhile are initialised too; a
    // range-based loop could be left with dangling iterators when the array grows.
    AActor* Actor = Actors[I].Get();
    if (IsValid(Actor) && !Actor->IsActorBeingDestroyed() && !Actor->IsActorInitialized()) {
      Actor->InitializeActorForPlay();
    }
  }
  if (!World->HasBegunPlay()) return;
  // A second pass, so the actors initialised above are all ready before the first BeginPlay here
  // runs.
  for (std::size_t I = 0; I < Actors.size(); ++I) {
    AActor* Actor = Actors[I].Get();
    if (IsValid(Actor) && Actor->IsActorInitialized()) Actor->DispatchBeginPlay(/*bFromLevelStreaming=*/true);
  }
}

TArray<AActor*> ULevel::GetLiveActors() const {
  // The result is a separate array, so callers can loop over it while Actors changes.
  TArray<AActor*> Result;
  Result.reserve(Actors.size());
  for (const TObjectPtr<AActor>& Actor : Actors) {
    AActor* Raw = Actor.Get();
    if (IsValid(Raw) && !Raw->IsActorBeingDestroyed()) Result.push_back(Raw);
  }
  return Result;
}

void ULevel::CompactActors() {
  // Later entries move down, so this must not run while a loop holds an index into Actors.
  std::erase_if(Actors, [](const TObjectPtr<AActor>& Actor) { return !IsValid(Actor.Get()); });
}

void ULevel::DiscardWithContents() {
  for (const TObjectPtr<AActor>& Actor : Actors) {
    AActor* Raw = Actor.Get();
    if (!Raw) continue;
    TArray<UActorComponent*> Components;
    Raw->GetComponents(Components);
    // Components are marked as well as their actor, since marking the actor does not by itself
    // mark them here.
    for (UActorComponent* Component : Components) Component->MarkAsGarbage();
    Raw->MarkAsGarbage();
  }
  MarkAsGarbage();
}
