#pragma once
// The mutable per-instance context handed to every node and provider, the factory that builds
// it for an owner, and the factory that builds a definition.

#include <cstddef>

#include "BtTypes.h"
#include "Object/Object.h"

class UBtDefinition;
class UBtNodeHost;

class UBtContext : public UObject {
  QD_CLASS(UBtContext, UObject)
  UWorld* GetWorld() const override;
  UObject* GetOwner() const { return Owner; }
  double GetDeltaTime() const { return DeltaTime; }

  // Read by every tick of its instance: kept with the instances' state (see UBtInstance).
  static void* operator new(std::size_t Size);
  static void operator delete(void* Pointer, std::size_t Size);

  TWeakObjectPtr<UBtNodeHost> RuntimeOwner;
  FInstancedStruct Data;
  // Read by every tick (the owner when a brain vouches for it), in one line.
  TObjectPtr<UObject> Owner;
  double DeltaTime = 0.0;
};

class UBtContextFactory : public UObject {
  QD_CLASS(UBtContextFactory, UObject)
  virtual UBtContext* CreateContext(UObject* Owner, FString& Error);
};

// Used through its class default object; keeps no state.
class UBtDefinitionFactory : public UObject {
  QD_CLASS(UBtDefinitionFactory, UObject)
  virtual UBtDefinition* Build() { return nullptr; }
};
