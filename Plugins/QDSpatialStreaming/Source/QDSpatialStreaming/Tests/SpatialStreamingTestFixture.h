#pragma once
// A game world made after the test has configured the streaming settings, a source actor, and a
// record that only remembers whether it is streamed and what was asked of it.

#include <functional>

#include "Object/UObjectGlobals.h"
#include "QD_SpatialLoadingSubsystem.h"
#include "QD_SpatialStreamingSettings.h"
#include "QD_SpatialStreamingSourceComponent.h"
#include "QD_StreamingData.h"
#include "Testing/EngineTestFixture.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"

class ATestStreamingSourceActor : public AActor {
  QD_CLASS(ATestStreamingSourceActor, AActor)
  ATestStreamingSourceActor();
  TObjectPtr<USceneComponent> Root;
  TObjectPtr<UQD_SpatialStreamingSourceComponent> Source;
};

class UTestStreamingRecord : public UQD_StreamingData {
  QD_CLASS(UTestStreamingRecord, UQD_StreamingData)

  void Stream(UQD_SpatialLoadingSubsystem* Subsystem) override;
  void Unstream(UQD_SpatialLoadingSubsystem* Subsystem) override;
  bool IsStreamed() const override { return bStreamed; }
  void OnRemoved(UQD_SpatialLoadingSubsystem* Subsystem) override { ++Removed; }

  bool bStreamed = false;
  // Stream only asks for the content; the test says when it has arrived.
  bool bDeferStream = false;
  int32 Streams = 0;
  int32 Unstreams = 0;
  int32 Removed = 0;
  // Run inside Stream / Unstream, for re-entrant calls.
  std::function<void()> OnStream;
  std::function<void()> OnUnstream;
};

class FSpatialStreamingTest : public FEngineTestFixture {
 protected:
  bool ShouldCreateWorld() const override { return false; }
  void SetUp() override;
  void TearDown() override;

  // Makes the world (and with it the subsystem) from the settings as the test left them.
  void MakeWorld();
  UQD_SpatialStreamingSettings& MutableSettings() { return *GetMutableDefault<UQD_SpatialStreamingSettings>(); }

  ATestStreamingSourceActor* SpawnSource(const FVector& At);
  // A record registered in the grid at the place; null when registration answered -1.
  UTestStreamingRecord* AddRecord(const FVector& At, FName Grid = FName("Default"));
  void Update() { Subsystem->UpdateStreaming(); }

  UQD_SpatialLoadingSubsystem* Subsystem = nullptr;

 private:
  TArray<FQD_PartitionedGridSettings> SavedGrids;
  TArray<FQD_ObjectGridSettings> SavedObjectGrids;
  TMap<TSoftObjectPtr<UWorld>, FName> SavedLevelInstanceGrids;
  bool bSavedStart = true;
  int32 SavedRate = 2;
  float SavedDistance = 1000.f;
};
