#pragma once
// Smart objects: places where AI users do something, each with slots that one user claims at a
// time. These are the value types: handles, claim priorities, slot definitions with their data
// (entrance and user-collision annotations, run-time state data), definitions, validation
// filters, and the request and result of an entrance search.

#include <optional>

#include "Core/CoreMinimal.h"
#include "Core/Math/Quat.h"
#include "Core/Math/Rotator.h"
#include "Core/Math/Transform.h"
#include "Framework/DataAsset.h"
#include "Object/InstancedStruct.h"
#include "Object/SubclassOf.h"
#include "Object/WeakObjectPtr.h"
#include "Physics/CollisionTypes.h"
#include "Tags/GameplayTagContainer.h"

DECLARE_LOG_CATEGORY_EXTERN(LogSmartObject, Log, All)

class AActor;
class ANavigationData;
class UNavigationQueryFilter;

// One registered smart object; all zero is none.
struct FSmartObjectHandle {
  QD_STRUCT(FSmartObjectHandle)
  uint64 ID = 0;
  bool IsValid() const { return ID != 0; }
  void Invalidate() { ID = 0; }
  bool operator==(const FSmartObjectHandle& O) const { return ID == O.ID; }
  bool operator!=(const FSmartObjectHandle& O) const { return ID != O.ID; }
};
inline uint32 GetTypeHash(const FSmartObjectHandle& H) { return static_cast<uint32>(H.ID ^ (H.ID >> 32)); }

// A slot of a smart object: the object and the slot's index in its definition.
struct FSmartObjectSlotHandle {
  QD_STRUCT(FSmartObjectSlotHandle)
  FSmartObjectHandle SmartObjectHandle;
  int32 SlotIndex = INDEX_NONE;
  FSmartObjectSlotHandle() = default;
  FSmartObjectSlotHandle(FSmartObjectHandle InObject, int32 InIndex) : SmartObjectHandle(InObject), SlotIndex(InIndex) {}
  bool IsValid() const { return SmartObjectHandle.IsValid() && SlotIndex >= 0; }
  void Invalidate() { *this = FSmartObjectSlotHandle(); }
  bool operator==(const FSmartObjectSlotHandle& O) const {
    return SmartObjectHandle == O.SmartObjectHandle && SlotIndex == O.SlotIndex;
  }
  bool operator!=(const FSmartObjectSlotHandle& O) const { return !(*this == O); }
};
inline uint32 GetTypeHash(const FSmartObjectSlotHandle& H) {
  return GetTypeHash(H.SmartObjectHandle) * 31u + static_cast<uint32>(H.SlotIndex);
}

// A claim of a higher priority takes a slot from a lower one (whose user hears the invalidation).
enum class ESmartObjectClaimPriority : uint8 { None = 0, Low, BelowNormal, Normal, AboveNormal, High };

// A held claim: the slot and the claim's user id (0 is none).
struct FSmartObjectClaimHandle {
  QD_STRUCT(FSmartObjectClaimHandle)
  FSmartObjectHandle SmartObjectHandle;
  FSmartObjectSlotHandle SlotHandle;
  uint32 UserId = 0;
  bool IsValid() const { return SlotHandle.IsValid() && UserId != 0; }
  void Invalidate() { *this = FSmartObjectClaimHandle(); }
  bool operator==(const FSmartObjectClaimHandle& O) const { return SlotHandle == O.SlotHandle && UserId == O.UserId; }
  static const FSmartObjectClaimHandle InvalidHandle;
};

// The user data a claim carries: who claims.
struct FSmartObjectActorUserData {
  QD_STRUCT(FSmartObjectActorUserData)
  TWeakObjectPtr<AActor> UserActor;
};

enum class ESmartObjectEntrancePriority : uint8 {
  Lowest = 0, Lower = 1, Low = 2, BelowNormal = 3, Normal = 4, AboveNormal = 5, High = 6, Higher = 7, Highest = 8
};
QD_DECLARE_ENUM(ESmartObjectEntrancePriority)
enum class ESmartObjectSlotNavigationLocationType : uint8 { Entry = 0, Exit = 1 };
enum class FSmartObjectSlotEntrySelectionMethod : uint8 { First = 0, NearestToSearchLocation = 1 };

// The size of a user, for overlap tests.
struct FSmartObjectUserCapsuleParams {
  QD_STRUCT(FSmartObjectUserCapsuleParams)
  float Radius = 35.f;
  float Height = 180.f;
  float StepHeight = 50.f;
  bool IsValid() const { return Radius > 0.f && Height > 0.f && StepHeight >= 0.f; }
};

