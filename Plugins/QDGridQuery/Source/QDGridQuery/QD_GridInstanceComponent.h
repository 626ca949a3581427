#pragma once
// Makes its actor (or a scene component of it, or a socket on that) findable through the
// instance grid: one instance registered at BeginPlay under GridTag, moved while it ticks once
// it has travelled farther than MoveUpdateThreshold on an axis, removed with its manager at
// EndPlay.

#include "QD_GridQueryManager.h"
#include "Tags/GameplayTag.h"
#include "World/ActorComponent.h"

class UQD_GridQuerySubsystem;
class USceneComponent;

class UQD_GridInstanceComponent : public UActorComponent {
  QD_CLASS(UQD_GridInstanceComponent, UActorComponent)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

 public:
  UQD_GridInstanceComponent();

  void RegisterInstance(UObject* OptionalOwner = nullptr);
  void UnregisterInstance();
  void MoveInstance();
  // Stores the component and moves a registered instance to it; an unregistered one stays so.
  void SetOverrideComponentAndReregister(USceneComponent* InOverrideComponent);
  FBox GetBoundingBox() const;
  FTransform GetInstanceTransform() const;

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

  bool IsRegistered() const { return IsValid(GridQueryManager.Get()); }
  const FBox& GetCurrentBounds() const { return CurrentBounds; }
  const FQD_GridQueryItem& GetGridItem() const { return GridItem; }

  bool AutoRegisterInstance = true;
  bool AutoMove = true;
  FGameplayTag GridTag;
  FVector PredefinedExtents = FVector::ZeroVector;
  float MoveUpdateThreshold = 5.f;
  TObjectPtr<USceneComponent> OverrideComponent;
  FName OverrideSocketName;
  TObjectPtr<UQD_GridQuerySubsystem> GridQuerySubsystem;
  TObjectPtr<UQD_GridQueryManager> GridQueryManager;

 private:
  UQD_GridQuerySubsystem* FindSubsystem();

  FBox CurrentBounds;
  FVector LastLocation = FVector::ZeroVector;
  FQD_GridQueryItem GridItem;
};

// The world box of a component: a static mesh's moved mesh box, a shape's box, otherwise the
// point at the component's location. Invalid for none.
FBox QD_GetComponentBounds(const USceneComponent* Component);
// The box over every primitive component of the actor (colliding or not, child actors left
// out); invalid when it has none.
FBox QD_GetActorComponentsBoundingBox(const AActor* Actor);
