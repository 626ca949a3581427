#pragma once
// UQD_GurrowIdentityRuntimeData: one character's identity as every machine sees it. The server
// owns and names it; it replicates with the actor that carries it, and every change of the
// display name is announced on each machine.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/Object.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FQD_OnGurrowDisplayNameChanged);

class UQD_GurrowIdentityRuntimeData : public UObject {
  QD_CLASS(UQD_GurrowIdentityRuntimeData, UObject)

  bool IsSupportedForNetworking() const override { return true; }

  // Server: renames the identity and announces it.
  void SetDisplayName(const FText& NewName);
  const FText& GetDisplayName() const { return GurrowDisplayName; }
  void OnRep_GurrowDisplayName();

  FText GurrowDisplayName;
  FQD_OnGurrowDisplayNameChanged OnDisplayNameChanged;
};
