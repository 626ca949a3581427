#pragma once
// A game world with its locations subsystem, location assets made in the test, and levels that
// load at the next streaming update with one resident actor ("/Game/Maps/Broken" fails).

#include "Object/UObjectGlobals.h"
#include "QD_Location.h"
#include "QD_LocationGenSource.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "QD_LocationsWorldSubsystem.h"
#include "Testing/EngineTestFixture.h"
#include "World/Actor.h"
#include "World/Level.h"
#include "World/LevelStreaming.h"
#include "World/SceneComponent.h"

// An actor that carries a generation source at its root's location.
class ALocationSourceActor : public AActor {
  QD_CLASS(ALocationSourceActor, AActor)
  ALocationSourceActor();
  TObjectPtr<USceneComponent> Root;
  TObjectPtr<UQD_LocationGenSource> Source;
};

class FLocationsTest : public FEngineTestFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A split-level asset ("<Name>_Gen", "<Name>_Content"), or a legacy one with Level only.
  UQD_LocationPrimaryDataAsset* MakeAsset(const char* ObjectName, bool bSplit = true, int32 StreamingDistance = 1000);
  static FString MapOf(const FString& Name) { return FString::Printf("/Game/Maps/%s.%s", *Name, *Name); }
  ALocationSourceActor* SpawnSource(const FVector& At);
  UQD_Location* Create(UQD_LocationPrimaryDataAsset* Asset, const FVector& At, const FRotator& Rotation = FRotator::ZeroRotator) {
    return Subsystem->CreateLocation(Asset, FTransform(Rotation, At));
  }
  TArray<UQD_Location*> Active() const {
    TArray<UQD_Location*> Out;
    Subsystem->GetActiveLocations(Out);
    return Out;
  }

  UQD_LocationsWorldSubsystem* Subsystem = nullptr;
  TArray<UQD_LocationPrimaryDataAsset*> Assets;
};
