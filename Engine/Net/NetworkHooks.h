#pragma once
// Optional interfaces through which objects take part in replication beyond their reflected
// properties. An actor or object implements the ones it needs as an extra base.

#include "Core/CoreMinimal.h"
#include "Net/NetTypes.h"

class UObject;
class UFunction;
class UClass;

// Switches replicated properties off (and on again) for the coming send, from PreReplication.
class IRepChangedPropertyTracker {
 public:
  virtual ~IRepChangedPropertyTracker() = default;
  // RepIndex is the property's position among its class's replicated properties.
  virtual void SetCustomIsActiveOverride(UObject* OwningObject, int32 RepIndex, bool bIsActive) = 0;
};

namespace QD::Net {
// The replicated index of a property of a class by name; INDEX_NONE when it is not replicated.
int32 GetRepIndex(const UClass* Class, FName PropertyName);
}  // namespace QD::Net

// Inside PreReplication(IRepChangedPropertyTracker& ChangedPropertyTracker): an inactive
// property is not sent this time; it goes out once it is active again and differs. The
// property must be a member of the class (the compiler checks).
#define DOREPLIFETIME_ACTIVE_OVERRIDE(ClassName, PropertyName, bActive)                              \
  ((void)sizeof(&ClassName::PropertyName),                                                           \
   ChangedPropertyTracker.SetCustomIsActiveOverride(                                                 \
       this, ::QD::Net::GetRepIndex(ClassName::StaticClass(), FName(#PropertyName)), (bActive)))

class INetReplicationHooks {
 public:
  virtual ~INetReplicationHooks() = default;
  // Server, before the object's properties are compared for sending (at most once a frame).
  virtual void PreReplication(IRepChangedPropertyTracker& ChangedPropertyTracker) {}
  // Client, before the values of one update are applied.
  virtual void PreNetReceive() {}
  // Client, after the values of one update are applied and before its OnRep_ handlers.
  virtual void PostNetReceive() {}
  // Client, after the OnRep_ handlers of one update ran.
  virtual void PostRepNotifies() {}
};

// Where a connection's owner looks from, for the net cull distance; actors without this
// interface look from their own location.
class INetViewer {
 public:
  virtual ~INetViewer() = default;
  virtual FVector GetNetViewLocation() const = 0;
};

// Plain objects that route remote calls themselves (replicated sub-objects); actors and
// components are routed by the net layer directly.
class INetRemoteCallTarget {
 public:
  virtual ~INetRemoteCallTarget() = default;
  // A FunctionCallspace bit set.
  virtual int32 GetFunctionCallspace(UFunction* Function) = 0;
  // Sends the call; false when there is nothing to send it through.
  virtual bool CallRemoteFunction(UFunction* Function, void* Parms) = 0;
};