// A shape placed in the world, tested for overlaps.
struct FSmartObjectAnnotationCollider {
  FVector Location = FVector::ZeroVector;
  FQuat Rotation = FQuat::Identity;
  FCollisionShape Shape;
};
// The user capsule standing on Location (its bottom lifted by the step height, so a low step
// or the floor itself does not count).
FSmartObjectAnnotationCollider MakeUserCapsuleCollider(const FSmartObjectUserCapsuleParams& Capsule, const FVector& Location,
                                                       const FQuat& Rotation);

// The base of every data item of a slot definition.
struct FSmartObjectDefinitionData {
  QD_STRUCT(FSmartObjectDefinitionData)
  virtual ~FSmartObjectDefinitionData() = default;
};

// Data items that a registered slot copies into its run-time state.
struct FSmartObjectSlotStateData : FSmartObjectDefinitionData {
  QD_STRUCT_DERIVED(FSmartObjectSlotStateData, FSmartObjectDefinitionData)
};

// Annotations: data items placed relative to the slot.
struct FSmartObjectSlotAnnotation : FSmartObjectDefinitionData {
  QD_STRUCT_DERIVED(FSmartObjectSlotAnnotation, FSmartObjectDefinitionData)
  // None when the annotation has no place of its own.
  virtual std::optional<FTransform> GetAnnotationWorldTransform(const FTransform& SlotTransform) const { return std::nullopt; }
};

// Where a user enters or leaves the slot.
struct FSmartObjectSlotEntranceAnnotation : FSmartObjectSlotAnnotation {
  QD_STRUCT_DERIVED(FSmartObjectSlotEntranceAnnotation, FSmartObjectSlotAnnotation)
  FVector Offset = FVector::ZeroVector;
  FRotator Rotation = FRotator::ZeroRotator;
  FGameplayTagContainer Tags;
  ESmartObjectEntrancePriority SelectionPriority = ESmartObjectEntrancePriority::Normal;
  bool bIsEntry = true;
  bool bIsExit = true;
  bool bTraceGroundLocation = true;
  bool bCheckTransitionTrajectory = true;
  // The capsule swept between the entrance and the slot must be free: its radius.
  float TrajectoryRadius = 20.f;
  std::optional<FTransform> GetAnnotationWorldTransform(const FTransform& SlotTransform) const override;
  // A capsule lying from the entrance to the slot, raised by the user's step height.
  void GetTrajectoryColliders(const FTransform& SlotTransform, const FSmartObjectUserCapsuleParams& Capsule,
                              TArray<FSmartObjectAnnotationCollider>& Out) const;
};

// The space the user fills while in the slot.
struct FSmartObjectAnnotation_SlotUserCollision : FSmartObjectSlotAnnotation {
  QD_STRUCT_DERIVED(FSmartObjectAnnotation_SlotUserCollision, FSmartObjectSlotAnnotation)
  bool bUseUserCapsuleSize = true;
  FSmartObjectUserCapsuleParams Capsule;
  void GetColliders(const FSmartObjectUserCapsuleParams& UserCapsule, const FTransform& SlotTransform,
                    TArray<FSmartObjectAnnotationCollider>& Out) const;
};

// What a user does in a slot; games derive their own.
class USmartObjectBehaviorDefinition : public UObject {
  QD_CLASS(USmartObjectBehaviorDefinition, UObject)
};

struct FSmartObjectSlotDefinition {
  QD_STRUCT(FSmartObjectSlotDefinition)
  FName Name;
  FVector Offset = FVector::ZeroVector;
  FRotator Rotation = FRotator::ZeroRotator;
  bool bEnabled = true;
  FGameplayTagContainer ActivityTags;
  TArray<TObjectPtr<USmartObjectBehaviorDefinition>> BehaviorDefinitions;
  TArray<FInstancedStruct> Data;
};

class USmartObjectDefinition : public UDataAsset {
  QD_CLASS(USmartObjectDefinition, UDataAsset)

  const TArray<FSmartObjectSlotDefinition>& GetSlots() const { return Slots; }
  const FSmartObjectSlotDefinition* GetSlot(int32 Index) const;
  // The slot's transform in the world for an object at OwnerTransform.
  std::optional<FTransform> GetSlotWorldTransform(int32 SlotIndex, const FTransform& OwnerTransform) const;
  // This definition with Parameters applied: itself when they change nothing, else a copy kept
  // for those parameters (one per distinct set).
  const USmartObjectDefinition* GetAssetVariation(const TMap<FName, FString>& InParameters) const;
  const TMap<FName, FString>& GetParameters() const { return Parameters; }

