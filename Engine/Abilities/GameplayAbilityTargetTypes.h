#pragma once
// Target data of abilities: what an ability aimed at, sent with its activation. Kinds derive
// from FGameplayAbilityTargetData and may give their own text form; a handle holds any number
// of them and travels to the server by value.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Core/Math/Transform.h"
#include "Object/InstancedStruct.h"
#include "Object/WeakObjectPtr.h"

class AActor;
class UAbilitySystemComponent;

struct FGameplayAbilityTargetData {
  QD_STRUCT(FGameplayAbilityTargetData)

  virtual ~FGameplayAbilityTargetData() = default;
  // A readable form for logs.
  virtual FString ToString() const { return FString("BASE CLASS"); }
  // Whether this entry names something that was hit.
  virtual bool HasHitResult() const { return false; }
  // Whether the server may act on this entry when the client that owns Receiver sent it
  // (kinds that name things the client owns check them here).
  virtual bool IsAcceptableFromPeer(const UAbilitySystemComponent& Receiver) const { return true; }
};

enum class EGameplayAbilityTargetingLocationType : uint8 { LiteralTransform, ActorTransform };
QD_DECLARE_ENUM(EGameplayAbilityTargetingLocationType)

// Where targeting starts or ends: a literal transform or an actor's.
struct FGameplayAbilityTargetingLocationInfo {
  QD_STRUCT(FGameplayAbilityTargetingLocationInfo)
  EGameplayAbilityTargetingLocationType LocationType = EGameplayAbilityTargetingLocationType::LiteralTransform;
  FTransform LiteralTransform;
  TObjectPtr<AActor> SourceActor;
};

// Target data of a source and a target location.
struct FGameplayAbilityTargetData_LocationInfo : public FGameplayAbilityTargetData {
  QD_STRUCT_DERIVED(FGameplayAbilityTargetData_LocationInfo, FGameplayAbilityTargetData)
  FGameplayAbilityTargetingLocationInfo SourceLocation;
  FGameplayAbilityTargetingLocationInfo TargetLocation;
};

struct FGameplayAbilityTargetDataHandle {
  QD_STRUCT(FGameplayAbilityTargetDataHandle)

  // Each entry holds a FGameplayAbilityTargetData kind.
  TArray<FInstancedStruct> Data;

  int32 Num() const { return static_cast<int32>(Data.size()); }
  bool IsValid(int32 Index) const { return Index >= 0 && Index < Num() && Get(Index) != nullptr; }
  // None past the end or for an entry of another kind.
  const FGameplayAbilityTargetData* Get(int32 Index) const;
  template <typename T>
  void Add(const T& Entry) {
    Data.push_back(FInstancedStruct::Make(Entry));
  }
  void Clear() { Data.clear(); }
  // Drops entries that are not target data (what arrives from a peer is checked with this).
  void RemoveInvalid();
};
