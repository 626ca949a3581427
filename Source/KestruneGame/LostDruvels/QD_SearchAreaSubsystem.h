#pragma once
// Search areas: invisible trigger spheres around a hidden spot, shown to players only as a hint
// circle on the world map whose centre is offset from the spot. The first player character to
// enter one resolves it: its owner is told, and the area and its hint go. The subsystem opens,
// tracks and cancels areas by small handles; it exists only where the game rules run.

#include <functional>

#include "Core/CoreMinimal.h"
#include "Components/QD_MarkerRegistrarComponent.h"
#include "Object/Delegates.h"
#include "World/Actor.h"
#include "World/WorldSubsystem.h"

class AQD_SearchAreaActor;
class UPrimitiveComponent;
class UQD_SearchAreaSubsystem;
class USphereComponent;
struct FHitResult;

struct FQD_SearchAreaHandle {
  QD_STRUCT(FQD_SearchAreaHandle)
  int32 Id = -1;
  bool IsValid() const { return Id != -1; }
  bool operator==(const FQD_SearchAreaHandle& Other) const { return Id == Other.Id; }
  friend uint32 GetTypeHash(const FQD_SearchAreaHandle& Handle) { return static_cast<uint32>(Handle.Id); }
};

struct FQD_SearchAreaRequest {
  QD_STRUCT(FQD_SearchAreaRequest)
  FVector PreciseLocation = FVector::ZeroVector;
  float TriggerRadius = 1000.f;
  // 0 or less puts the hint on the spot itself.
  float HintRadius = 5000.f;
  FQD_RequestNewMarkerData HintPinRequest;
  FQD_RequestNewMarkerData RevealedPinRequest;
  // Native only: run when the area is resolved.
  std::function<void()> OnResolved;
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FQD_OnSearchAreaResolved, FQD_SearchAreaHandle, Handle, AActor*, ResolvedBy);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_OnSearchAreaCanceled, FQD_SearchAreaHandle, Handle);

class UQD_SearchAreaSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_SearchAreaSubsystem, UWorldSubsystem)

  static UQD_SearchAreaSubsystem* Get(const UObject* WorldContextObject);

  bool ShouldCreateSubsystem(UObject* Outer) const override;

  FQD_SearchAreaHandle RequestSearchArea(FQD_SearchAreaRequest& Request);
  bool CancelSearchArea(FQD_SearchAreaHandle Handle);
  bool IsSearchAreaActive(FQD_SearchAreaHandle Handle) const;
  int32 GetActiveSearchAreaCount() const { return Num(ActiveAreas); }
  // Called by an area as it fires.
  void HandleResolvedInternal(int32 Id, AActor* ResolvedBy);

  FQD_OnSearchAreaResolved OnSearchAreaResolved;
  FQD_OnSearchAreaCanceled OnSearchAreaCanceled;
  TMap<FQD_SearchAreaHandle, TObjectPtr<AQD_SearchAreaActor>> ActiveAreas;
};

class AQD_SearchAreaActor : public AActor {
  QD_CLASS(AQD_SearchAreaActor, AActor)

 public:
  AQD_SearchAreaActor();

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  // Sizes the sphere (which may fire at once for a player already inside: the subsystem lists
  // the area before this runs) and registers the hint marker.
  void InitializeFromRequest(const FQD_SearchAreaRequest& Request, FQD_SearchAreaHandle InHandle,
                             UQD_SearchAreaSubsystem* InSubsystem);
  // Reproducible for a spot and world seed: a point of the disc of HintRadius around the spot.
  static FVector ComputeHintCentre(const FVector& PreciseLocation, float HintRadius, int32 WorldSeed);

  FQD_SearchAreaHandle GetHandle() const { return Handle; }
  const FVector& GetHintCentre() const { return HintCentre; }
  bool IsResolved() const { return bResolved; }

  TObjectPtr<USphereComponent> SphereComponent;
  TObjectPtr<UQD_MarkerRegistrarComponent> MarkerRegistrar;
  TWeakObjectPtr<UQD_SearchAreaSubsystem> Subsystem;

 private:
  void OnOverlapBegin(UPrimitiveComponent* OverlappedComponent, AActor* OtherActor, UPrimitiveComponent* OtherComp,
                      int32 OtherBodyIndex, bool bFromSweep, const FHitResult& SweepResult);

  FQD_SearchAreaRequest Request;
  FQD_SearchAreaHandle Handle;
  FVector HintCentre = FVector::ZeroVector;
  bool bResolved = false;
  FDelegateHandle OverlapHandle;
};
