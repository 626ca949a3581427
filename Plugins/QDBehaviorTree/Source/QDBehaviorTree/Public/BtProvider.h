#pragma once
// Typed value providers of node inputs: constants, parameters of a shared subtree, slots (the
// writable variants) and providers that compute their value at run time. Nodes read and write
// them only through Read and Write with the input view of their current callback.

#include "BtTypes.h"
#include "Core/Math/Vector.h"
#include "Object/Object.h"
#include "Tags/GameplayTagContainer.h"

class AActor;
class UBtContext;
class UBtNodeHost;
class UBtParameters;

// The input view of one running node, valid only until the callback that produced it returns.
struct FBtProviderContext {
  QD_STRUCT(FBtProviderContext)
  TObjectPtr<UBtContext> Context;
  TWeakObjectPtr<UBtNodeHost> Instance;
  int32 Occurrence = -1;
  int32 Scope = -1;
  int64 ScopeSerial = 0;
  bool bPureRead = false;
};

class UBtProvider : public UObject {
  QD_CLASS(UBtProvider, UObject)

  EBtValueType GetValueType() const { return ValueType; }
  bool IsWritable() const { return bWritable; }
  bool IsParameter() const;
  FName GetParameterName() const { return ParameterName; }

  // Copies this provider's value into Destination (a slot of the same type) through a typed
  // read and a typed write.
  virtual bool CopyTo(const FBtProviderContext& Inputs, UBtProvider* Destination) { return false; }

  EBtValueType ValueType = EBtValueType::Invalid;
  bool bWritable = false;
  bool bConstant = false;
  TObjectPtr<UBtParameters> Schema;
  FName ParameterName;
};

// Resolution of a provider chain through parameter bindings for one access.
struct FBtResolvedProvider {
  UBtProvider* Concrete = nullptr;
  FBtProviderContext View;
  FString Detail;
};

namespace QDBehaviorTree {
// Resolves Provider for a read or write with the given view; Concrete stays none on failure
// and Detail names the steps taken or the cause.
FBtResolvedProvider ResolveProvider(UBtProvider* Provider, const FBtProviderContext& Inputs, bool bWrite);
// Traces (and, with capture on, records) one provider access.
void TraceAccess(const FBtProviderContext& Inputs, bool bWrite, bool bSuccess, const FString& Detail,
                 const FString& ValueText);
// Raises the pure-read depth of the view's instance while alive.
struct FBtPureReadScope {
  explicit FBtPureReadScope(const FBtProviderContext& Inputs);
  ~FBtPureReadScope();
  UBtNodeHost* Instance = nullptr;
};
}  // namespace QDBehaviorTree

#define QD_BT_DECLARE_VALUE_TYPE(TypeName, TValue, TStored)                                         \
  class UBt##TypeName##Provider : public UBtProvider {                                             \
    QD_CLASS(UBt##TypeName##Provider, UBtProvider)                                                 \
    using FValue = TValue;                                                                         \
    UBt##TypeName##Provider() { ValueType = EBtValueType::TypeName; }                              \
    static UBt##TypeName##Provider* Constant(TValue Value);                                        \
    /* Yields ConstantValue when constant; subclasses compute their value. */                      \
    virtual bool Evaluate(const FBtProviderContext& Inputs, TValue& OutValue);                     \
    bool Read(const FBtProviderContext& Inputs, TValue& OutValue);                                 \
    bool CopyTo(const FBtProviderContext& Inputs, UBtProvider* Destination) override;             \
    TStored ConstantValue{};                                                                       \
  };                                                                                               \
  class UBt##TypeName##Slot : public UBt##TypeName##Provider {                                     \
    QD_CLASS(UBt##TypeName##Slot, UBt##TypeName##Provider)                                        \
    UBt##TypeName##Slot() { bWritable = true; }                                                    \
    /* Stores a value; the base slot has no storage and refuses. */                                \
    virtual bool EvaluateWrite(const FBtProviderContext& Inputs, TValue const& Value) { return false; } \
    bool Write(const FBtProviderContext& Inputs, TValue Value);                                    \
  };

QD_BT_DECLARE_VALUE_TYPE(Vector, FVector, FVector)
QD_BT_DECLARE_VALUE_TYPE(Actor, AActor*, AActor*)
QD_BT_DECLARE_VALUE_TYPE(Object, UObject*, UObject*)
QD_BT_DECLARE_VALUE_TYPE(Class, UClass*, UClass*)
QD_BT_DECLARE_VALUE_TYPE(Bool, bool, bool)
QD_BT_DECLARE_VALUE_TYPE(Int, int32, int32)
QD_BT_DECLARE_VALUE_TYPE(Float, double, double)
QD_BT_DECLARE_VALUE_TYPE(Name, FName, FName)
QD_BT_DECLARE_VALUE_TYPE(Duration, FBtDuration, FBtDuration)
QD_BT_DECLARE_VALUE_TYPE(Tag, FGameplayTag, FGameplayTag)
QD_BT_DECLARE_VALUE_TYPE(Tags, FGameplayTagContainer, FGameplayTagContainer)

// Writes "no actor".
bool BtClearActorSlot(UBtActorSlot* Slot, const FBtProviderContext& Inputs);
// Writes "no object".
bool BtClearObjectSlot(UBtObjectSlot* Slot, const FBtProviderContext& Inputs);

// The world location of the context owner's root component.
class UBtCurrentLocationProvider : public UBtVectorProvider {
  QD_CLASS(UBtCurrentLocationProvider, UBtVectorProvider)
  bool Evaluate(const FBtProviderContext& Inputs, FVector& OutValue) override;
};
