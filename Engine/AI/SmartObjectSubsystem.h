#pragma once
// USmartObjectSubsystem: the world's registry of smart objects and their slots. Components
// register their owner; each registered object gets a handle, and each of its slots a run-time
// state (free or claimed, the claim's user and user data, the slot's state data). Users claim a
// slot, may be told when their claim becomes invalid (the object goes, the slot is disabled or a
// claim of higher priority takes it), and release it. Objects are kept in a grid of cells so a
// search near a user looks only at the objects around it. The entrance search validates a
// slot's entrances against navigation, the ground and collision (VisitSlotEntranceLocations).

#include <functional>

#include "AI/SmartObjectTypes.h"
#include "Core/Math/Box.h"
#include "Object/Delegates.h"
#include "World/WorldSubsystem.h"

class UWorld;
class USmartObjectComponent;

enum class ESmartObjectSlotState : uint8 { Invalid, Free, Claimed, Occupied, Disabled };

// A user's component: the validation filter its entrance searches use.
class USmartObjectUserComponent : public UActorComponent {
  QD_CLASS(USmartObjectUserComponent, UActorComponent)
  TSubclassOf<USmartObjectSlotValidationFilter> ValidationFilter;
};

// The run-time state data of one slot, while a mutation runs.
struct FSmartObjectSlotView {
  FSmartObjectSlotHandle SlotHandle;
  TArray<FInstancedStruct>* StateData = nullptr;
  // The last state item of type T (or derived), searched from the last to the first.
  template <class T>
  T* GetMutableStateDataPtr() const {
    if (!StateData) return nullptr;
    for (auto It = StateData->rbegin(); It != StateData->rend(); ++It) {
      if (T* Ptr = It->GetMutablePtr<T>()) return Ptr;
    }
    return nullptr;
  }
};

using FOnSlotInvalidated = TDelegate<void(const FSmartObjectClaimHandle&, ESmartObjectSlotState)>;

// What one entrance search needs beyond its request, resolved once (Init) for many slots.
struct FSmartObjectValidationContext {
  const ANavigationData* NavigationData = nullptr;
  const USmartObjectSlotValidationFilter* ValidationFilterCDO = nullptr;
  FSmartObjectSlotValidationParams ValidationParams;
  FSmartObjectUserCapsuleParams UserCapsuleParams;
  TSubclassOf<UNavigationQueryFilter> NavigationFilter;
  FVector SearchExtents = FVector(5.0, 5.0, 40.0);
  FSmartObjectTraceParams GroundTraceParams;
  FSmartObjectTraceParams TransitionTraceParams;
  FCollisionQueryParams GroundTraceQueryParams;
  FCollisionQueryParams TransitionTraceQueryParams;

  // Resolves what the request leaves open from its user actor; false with a log line (whose
  // first placeholder is LogPrefix) when the search cannot run.
  bool Init(const UWorld* World, const FSmartObjectSlotEntranceLocationRequest& Request, const AActor* SmartObjectActor,
            const char* LogPrefix = "FSmartObjectValidationContext::Init");
};

namespace QD::SmartObject {
// Returns false to stop the search.
using FEntranceVisitor = std::function<bool(const FSmartObjectSlotEntranceLocationResult&)>;
// Gathers the slot's candidates (its entrance annotations, or the slot itself), orders them and
// hands each to Visitor with its validity, until Visitor asks to stop. EntranceLocations, when
// given, holds the world location of each of the slot's data items (a registered slot keeps them).
void VisitSlotEntranceLocations(const UWorld* World, const FSmartObjectValidationContext& Context,
                                const FSmartObjectSlotEntranceLocationRequest& Request,
                                const FSmartObjectSlotHandle& SlotHandle, const FSmartObjectSlotDefinition& SlotDefinition,
                                const FTransform& SlotTransform, const FSmartObjectSlotEntranceHandle& SelectionHandle,
                                const FEntranceVisitor& Visitor, const TArray<FVector>* EntranceLocations = nullptr);
// Whether any collider overlaps something that blocks the trace parameters.
bool OverlapColliders(const UWorld* World, const TArray<FSmartObjectAnnotationCollider>& Colliders,
                      const FSmartObjectTraceParams& Trace, const FCollisionQueryParams& Params);
}  // namespace QD::SmartObject

// What an entrance search of one registered slot reads, found with one lookup.
struct FSmartObjectSlotSearchData {
  const FSmartObjectSlotDefinition* Definition = nullptr;
  const FTransform* Transform = nullptr;
  const TArray<FVector>* EntranceLocations = nullptr;
};

class USmartObjectSubsystem : public UWorldSubsystem {
  QD_CLASS(USmartObjectSubsystem, UWorldSubsystem)

  static USmartObjectSubsystem* GetCurrent(const UWorld* World);

  // Only the most derived class of the subsystem is created.
  bool ShouldCreateSubsystem(UObject* Outer) const override;
  void Deinitialize() override;

  // ---- Registration ----
  bool RegisterSmartObject(USmartObjectComponent* Component);
  // Invalidates every claim on the object's slots first.
  bool UnregisterSmartObject(USmartObjectComponent* Component);
  bool IsSmartObjectValid(FSmartObjectHandle Handle) const;
  USmartObjectComponent* GetSmartObjectComponentByHandle(FSmartObjectHandle Handle) const;
  int32 GetNumSmartObjects() const { return Num(Objects); }

