#pragma once
// The engine subsystem of the behaviour-tree runtime: caches one compiled definition per
// definition factory class, keeps the components that began play (for rebuilds), and drains
// retired instances until their last node has settled.

#include "BtTypes.h"
#include "World/EngineSubsystem.h"
#include "World/Tickable.h"

class UBtDefinition;
class UBtInstance;
class UQD_BtComponent;

class UBtRuntimeSubsystem : public UEngineSubsystem, public FTickableGameObject {
  QD_CLASS(UBtRuntimeSubsystem, UEngineSubsystem)

  // The subsystem of the running engine, or none.
  static UBtRuntimeSubsystem* Get();

  void Deinitialize() override;

  // Empties the cache and asks every live component to rebuild and restart its tree.
  void InvalidateDefinitions();
  int32 GetPendingCleanupCount() const { return Num(Retired); }
  UBtDefinition* GetDefinition(UClass* FactoryClass, FString& OutError);

  // Used by the component.
  void RegisterComponent(UQD_BtComponent* Component);
  void UnregisterComponent(UQD_BtComponent* Component);
  void Retire(UBtInstance* Instance);
  // A retired instance of this owner still owns work (or is busy).
  bool HasBusyRetiredInstanceFor(const UObject* Owner) const;

  // FTickableGameObject
  void Tick(float DeltaTime) override;
  bool IsTickable() const override;

  TMap<UClass*, TObjectPtr<UBtDefinition>> Definitions;
  TArray<TObjectPtr<UBtInstance>> Retired;
  TArray<TWeakObjectPtr<UQD_BtComponent>> Components;
  TSet<UClass*> BuildingFactories;

 private:
  bool bTickingRetired = false;
};
