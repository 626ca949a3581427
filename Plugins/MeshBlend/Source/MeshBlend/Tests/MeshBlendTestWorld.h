/*
 * Builds test actors from the bottom up: a material names the slot, a mesh wraps that material,
 * and an actor carries the mesh on one component. MeshOf and ValueOf read back from that component
 * what a test's code wrote. SetUp has to run first, because SpawnMeshActor falls back to the mesh
 * made there.
 */
#pragma once
// A game world with a fake platform clock, one view at the origin, and helpers that make mesh
// actors whose material binds "AutoBlendID" to a custom data slot.

#include "Core/Threading.h"
#include "Framework/StaticMeshComponent.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "World/Actor.h"
#include "World/World.h"

class FMeshBlendTestWorld : public FEngineTestFixture {
 protected:
  void SetUp() override {
    // The clock is faked before the world is made and released after it is gone, so the world
    // never sees the time jump.
    FPlatformTime::SetFakeTimeForTesting(100.0);
    FEngineTestFixture::SetUp();
    World->ViewLocationsRenderedLastFrame = {FVector(0.0)};
    Material = MakeMaterial(0);
    Mesh = MakeMesh(Material);
  }
  void TearDown() override {
    // These are plain pointers to objects created in the world, so they are dropped before it
    // goes.
    Material = nullptr;
    Mesh = nullptr;
    FEngineTestFixture::TearDown();
    FPlatformTime::ClearFakeTimeForTesting();
  }

  UMaterialInterface* MakeMaterial(int32 SlotIndex) {
    auto* Result = NewObject<UMaterialInterface>(World);
    Result->ScalarParameterPrimitiveDataIndices[FName("AutoBlendID")] = SlotIndex;
    return Result;
  }
  UStaticMesh* MakeMesh(UMaterialInterface* InMaterial) {
    auto* Result = NewObject<UStaticMesh>(World);
    Result->StaticMaterials.push_back({InMaterial, FName("Slot")});
    return Result;
  }
  // An actor with one mesh component (instanced when asked) at Location.
  AActor* SpawnMeshActor(const FVector& Location, TArray<FName> Tags = {}, UStaticMesh* InMesh = nullptr,
                         bool bInstanced = false) {
    AActor* Actor = World->SpawnActor<AActor>();
    Actor->Tags = std::move(Tags);
    UClass* Class = bInstanced ? UInstancedStaticMeshComponent::StaticClass() : UStaticMeshComponent::StaticClass();
    auto* Component = Cast<UStaticMeshComponent>(Actor->AddComponentByClass(Class, false, FTransform(Location), false));
    Component->SetStaticMesh(InMesh ? InMesh : Mesh);
    return Actor;
  }
  static UStaticMeshComponent* MeshOf(AActor* Actor) { return Actor->FindComponentByClass<UStaticMeshComponent>(); }
  // A slot that was never written reads as 0, the same as one holding 0.
  static float ValueOf(AActor* Actor, int32 Slot = 0) {
    const auto& Data = MeshOf(Actor)->GetCustomPrimitiveData().Data;
    return Slot < Num(Data) ? Data[static_cast<size_t>(Slot)] : 0.0f;
  }

  UMaterialInterface* Material = nullptr;
  UStaticMesh* Mesh = nullptr;
};