  // ---- Slots and claims ----
  void GetAllSlots(FSmartObjectHandle Handle, TArray<FSmartObjectSlotHandle>& OutSlots) const;
  ESmartObjectSlotState GetSlotState(const FSmartObjectSlotHandle& SlotHandle) const;
  std::optional<FTransform> GetSlotTransform(const FSmartObjectSlotHandle& SlotHandle) const;
  const FSmartObjectSlotDefinition* GetSlotDefinition(const FSmartObjectSlotHandle& SlotHandle) const;
  // False for an unknown slot. The pointers stay valid while the object is registered.
  bool GetSlotSearchData(const FSmartObjectSlotHandle& SlotHandle, FSmartObjectSlotSearchData& Out) const;
  // A free slot, or one claimed at a lower priority (that claim is invalidated), is claimed;
  // otherwise the invalid handle.
  FSmartObjectClaimHandle MarkSlotAsClaimed(const FSmartObjectSlotHandle& SlotHandle, ESmartObjectClaimPriority Priority,
                                            const FInstancedStruct& UserData = FInstancedStruct());
  // Frees the slot when the claim still holds it.
  bool MarkSlotAsFree(const FSmartObjectClaimHandle& ClaimHandle);
  bool IsClaimedSmartObjectValid(const FSmartObjectClaimHandle& ClaimHandle) const;
  // The claim's user data; none once the claim no longer holds the slot.
  const FInstancedStruct* GetUserData(const FSmartObjectClaimHandle& ClaimHandle) const;
  // The first behaviour definition of the class on the claimed slot, else on the definition.
  const USmartObjectBehaviorDefinition* GetBehaviorDefinition(const FSmartObjectClaimHandle& ClaimHandle,
                                                              const UClass* DefinitionClass) const;
  USmartObjectComponent* GetSmartObjectComponent(const FSmartObjectClaimHandle& ClaimHandle) const;
  bool RegisterSlotInvalidationCallback(const FSmartObjectClaimHandle& ClaimHandle, const FOnSlotInvalidated& Callback);
  bool UnregisterSlotInvalidationCallback(const FSmartObjectClaimHandle& ClaimHandle);
  // Disabling a claimed slot invalidates its claim.
  bool SetSlotEnabled(const FSmartObjectSlotHandle& SlotHandle, bool bEnabled);
  // Runs Function over the slot's run-time state data (nothing for an unknown slot).
  void MutateSlotData(const FSmartObjectSlotHandle& SlotHandle, const std::function<void(const FSmartObjectSlotView&)>& Function);

  // ---- Searches ----
  // The registered objects whose location lies in QueryBox, looking only at the cells it covers.
  void FindSmartObjects(const FBox& QueryBox, TArray<FSmartObjectHandle>& OutHandles) const;
  // The first valid entrance of a registered slot for the request; false when none.
  bool FindEntranceLocationForSlot(const FSmartObjectSlotHandle& SlotHandle, const FSmartObjectSlotEntranceLocationRequest& Request,
                                   FSmartObjectSlotEntranceLocationResult& OutResult) const;

  // The side of a grid cell of the object index.
  double CellSize = 2000.0;

 private:
  struct FSlotRuntime {
    ESmartObjectSlotState State = ESmartObjectSlotState::Free;
    ESmartObjectClaimPriority ClaimPriority = ESmartObjectClaimPriority::None;
    uint32 UserId = 0;
    FInstancedStruct UserData;
    TArray<FInstancedStruct> StateData;
    FOnSlotInvalidated OnInvalidated;
  };
  struct FObjectRuntime {
    TWeakObjectPtr<USmartObjectComponent> Component;
    const USmartObjectDefinition* Definition = nullptr;
    FTransform Transform;
    uint64 Cell = 0;
    TArray<FSlotRuntime> Slots;
    // Each slot's world transform and its data items' world locations, fixed while the object
    // is registered.
    TArray<FTransform> SlotTransforms;
    TArray<TArray<FVector>> SlotDataLocations;
  };
  FObjectRuntime* FindObject(FSmartObjectHandle Handle);
  const FObjectRuntime* FindObject(FSmartObjectHandle Handle) const;
  FSlotRuntime* FindClaimedSlot(const FSmartObjectClaimHandle& ClaimHandle);
  const FSlotRuntime* FindClaimedSlot(const FSmartObjectClaimHandle& ClaimHandle) const;
  // Clears the slot's claim and tells its user.
  void InvalidateSlot(FSmartObjectHandle Object, int32 SlotIndex, ESmartObjectSlotState Reason);
  uint64 CellOf(const FVector& Location) const;

  TMap<FSmartObjectHandle, FObjectRuntime> Objects;
  // Each cell keeps its objects' locations beside their handles, so a search reads one array.
  struct FCellEntry {
    FSmartObjectHandle Handle;
    FVector Location;
  };
  TMap<uint64, TArray<FCellEntry>> Cells;
  uint64 NextHandle = 1;
  uint32 NextUserId = 1;
};