  TArray<FSmartObjectSlotDefinition> Slots;
  TArray<TObjectPtr<USmartObjectBehaviorDefinition>> DefaultBehaviorDefinitions;
  FGameplayTagContainer ActivityTags;
  // Named values a placed object may change; its variation carries them.
  TMap<FName, FString> Parameters;

 private:
  mutable TArray<TObjectPtr<USmartObjectDefinition>> Variations;
};

// A definition with the parameters of one placement.
struct FSmartObjectDefinitionReference {
  QD_STRUCT(FSmartObjectDefinitionReference)
  TObjectPtr<USmartObjectDefinition> SmartObjectDefinition;
  TMap<FName, FString> Parameters;
  const USmartObjectDefinition* GetAssetVariation() const {
    return SmartObjectDefinition ? SmartObjectDefinition->GetAssetVariation(Parameters) : nullptr;
  }
};

enum class ESmartObjectTraceType : uint8 { ByChannel, ByProfile };

struct FSmartObjectTraceParams {
  QD_STRUCT(FSmartObjectTraceParams)
  ESmartObjectTraceType Type = ESmartObjectTraceType::ByChannel;
  ECollisionChannel TraceChannel = ECC_Visibility;
  FName CollisionProfile;
  bool bTraceComplex = false;
};

struct FSmartObjectSlotValidationParams {
  QD_STRUCT(FSmartObjectSlotValidationParams)
  TSubclassOf<UNavigationQueryFilter> NavigationFilter;
  // Half size of the box a location is projected and traced within.
  FVector SearchExtents = FVector(5.0, 5.0, 40.0);
  FSmartObjectTraceParams GroundTraceParameters;
  FSmartObjectTraceParams TransitionTraceParameters;
  FSmartObjectUserCapsuleParams UserCapsule;
};

// How the entrances of slots are validated; used through its class default object.
class USmartObjectSlotValidationFilter : public UObject {
  QD_CLASS(USmartObjectSlotValidationFilter, UObject)
  const FSmartObjectSlotValidationParams& GetEntryValidationParams() const { return EntryParameters; }
  const FSmartObjectSlotValidationParams& GetExitValidationParams() const {
    return bUseEntryParametersForExit ? EntryParameters : ExitParameters;
  }
  FSmartObjectSlotValidationParams EntryParameters;
  FSmartObjectSlotValidationParams ExitParameters;
  bool bUseEntryParametersForExit = true;
};

// Which entrance a search is about: kind 0 every matching entrance, 1 only the entrance at
// Index of the slot's data, 2 also the slot itself.
struct FSmartObjectSlotEntranceHandle {
  QD_STRUCT(FSmartObjectSlotEntranceHandle)
  enum EType : uint8 { None = 0, Entrance = 1, Slot = 2 };
  FSmartObjectSlotHandle SlotHandle;
  uint8 Type = None;
  uint8 Index = 0;
  bool IsValid() const { return SlotHandle.IsValid() && Type != None; }
  bool operator==(const FSmartObjectSlotEntranceHandle& O) const {
    return SlotHandle == O.SlotHandle && Type == O.Type && Index == O.Index;
  }
};

struct FSmartObjectSlotEntranceLocationRequest {
  QD_STRUCT(FSmartObjectSlotEntranceLocationRequest)
  TObjectPtr<AActor> UserActor;
  TSubclassOf<USmartObjectSlotValidationFilter> ValidationFilter;
  TObjectPtr<ANavigationData> NavigationData;
  FSmartObjectUserCapsuleParams UserCapsuleParams;
  FVector SearchLocation = FVector::ZeroVector;
  FSmartObjectSlotEntrySelectionMethod SelectMethod = FSmartObjectSlotEntrySelectionMethod::First;
  ESmartObjectSlotNavigationLocationType LocationType = ESmartObjectSlotNavigationLocationType::Entry;
  bool bProjectNavigationLocation = true;
  bool bTraceGroundLocation = true;
  bool bCheckTransitionTrajectory = true;
  bool bCheckEntranceLocationOverlap = true;
  bool bCheckSlotLocationOverlap = true;
  bool bUseSlotLocationAsFallback = false;
  bool bUseUpAxisLockedRotation = false;
};

struct FSmartObjectSlotEntranceLocationResult {
  QD_STRUCT(FSmartObjectSlotEntranceLocationResult)
  FVector Location = FVector::ZeroVector;
  FRotator Rotation = FRotator::ZeroRotator;
  // The navigation node the location lies on; none here.
  uint64 NodeRef = 0;
  FGameplayTagContainer Tags;
  FSmartObjectSlotEntranceHandle EntranceHandle;
  bool bIsValid = true;
};
