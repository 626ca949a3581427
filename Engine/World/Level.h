#pragma once
// ULevel: a list of actors in level order, owned by one world. The persistent level lives
// inside its world; streamed levels live in their own packages and join a world while visible.

#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class AActor;
class AWorldSettings;
class ULevelStreaming;
class UWorld;

class ULevel : public UObject {
  QD_CLASS(ULevel, UObject)

  // Level order: spawn order, placed actors first. A destroyed actor's entry goes none at
  // once, so indices stay stable for the rest of the frame; the engine drops the empty
  // entries when the frame ends.
  TArray<TObjectPtr<AActor>> Actors;
  TObjectPtr<UWorld> OwningWorld;
  // Part of its world: ticking, iterated and playing.
  bool bIsVisible = false;
  bool bIsBeingRemoved = false;

  UWorld* GetWorld() const override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  bool IsPersistentLevel() const;
  // The package the level lives in, with any play-in-editor prefix removed
  // ("/Game/Maps/UEDPIE_1_Main" -> "/Game/Maps/Main").
  FString GetPackageNameWithoutPIEPrefix() const;
  AWorldSettings* GetWorldSettings() const;
  void SetWorldSettings(AWorldSettings* InWorldSettings);
  // The streaming level that loaded this level; none for the persistent level.
  ULevelStreaming* GetOwningStreamingLevel() const;

  // Runs PreInitializeComponents, component initialisation and PostInitializeComponents for
  // every actor not yet initialised, then (when the world has begun play) BeginPlay for each.
  void RouteActorInitialize();
  // Every live actor of the level, in level order.
  TArray<AActor*> GetLiveActors() const;
  void CompactActors();
  // Marks the level, its actors and their components as garbage: all absent at once, deleted
  // when the engine's frame ends. Used when a level leaves memory without ending play.
  void DiscardWithContents();

 private:
  friend class ULevelStreaming;
  TObjectPtr<AWorldSettings> WorldSettings;
  TWeakObjectPtr<ULevelStreaming> OwningStreamingLevel;
};
