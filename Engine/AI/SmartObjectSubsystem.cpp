/*
 * Keeps the world's smart objects in records found by handle, with a grid of XY cells for box
 * queries, and finds places where a user can enter or leave a slot. Registration computes the slot
 * transforms and entrance locations once, and later searches read those stored values. A claim is
 * tied to its slot by a user id, so a handle from an earlier claim finds nothing. Invalidation
 * callbacks run user code that may change the records, so pointers into them do not outlast such a
 * call. An entrance search needs a context whose Init succeeded, then hands its candidates to a
 * visitor in order.
 */
#include "AI/SmartObjectSubsystem.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

#include "AI/NavigationSystem.h"
#include "AI/SmartObjectComponent.h"
#include "Object/Reflection.h"
#include "Physics/CollisionQueries.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(USmartObjectUserComponent, QDAI) { QD_PROPERTY(R, ValidationFilter, CPF_Edit); }
QD_IMPLEMENT_CLASS(USmartObjectSubsystem, QDAI) {}

namespace {
FName SmartObjectTraceTag() {
  static const FName Tag("SmartObjectTrace");
  return Tag;
}

bool TraceGround(const UWorld* World, const FSmartObjectTraceParams& Trace, const FCollisionQueryParams& Params,
                 const FVector& Start, const FVector& End, FHitResult& Hit) {
  // Every trace type other than ByProfile goes by the channel.
  return Trace.Type == ESmartObjectTraceType::ByProfile
             ? QD::Physics::LineTraceSingleByProfile(World, Hit, Start, End, Trace.CollisionProfile, Params)
             : QD::Physics::LineTraceSingleByChannel(World, Hit, Start, End, Trace.TraceChannel, Params);
}

// One candidate of a slot's entrance search; fits eight in place.
struct FEntranceCandidate {
  // Starts as the authored place and is moved by projection and the ground trace while the
  // candidate is checked.
  FVector Location;
  // Squared distance to the search location, filled in only when nearest-first order is asked for
  // and there is more than one candidate.
  double Distance = 0.0;
  // Null when the candidate is the slot itself, which then has no tags, trajectory or turn of its
  // own.
  const FSmartObjectSlotEntranceAnnotation* Annotation = nullptr;
  ESmartObjectEntrancePriority Priority = ESmartObjectEntrancePriority::Normal;
  bool bTraceGround = true;
  bool bCheckTrajectory = false;
  FSmartObjectSlotEntranceHandle EntranceHandle;
};

// An array with room for N in place before it spills to the heap.
// The in-place room is left unconstructed until used: clearing it would cost more than the search.
template <class T, int32 N>
struct TInlineCandidates {
  // The empty destructor never destroys the elements in the union, so only types that need no
  // destruction may be stored.
  static_assert(std::is_trivially_destructible_v<T>);
  TInlineCandidates() {}
  ~TInlineCandidates() {}
  union {
    T Inline[N];
  };
  TArray<T> Heap;
  int32 Count = 0;
  void Add(const T& Value) {
    if (Count < N) {
      // The storage holds no object yet, so the value is constructed in place; an assignment would
      // write to an object that does not exist.
      new (&Inline[Count]) T(Value);
    } else {
      // Runs once, at the first value past N. With N = 8 the ninth Add copies the eight in-place
      // values to the heap and appends the ninth, so the elements always lie in one block.
      if (Heap.empty()) Heap.assign(Inline, Inline + N);
      Heap.push_back(Value);
    }
    ++Count;
  }
  // The pointer is good until the next Add, which may move the elements to the heap or grow it.
  // Take it after the last Add.
  T* Data() { return Count <= N ? Inline : Heap.data(); }
};

// Stable and free of allocation: a slot has a handful of candidates.
template <class T, class TLess>
void InsertionSort(T* First, T* Last, TLess Less) {
  for (T* I = First + 1; I < Last; ++I) {
    T Value = *I;
    T* J = I;
    // Shifts only past elements the value is strictly less than, so equals keep their order. A
    // Less that returned true for equals would break the authored order the search relies on. An
    // empty or one-element range never enters the outer loop.
    for (; J > First && Less(Value, *(J - 1)); --J) *J = *(J - 1);
    *J = Value;
  }
}

// A candidate's facing: the slot's turned by its annotation's. Turns about the vertical axis
// alone (the usual case) add as yaws without a round trip through quaternions.
FRotator FacingOf(const FEntranceCandidate& C, const FTransform& SlotTransform) {
  const FQuat& Slot = SlotTransform.GetRotation();
  if (!C.Annotation) return SlotTransform.Rotator();
  const FRotator& Own = C.Annotation->Rotation;
  // The comparisons are exact on purpose of correctness: any tilt at all, however small, takes the
  // quaternion path below, since yaws add up only when both turns are about the vertical axis.
  if (Slot.X == 0.0 && Slot.Y == 0.0 && Own.Pitch == 0.0 && Own.Roll == 0.0) {
    // For a turn about the vertical axis Z is the sine and W the cosine of half the angle. Z = W =
    // 0.7071 gives 45 degrees, doubled to a yaw of 90; an annotation yaw of 120 makes it 210
    // before normalizing.
    const double SlotYaw = 2.0 * std::atan2(Slot.Z, Slot.W) * (180.0 / 3.14159265358979323846);
    return FRotator(0.0, FRotator::NormalizeAxis(SlotYaw + Own.Yaw), 0.0);
  }
  return (Slot * Own.Quaternion()).Rotator();
}

double NormalizeAngle360(double Angle) {
  // The remainder keeps the sign of the angle, so negative ones are lifted by a full turn: -90
  // becomes 270, and 450 becomes 90.
  double R = std::fmod(Angle, 360.0);
  if (R < 0.0) R += 360.0;
  return R;
}
}  // namespace

// ---- Validation context ----

bool FSmartObjectValidationContext::Init(const UWorld* World, const FSmartObjectSlotEntranceLocationRequest& Request,
                                         const AActor* SmartObjectActor, const char* LogPrefix) {
  // Fills the context in order of dependence: filter and navigation data first, then the
  // parameters the filter gives, then what is derived from those. On failure it returns at once
  // and leaves the context partly filled, so a caller must not search with it.
  const AActor* UserActor = Request.UserActor.Get();
  NavigationData = Request.NavigationData.Get();
  UClass* FilterClass = Request.ValidationFilter.Get();
  if (UserActor) {
    // The filter named by the request wins; the one on the user's component is only asked when the
    // request has none.
    if (!FilterClass) {
      if (auto* User = UserActor->FindComponentByClass<USmartObjectUserComponent>()) FilterClass = User->ValidationFilter.Get();
    }
    if (!NavigationData) {
      FNavAgentProperties Agent;
      UNavigationSystemV1* Nav = UNavigationSystemV1::GetCurrent(World);
      if (Nav && GetNavAgentPropertiesOf(UserActor, Agent)) NavigationData = Nav->GetNavDataForProps(Agent);
    }
  }
  // The filter is read through its class's default object, so no instance is made. A class that
  // does not derive from the filter base counts as no filter.
  ValidationFilterCDO = FilterClass && FilterClass->IsChildOf(USmartObjectSlotValidationFilter::StaticClass())
                            ? Cast<USmartObjectSlotValidationFilter>(FilterClass->GetDefaultObject())
                            : nullptr;
  // A filter is required even when no check is requested, because search extents and trace
  // settings come from it as well.
  if (!ValidationFilterCDO) {
    UE_LOG(LogSmartObject, Warning, "%s: Invalid validation filter for user actor %s.", LogPrefix,
           UserActor ? *UserActor->GetName() : "None");
    return false;
  }
  const bool bExit = Request.LocationType == ESmartObjectSlotNavigationLocationType::Exit;
  // One filter holds two sets of parameters, and the request's direction picks the set for the
  // whole context.
  ValidationParams = bExit ? ValidationFilterCDO->GetExitValidationParams() : ValidationFilterCDO->GetEntryValidationParams();

  if (Request.bCheckEntranceLocationOverlap || Request.bCheckSlotLocationOverlap) {
    const FSmartObjectUserCapsuleParams& Asked = Request.UserCapsuleParams;
    // One missing dimension discards the whole requested capsule. A radius of 30 and height of 180
    // with a step height of 0 is replaced in all three values by the user's agent size, or by the
    // filter's capsule when there is no user.
    if (Asked.Radius <= 0.f || Asked.Height <= 0.f || Asked.StepHeight <= 0.f) {
      if (UserActor) {
        FNavAgentProperties Agent;
        if (!GetNavAgentPropertiesOf(UserActor, Agent)) {
          UE_LOG(LogSmartObject, Error,
                 "%s: Could not resolve user capsule size. Failed to access navigation parameters for user actor %s.",
                 LogPrefix, *UserActor->GetName());
          return false;
        }
        UserCapsuleParams.Radius = Agent.AgentRadius;
        UserCapsuleParams.Height = Agent.AgentHeight;
        UserCapsuleParams.StepHeight = Agent.AgentStepHeight;
      } else {
        UserCapsuleParams = ValidationParams.UserCapsule;
      }
    } else {
      // The validation parameters bound the request: the larger radius and step, the taller height.
      UserCapsuleParams.Radius = std::max(Asked.Radius, ValidationParams.UserCapsule.Radius);
      UserCapsuleParams.Height = std::max(Asked.Height, ValidationParams.UserCapsule.Height);
      UserCapsuleParams.StepHeight = std::max(Asked.StepHeight, ValidationParams.UserCapsule.StepHeight);
    }
  }
  if (Request.bProjectNavigationLocation) {
    // Checked up front so that a search without navigation data fails with a message and does not
    // merely report every candidate as invalid.
    if (!NavigationData) {
      UE_LOG(LogSmartObject, Error, "%s: ProjectNavigationLocation is requested, expecting valid navigation data, NavigationData is not set.",
             LogPrefix);
      return false;
    }
    NavigationFilter = ValidationParams.NavigationFilter;
    // Only tests that the filter class can be resolved for this user; the resolved filter is not
    // kept.
    if (UClass* Filter = NavigationFilter.Get(); Filter && !NavigationData->GetQueryFilter(Filter, UserActor)) {
      UE_LOG(LogSmartObject, Error, "%s: Navigation filter was specified was failed to resolve it.", LogPrefix);
      return false;
    }
  }
  SearchExtents = ValidationParams.SearchExtents;
  GroundTraceParams = ValidationParams.GroundTraceParameters;
  TransitionTraceParams = ValidationParams.TransitionTraceParameters;
  // Both parameter sets leave out the smart object's own actor and the user, which would otherwise
  // block the very places being tested.
  for (FCollisionQueryParams* Params : {&GroundTraceQueryParams, &TransitionTraceQueryParams}) {
    *Params = FCollisionQueryParams(SmartObjectTraceTag(), false);
    Params->bReturnPhysicalMaterial = true;
    if (SmartObjectActor) Params->AddIgnoredActor(SmartObjectActor);
    if (UserActor) Params->AddIgnoredActor(UserActor);
  }
  // Replaces the simple-collision default given to the constructor above, separately for the
  // ground and the transition traces.
  GroundTraceQueryParams.bTraceComplex = GroundTraceParams.bTraceComplex;
  TransitionTraceQueryParams.bTraceComplex = TransitionTraceParams.bTraceComplex;
  return true;
}

// ---- Entrance search ----

bool QD::SmartObject::OverlapColliders(const UWorld* World, const TArray<FSmartObjectAnnotationCollider>& Colliders,
                                       const FSmartObjectTraceParams& Trace, const FCollisionQueryParams& Params) {
  for (const FSmartObjectAnnotationCollider& Collider : Colliders) {
    // The channel query wants a list to fill, but only its return value is used here.
    TArray<FOverlapResult> Overlaps;
    const bool bBlocked =
        Trace.Type == ESmartObjectTraceType::ByProfile
            ? QD::Physics::OverlapBlockingTestByProfile(World, Collider.Location, Collider.Rotation, Trace.CollisionProfile,
                                                        Collider.Shape, Params)
            : QD::Physics::OverlapMultiByChannel(World, Overlaps, Collider.Location, Collider.Rotation, Trace.TraceChannel,
                                                 Collider.Shape, Params);
    // One blocked collider settles the answer, so the rest are not queried. An empty list is never
    // blocked.
    if (bBlocked) return true;
  }
  return false;
}

// Gathers the candidates, sorts them, then checks them one by one and reports each to the visitor.
// Candidates that fail are reported too, marked invalid and at their authored place, so a visitor
// must look at bIsValid. Checking happens just before each report, so a visitor that stops early
// saves the remaining traces.
void QD::SmartObject::VisitSlotEntranceLocations(const UWorld* World, const FSmartObjectValidationContext& Context,
                                                 const FSmartObjectSlotEntranceLocationRequest& Request,
                                                 const FSmartObjectSlotHandle& SlotHandle,
                                                 const FSmartObjectSlotDefinition& SlotDefinition, const FTransform& SlotTransform,
                                                 const FSmartObjectSlotEntranceHandle& SelectionHandle,
                                                 const FEntranceVisitor& Visitor, const TArray<FVector>* EntranceLocations) {
  // The given locations are matched to the slot's data by index. A list of another length cannot
  // be matched and is dropped, and the locations are then computed from the offsets.
  if (EntranceLocations && EntranceLocations->size() != SlotDefinition.Data.size()) EntranceLocations = nullptr;
  const bool bEntries = Request.LocationType == ESmartObjectSlotNavigationLocationType::Entry;
  const bool bExits = Request.LocationType == ESmartObjectSlotNavigationLocationType::Exit;
  TInlineCandidates<FEntranceCandidate, 8> Candidates;
  TArray<FSmartObjectAnnotationCollider> SlotColliders;

  // 1. Candidates from the slot's data, by their index in it.
  for (int32 I = 0; I < Num(SlotDefinition.Data); ++I) {
    const FInstancedStruct& Item = SlotDefinition.Data[I];
    if (const auto* Entrance = Item.GetPtr<FSmartObjectSlotEntranceAnnotation>()) {
      // An entrance handle names its entrance by an 8-bit index: later items cannot be named.
      if (I > 255) continue;
      // A handle that names one entrance drops the others. Collision items take the other branch,
      // so the slot's colliders are gathered whatever is selected.
      if (SelectionHandle.Type == FSmartObjectSlotEntranceHandle::Entrance && SelectionHandle.Index != I) continue;
      // Dropped only when both flags differ from what is asked: for an entry request, an exit-only
      // entrance goes and one marked as both stays.
      if (Entrance->bIsEntry != bEntries && Entrance->bIsExit != bExits) continue;
      // The annotation's place is the slot's transform of its offset; its facing is worked out
      // only for the candidates the visitor is given.
      FEntranceCandidate C;
      C.Location = EntranceLocations ? (*EntranceLocations)[I] : SlotTransform.TransformPosition(Entrance->Offset);
      C.Annotation = Entrance;
      C.Priority = Entrance->SelectionPriority;
      C.bTraceGround = Entrance->bTraceGroundLocation;
      C.bCheckTrajectory = Entrance->bCheckTransitionTrajectory;
      // The index is at most 255 here, so the cast loses nothing, and the same index selects this
      // entrance again through a selection handle.
      C.EntranceHandle = {SlotHandle, FSmartObjectSlotEntranceHandle::Entrance, static_cast<uint8>(I)};
      Candidates.Add(C);
    } else if (const auto* Collision = Item.GetPtr<FSmartObjectAnnotation_SlotUserCollision>()) {
      Collision->GetColliders(Context.UserCapsuleParams, SlotTransform, SlotColliders);
    }
  }
  // 2. The slot itself.
  if ((Candidates.Count == 0 && Request.bUseSlotLocationAsFallback) ||
      SelectionHandle.Type == FSmartObjectSlotEntranceHandle::Slot) {
    FEntranceCandidate C;
    C.Location = SlotTransform.GetLocation();
    C.bTraceGround = true;
    C.bCheckTrajectory = false;
    C.Priority = ESmartObjectEntrancePriority::Normal;
    C.EntranceHandle = {SlotHandle, FSmartObjectSlotEntranceHandle::Slot, 0};
    Candidates.Add(C);
  }
  // The visitor is not called at all in this case, so a caller has to set its own "not found"
  // result beforehand.
  if (Candidates.Count == 0) return;

  // 3. Order: higher priority first; equals by distance or in authored order.
  FEntranceCandidate* First = Candidates.Data();
  FEntranceCandidate* Last = First + Candidates.Count;
  if (Candidates.Count > 1) {
    if (Request.SelectMethod == FSmartObjectSlotEntrySelectionMethod::NearestToSearchLocation) {
      // Squared distances sort the same as real ones and save the root. They are measured from the
      // authored places, before projection or the ground trace moves them.
      for (FEntranceCandidate* C = First; C != Last; ++C) C->Distance = FVector::DistSquared(C->Location, Request.SearchLocation);
      // Distance only breaks ties: a candidate of higher priority at squared distance 900 comes
      // before one of lower priority at 100.
      InsertionSort(First, Last, [](const FEntranceCandidate& A, const FEntranceCandidate& B) {
        return A.Priority != B.Priority ? A.Priority > B.Priority : A.Distance < B.Distance;
      });
    } else {
      InsertionSort(First, Last, [](const FEntranceCandidate& A, const FEntranceCandidate& B) { return A.Priority > B.Priority; });
    }
  }

  // 4. The slot's own space, once for every candidate.
  const bool bSlotFree = !Request.bCheckSlotLocationOverlap || SlotColliders.empty() ||
                         !OverlapColliders(World, SlotColliders, Context.TransitionTraceParams, Context.TransitionTraceQueryParams);

  // Declared outside the loop so that its memory is reused from one candidate to the next.
  TArray<FSmartObjectAnnotationCollider> Trajectory;
  for (FEntranceCandidate* C = First; C != Last; ++C) {
    // Put back when a check fails, so an invalid result never shows a half-adjusted location.
    const FVector Saved = C->Location;
    bool bValid = bSlotFree;
    if (bValid) {
      // The box is built around the authored place and not the projected one, so it fixes the
      // height range of the ground trace whatever projection does.
      const FVector BoxMin = Saved - Context.SearchExtents;
      const FVector BoxMax = Saved + Context.SearchExtents;
      if (Request.bProjectNavigationLocation) {
        FNavLocation Projected;
        // Replaces the location with the point found on the navigation data; the checks that
        // follow work from there.
        if (Context.NavigationData && Context.NavigationData->ProjectPoint(C->Location, Projected, Context.SearchExtents)) {
          C->Location = Projected.Location;
        } else {
          bValid = false;
        }
      }
      if (bValid && Request.bCheckEntranceLocationOverlap) {
        TArray<FSmartObjectAnnotationCollider> Capsule{MakeUserCapsuleCollider(Context.UserCapsuleParams, C->Location, FacingOf(*C, SlotTransform).Quaternion())};
        if (OverlapColliders(World, Capsule, Context.TransitionTraceParams, Context.TransitionTraceQueryParams)) bValid = false;
      }
      if (bValid && Request.bTraceGroundLocation && C->bTraceGround) {
        FHitResult Hit;
        // Traces straight down at the current X and Y through the height of the search box: an
        // authored Z of 500 with a vertical extent of 100 traces from 600 to 400.
        const FVector Start(C->Location.X, C->Location.Y, BoxMax.Z);
        const FVector End(C->Location.X, C->Location.Y, BoxMin.Z);
        // Finding no ground in that range fails the candidate; it is not left hanging at its old
        // height.
        if (TraceGround(World, Context.GroundTraceParams, Context.GroundTraceQueryParams, Start, End, Hit) && Hit.bBlockingHit) {
          C->Location = Hit.ImpactPoint;
        } else {
          bValid = false;
        }
      }
      // Both the request and the annotation must ask for this check. The slot itself has no
      // annotation and so no trajectory to test.
      if (bValid && Request.bCheckTransitionTrajectory && C->bCheckTrajectory && C->Annotation) {
        Trajectory.clear();
        C->Annotation->GetTrajectoryColliders(SlotTransform, Context.UserCapsuleParams, Trajectory);
        if (OverlapColliders(World, Trajectory, Context.TransitionTraceParams, Context.TransitionTraceQueryParams)) bValid = false;
      }
      if (!bValid) C->Location = Saved;
    }
    FSmartObjectSlotEntranceLocationResult Result;
    Result.Location = C->Location;
    Result.Rotation = FacingOf(*C, SlotTransform);
    if (C->Annotation) Result.Tags = C->Annotation->Tags;
    Result.EntranceHandle = C->EntranceHandle;
    Result.bIsValid = bValid;
    if (Request.LocationType == ESmartObjectSlotNavigationLocationType::Exit) {
      // A user leaves facing away from the slot, so an entry yaw of 120 becomes 300. The angles
      // are brought into a 0 to 360 turn afterwards, which is done for exits only.
      Result.Rotation.Yaw += 180.0;
      Result.Rotation.Pitch = NormalizeAngle360(Result.Rotation.Pitch);
      Result.Rotation.Yaw = NormalizeAngle360(Result.Rotation.Yaw);
      Result.Rotation.Roll = NormalizeAngle360(Result.Rotation.Roll);
    }
    // The visitor returns false to end the search and true to see the next candidate.
    if (!Visitor(Result)) return;
  }
}

// ---- Subsystem ----

USmartObjectSubsystem* USmartObjectSubsystem::GetCurrent(const UWorld* World) {
  return World ? World->GetSubsystem<USmartObjectSubsystem>() : nullptr;
}

bool USmartObjectSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  if (!Super::ShouldCreateSubsystem(Outer)) return false;
  TArray<UClass*> Derived;
  GetDerivedClasses(GetClass(), Derived);
  // Only a class without subclasses is created, so a project's subclass takes the place of this
  // one and does not run beside it.
  return Derived.empty();
}

void USmartObjectSubsystem::Deinitialize() {
  // Drops the records without calling invalidation callbacks or touching the components. A
  // component that ends play later finds no record and clears its own handle.
  Objects.clear();
  Cells.clear();
  Super::Deinitialize();
}

uint64 USmartObjectSubsystem::CellOf(const FVector& Location) const {
  const auto X = static_cast<int64>(std::floor(Location.X / CellSize));
  const auto Y = static_cast<int64>(std::floor(Location.Y / CellSize));
  // X goes in the upper 32 bits and Y in the lower. The 32-bit casts keep a negative Y from
  // spreading its sign over X: cell (-1, 2) gives 0xFFFFFFFF00000002. Rounding down, not towards
  // zero, keeps the cells on both sides of the origin apart. FindSmartObjects builds its keys the
  // same way and must change along with this.
  return (static_cast<uint64>(static_cast<uint32>(X)) << 32) | static_cast<uint32>(Y);
}

bool USmartObjectSubsystem::RegisterSmartObject(USmartObjectComponent* Component) {
  // A component holds one handle, so a second registration is refused until the first is undone.
  if (!IsValid(Component) || Component->GetRegisteredHandle().IsValid()) return false;
  const USmartObjectDefinition* Definition = Component->GetDefinition();
  if (!Definition) {
    UE_LOG(LogSmartObject, Warning, "Attempting to register %s while its DefinitionAsset is not set.", *Component->GetName());
    return false;
  }
  const FSmartObjectHandle Handle{NextHandle++};
  // Creates the record and keeps a reference into the map, so nothing else may be added to Objects
  // until this function is done with it.
  FObjectRuntime& Object = Objects[Handle];
  Object.Component = Component;
  Object.Definition = Definition;
  // Taken once: the slot transforms, entrance locations and grid cell below all derive from this
  // value and do not follow a component that moves afterwards.
  Object.Transform = Component->GetComponentTransform();
  Object.Cell = CellOf(Object.Transform.GetLocation());
  Object.Slots.resize(Definition->GetSlots().size());
  for (int32 I = 0; I < Num(Object.Slots); ++I) {
    const FSmartObjectSlotDefinition& Slot = Definition->GetSlots()[I];
    // Such a slot refuses claims until SetSlotEnabled turns it on.
    if (!Slot.bEnabled) Object.Slots[I].State = ESmartObjectSlotState::Disabled;
    Object.SlotTransforms.push_back(*Definition->GetSlotWorldTransform(I, Object.Transform));
    // One location per data item, including items that are not entrances, which keep the zero
    // vector. That way the index into Slot.Data also fits this list, as VisitSlotEntranceLocations
    // expects.
    TArray<FVector>& DataLocations = Object.SlotDataLocations.emplace_back(Slot.Data.size(), FVector::ZeroVector);
    for (int32 Item = 0; Item < Num(Slot.Data); ++Item) {
      if (const auto* Entrance = Slot.Data[Item].GetPtr<FSmartObjectSlotEntranceAnnotation>()) {
        DataLocations[Item] = Object.SlotTransforms.back().TransformPosition(Entrance->Offset);
      }
    }
    for (const FInstancedStruct& Item : Slot.Data) {
      // State data goes into the slot's runtime list, which is the one MutateSlotData hands out.
      if (Item.GetPtr<FSmartObjectSlotStateData>()) Object.Slots[I].StateData.push_back(Item);
    }
  }
  // The location is stored with the handle so that a box query can test it without looking up the
  // record.
  Cells[Object.Cell].push_back({Handle, Object.Transform.GetLocation()});
  Component->SetRegisteredHandle(Handle);
  return true;
}

bool USmartObjectSubsystem::UnregisterSmartObject(USmartObjectComponent* Component) {
  if (!Component) return false;
  const FSmartObjectHandle Handle = Component->GetRegisteredHandle();
  FObjectRuntime* Object = FindObject(Handle);
  if (!Object) return false;
  for (int32 I = 0; I < Num(Object->Slots); ++I) InvalidateSlot(Handle, I, ESmartObjectSlotState::Invalid);
  // An invalidation callback may have unregistered the object already.
  Object = FindObject(Handle);
  if (!Object) return true;
  if (auto It = Cells.find(Object->Cell); It != Cells.end()) {
    TArray<FCellEntry>& Cell = It.value();
    // An object sits in exactly one cell, the one stored at registration, so only that cell is
    // searched. Emptied cells are removed, because FindSmartObjects weighs its query against the
    // number of cells.
    std::erase_if(Cell, [Handle](const FCellEntry& Entry) { return Entry.Handle == Handle; });
    if (Cell.empty()) Cells.erase(It);
  }
  Objects.erase(Handle);
  // With the handle cleared, the component may be registered again and gets a new handle.
  Component->InvalidateRegisteredHandle();
  return true;
}

// The pointer leads into the map's storage. MarkSlotAsClaimed and SetSlotEnabled therefore look
// the object up again after an invalidation, whose callback may have removed it.
USmartObjectSubsystem::FObjectRuntime* USmartObjectSubsystem::FindObject(FSmartObjectHandle Handle) {
  auto It = Objects.find(Handle);
  return It != Objects.end() ? &It.value() : nullptr;
}
const USmartObjectSubsystem::FObjectRuntime* USmartObjectSubsystem::FindObject(FSmartObjectHandle Handle) const {
  auto It = Objects.find(Handle);
  return It != Objects.end() ? &It->second : nullptr;
}

bool USmartObjectSubsystem::IsSmartObjectValid(FSmartObjectHandle Handle) const { return FindObject(Handle) != nullptr; }

USmartObjectComponent* USmartObjectSubsystem::GetSmartObjectComponentByHandle(FSmartObjectHandle Handle) const {
  const FObjectRuntime* Object = FindObject(Handle);
  return Object ? Object->Component.Get() : nullptr;
}

void USmartObjectSubsystem::GetAllSlots(FSmartObjectHandle Handle, TArray<FSmartObjectSlotHandle>& OutSlots) const {
  // An unknown handle leaves the list empty. Disabled and claimed slots are listed like free ones.
  OutSlots.clear();
  if (const FObjectRuntime* Object = FindObject(Handle)) {
    for (int32 I = 0; I < Num(Object->Slots); ++I) OutSlots.emplace_back(Handle, I);
  }
}

ESmartObjectSlotState USmartObjectSubsystem::GetSlotState(const FSmartObjectSlotHandle& SlotHandle) const {
  const FObjectRuntime* Object = FindObject(SlotHandle.SmartObjectHandle);
  // Invalid is the answer for an unknown object or an index out of range, so callers need no
  // separate check.
  if (!Object || SlotHandle.SlotIndex < 0 || SlotHandle.SlotIndex >= Num(Object->Slots)) return ESmartObjectSlotState::Invalid;
  return Object->Slots[SlotHandle.SlotIndex].State;
}

std::optional<FTransform> USmartObjectSubsystem::GetSlotTransform(const FSmartObjectSlotHandle& SlotHandle) const {
  const FObjectRuntime* Object = FindObject(SlotHandle.SmartObjectHandle);
  if (!Object || SlotHandle.SlotIndex < 0 || SlotHandle.SlotIndex >= Num(Object->SlotTransforms)) return std::nullopt;
  return Object->SlotTransforms[SlotHandle.SlotIndex];
}

bool USmartObjectSubsystem::GetSlotSearchData(const FSmartObjectSlotHandle& SlotHandle, FSmartObjectSlotSearchData& Out) const {
  const FObjectRuntime* Object = FindObject(SlotHandle.SmartObjectHandle);
  if (!Object || SlotHandle.SlotIndex < 0 || SlotHandle.SlotIndex >= Num(Object->SlotTransforms)) return false;
  Out.Definition = Object->Definition->GetSlot(SlotHandle.SlotIndex);
  // The caller gets pointers into the object's record, not copies. They spare a search the
  // recomputation but must not be kept across registering or unregistering objects.
  Out.Transform = &Object->SlotTransforms[SlotHandle.SlotIndex];
  Out.EntranceLocations = &Object->SlotDataLocations[SlotHandle.SlotIndex];
  return Out.Definition != nullptr;
}

const FSmartObjectSlotDefinition* USmartObjectSubsystem::GetSlotDefinition(const FSmartObjectSlotHandle& SlotHandle) const {
  const FObjectRuntime* Object = FindObject(SlotHandle.SmartObjectHandle);
  return Object ? Object->Definition->GetSlot(SlotHandle.SlotIndex) : nullptr;
}

// Claims a free slot, or takes over a held one when the new priority is higher. The returned
// handle carries a fresh user id, and the other claim methods accept it only while the slot still
// holds that id. Every refusal returns the invalid handle.
FSmartObjectClaimHandle USmartObjectSubsystem::MarkSlotAsClaimed(const FSmartObjectSlotHandle& SlotHandle,
                                                                 ESmartObjectClaimPriority Priority,
                                                                 const FInstancedStruct& UserData) {
  FObjectRuntime* Object = FindObject(SlotHandle.SmartObjectHandle);
  if (!Object || Priority == ESmartObjectClaimPriority::None || SlotHandle.SlotIndex < 0 ||
      SlotHandle.SlotIndex >= Num(Object->Slots)) {
    return FSmartObjectClaimHandle::InvalidHandle;
  }
  FSlotRuntime* Slot = &Object->Slots[SlotHandle.SlotIndex];
  if (Slot->State == ESmartObjectSlotState::Disabled || Slot->State == ESmartObjectSlotState::Invalid) {
    return FSmartObjectClaimHandle::InvalidHandle;
  }
  if (Slot->State != ESmartObjectSlotState::Free) {
    // Only a strictly higher priority takes a slot over; between equals the first user keeps it.
    if (Slot->ClaimPriority >= Priority) return FSmartObjectClaimHandle::InvalidHandle;
    // Frees the slot and tells its old user, with Claimed as the reason, before the new claim is
    // written.
    InvalidateSlot(SlotHandle.SmartObjectHandle, SlotHandle.SlotIndex, ESmartObjectSlotState::Claimed);
    // The old user's callback may have unregistered the object or claimed the slot again.
    Object = FindObject(SlotHandle.SmartObjectHandle);
    if (!Object) return FSmartObjectClaimHandle::InvalidHandle;
    Slot = &Object->Slots[SlotHandle.SlotIndex];
    if (Slot->State != ESmartObjectSlotState::Free) return FSmartObjectClaimHandle::InvalidHandle;
  }
  FSmartObjectClaimHandle Claim;
  Claim.SmartObjectHandle = SlotHandle.SmartObjectHandle;
  Claim.SlotHandle = SlotHandle;
  Claim.UserId = NextUserId++;
  // User id 0 marks a slot nobody holds, so the counter skips it when it wraps.
  if (NextUserId == 0) NextUserId = 1;
  Slot->State = ESmartObjectSlotState::Claimed;
  Slot->ClaimPriority = Priority;
  Slot->UserId = Claim.UserId;
  Slot->UserData = UserData;
  // A new claim starts without a callback; its user registers one afterwards with the handle
  // returned here.
  Slot->OnInvalidated.Unbind();
  return Claim;
}

USmartObjectSubsystem::FSlotRuntime* USmartObjectSubsystem::FindClaimedSlot(const FSmartObjectClaimHandle& ClaimHandle) {
  // Reuses the const lookup. Casting the const away is valid because this object is not const
  // here.
  return const_cast<FSlotRuntime*>(std::as_const(*this).FindClaimedSlot(ClaimHandle));
}
const USmartObjectSubsystem::FSlotRuntime* USmartObjectSubsystem::FindClaimedSlot(const FSmartObjectClaimHandle& ClaimHandle) const {
  if (!ClaimHandle.IsValid()) return nullptr;
  const FObjectRuntime* Object = FindObject(ClaimHandle.SlotHandle.SmartObjectHandle);
  if (!Object || ClaimHandle.SlotHandle.SlotIndex >= Num(Object->Slots)) return nullptr;
  const FSlotRuntime& Slot = Object->Slots[ClaimHandle.SlotHandle.SlotIndex];
  // The id comparison rejects outdated handles: if user 5 lost the slot to user 6, the handle with
  // id 5 finds nothing even though the slot is claimed.
  return Slot.UserId == ClaimHandle.UserId && Slot.State != ESmartObjectSlotState::Free ? &Slot : nullptr;
}

bool USmartObjectSubsystem::MarkSlotAsFree(const FSmartObjectClaimHandle& ClaimHandle) {
  FSlotRuntime* Slot = FindClaimedSlot(ClaimHandle);
  if (!Slot) return false;
  // The user gives the slot up by itself, so its callback is removed without being called. A
  // second release with the same handle finds no claim and returns false.
  Slot->State = ESmartObjectSlotState::Free;
  Slot->ClaimPriority = ESmartObjectClaimPriority::None;
  Slot->UserId = 0;
  Slot->UserData.Reset();
  Slot->OnInvalidated.Unbind();
  return true;
}

bool USmartObjectSubsystem::IsClaimedSmartObjectValid(const FSmartObjectClaimHandle& ClaimHandle) const {
  return FindClaimedSlot(ClaimHandle) != nullptr;
}

const FInstancedStruct* USmartObjectSubsystem::GetUserData(const FSmartObjectClaimHandle& ClaimHandle) const {
  const FSlotRuntime* Slot = FindClaimedSlot(ClaimHandle);
  return Slot ? &Slot->UserData : nullptr;
}

const USmartObjectBehaviorDefinition* USmartObjectSubsystem::GetBehaviorDefinition(const FSmartObjectClaimHandle& ClaimHandle,
                                                                                   const UClass* DefinitionClass) const {
  if (!FindClaimedSlot(ClaimHandle) || !DefinitionClass) return nullptr;
  const FObjectRuntime* Object = FindObject(ClaimHandle.SlotHandle.SmartObjectHandle);
  const FSmartObjectSlotDefinition* Slot = Object->Definition->GetSlot(ClaimHandle.SlotHandle.SlotIndex);
  // The slot's own behaviours are searched before the definition's defaults, so a slot can
  // override a default of the same class. Within a list the first match wins, and subclasses of
  // the class asked for match too.
  for (const TArray<TObjectPtr<USmartObjectBehaviorDefinition>>* List :
       {&Slot->BehaviorDefinitions, &Object->Definition->DefaultBehaviorDefinitions}) {
    for (const TObjectPtr<USmartObjectBehaviorDefinition>& Behavior : *List) {
      if (Behavior && Behavior->IsA(DefinitionClass)) return Behavior.Get();
    }
  }
  return nullptr;
}

USmartObjectComponent* USmartObjectSubsystem::GetSmartObjectComponent(const FSmartObjectClaimHandle& ClaimHandle) const {
  return FindClaimedSlot(ClaimHandle) ? GetSmartObjectComponentByHandle(ClaimHandle.SlotHandle.SmartObjectHandle) : nullptr;
}

bool USmartObjectSubsystem::RegisterSlotInvalidationCallback(const FSmartObjectClaimHandle& ClaimHandle,
                                                             const FOnSlotInvalidated& Callback) {
  FSlotRuntime* Slot = FindClaimedSlot(ClaimHandle);
  if (!Slot) return false;
  // A claim has room for one callback; registering again replaces the earlier one.
  Slot->OnInvalidated = Callback;
  return true;
}

bool USmartObjectSubsystem::UnregisterSlotInvalidationCallback(const FSmartObjectClaimHandle& ClaimHandle) {
  // Also for a claim that was just released: its slot keeps no callback either way.
  FSlotRuntime* Slot = FindClaimedSlot(ClaimHandle);
  if (!Slot) return false;
  Slot->OnInvalidated.Unbind();
  return true;
}

void USmartObjectSubsystem::InvalidateSlot(FSmartObjectHandle Handle, int32 SlotIndex, ESmartObjectSlotState Reason) {
  FObjectRuntime* Object = FindObject(Handle);
  if (!Object || SlotIndex < 0 || SlotIndex >= Num(Object->Slots)) return;
  FSlotRuntime& Slot = Object->Slots[SlotIndex];
  // Only a slot in use has a user to tell. Free and disabled slots are left as they are.
  if (Slot.State != ESmartObjectSlotState::Claimed && Slot.State != ESmartObjectSlotState::Occupied) return;
  FSmartObjectClaimHandle Claim;
  Claim.SmartObjectHandle = Handle;
  Claim.SlotHandle = {Handle, SlotIndex};
  // Read before the slot is cleared below, so the callback receives the same id its user was
  // given. By then the claim has ended, and GetUserData with that handle returns null.
  Claim.UserId = Slot.UserId;
  // The slot is free before the user hears of it: its callback may release or claim again.
  FOnSlotInvalidated Callback = std::move(Slot.OnInvalidated);
  // A delegate that was moved from is not certain to be empty, so it is unbound explicitly.
  Slot.OnInvalidated.Unbind();
  Slot.State = ESmartObjectSlotState::Free;
  Slot.ClaimPriority = ESmartObjectClaimPriority::None;
  Slot.UserId = 0;
  Slot.UserData.Reset();
  // Must stay the last step: the callback may unregister the object, after which Slot no longer
  // refers to anything.
  Callback.ExecuteIfBound(Claim, Reason);
}

bool USmartObjectSubsystem::SetSlotEnabled(const FSmartObjectSlotHandle& SlotHandle, bool bEnabled) {
  FObjectRuntime* Object = FindObject(SlotHandle.SmartObjectHandle);
  if (!Object || SlotHandle.SlotIndex < 0 || SlotHandle.SlotIndex >= Num(Object->Slots)) return false;
  if (!bEnabled) {
    // Ends a current claim with Disabled as the reason; a free slot passes through unchanged.
    InvalidateSlot(SlotHandle.SmartObjectHandle, SlotHandle.SlotIndex, ESmartObjectSlotState::Disabled);
    if ((Object = FindObject(SlotHandle.SmartObjectHandle))) {
      Object->Slots[SlotHandle.SlotIndex].State = ESmartObjectSlotState::Disabled;
    }
  } else if (Object->Slots[SlotHandle.SlotIndex].State == ESmartObjectSlotState::Disabled) {
    // Only a disabled slot becomes free. Enabling one that is claimed leaves the claim alone, and
    // the call still returns true.
    Object->Slots[SlotHandle.SlotIndex].State = ESmartObjectSlotState::Free;
  }
  return true;
}

void USmartObjectSubsystem::MutateSlotData(const FSmartObjectSlotHandle& SlotHandle,
                                           const std::function<void(const FSmartObjectSlotView&)>& Function) {
  FObjectRuntime* Object = FindObject(SlotHandle.SmartObjectHandle);
  if (!Object || SlotHandle.SlotIndex < 0 || SlotHandle.SlotIndex >= Num(Object->Slots) || !Function) return;
  // The function runs at once on the slot's stored data, not on a copy. The view holds a pointer
  // into the record, so it must not be kept after the call. An unknown slot or an empty function
  // does nothing.
  Function(FSmartObjectSlotView{SlotHandle, &Object->Slots[SlotHandle.SlotIndex].StateData});
}

void USmartObjectSubsystem::FindSmartObjects(const FBox& QueryBox, TArray<FSmartObjectHandle>& OutHandles) const {
  OutHandles.clear();
  // Rounded down as in CellOf, so the box covers the cells its corners fall in, both ends
  // included.
  const auto MinX = static_cast<int64>(std::floor(QueryBox.Min.X / CellSize));
  const auto MaxX = static_cast<int64>(std::floor(QueryBox.Max.X / CellSize));
  const auto MinY = static_cast<int64>(std::floor(QueryBox.Min.Y / CellSize));
  const auto MaxY = static_cast<int64>(std::floor(QueryBox.Max.Y / CellSize));
  // A box far wider than the index asks about every object instead of every empty cell.
  if ((MaxX - MinX + 1) * (MaxY - MinY + 1) > static_cast<int64>(Cells.size())) {
    for (const auto& [Handle, Object] : Objects) {
      if (QueryBox.IsInsideOrOn(Object.Transform.GetLocation())) OutHandles.push_back(Handle);
    }
    return;
  }
  for (int64 X = MinX; X <= MaxX; ++X) {
    for (int64 Y = MinY; Y <= MaxY; ++Y) {
      const uint64 Key = (static_cast<uint64>(static_cast<uint32>(X)) << 32) | static_cast<uint32>(Y);
      auto It = Cells.find(Key);
      if (It == Cells.end()) continue;
      for (const FCellEntry& Entry : It->second) {
        // A cell only narrows the search: it may reach past the box and says nothing of height, so
        // each location is still tested in full.
        if (QueryBox.IsInsideOrOn(Entry.Location)) OutHandles.push_back(Entry.Handle);
      }
    }
  }
}

bool USmartObjectSubsystem::FindEntranceLocationForSlot(const FSmartObjectSlotHandle& SlotHandle,
                                                        const FSmartObjectSlotEntranceLocationRequest& Request,
                                                        FSmartObjectSlotEntranceLocationResult& OutResult) const {
  const FObjectRuntime* Object = FindObject(SlotHandle.SmartObjectHandle);
  const FSmartObjectSlotDefinition* Slot = Object ? Object->Definition->GetSlot(SlotHandle.SlotIndex) : nullptr;
  if (!Slot) return false;
  // May be null while the record still exists; the checks then run without an owner to ignore.
  const USmartObjectComponent* Component = Object->Component.Get();
  FSmartObjectValidationContext Context;
  if (!Context.Init(GetWorld(), Request, Component ? Component->GetOwner() : nullptr)) return false;
  bool bFound = false;
  QD::SmartObject::VisitSlotEntranceLocations(
      GetWorld(), Context, Request, SlotHandle, *Slot, Object->SlotTransforms[SlotHandle.SlotIndex], {},
      [&](const FSmartObjectSlotEntranceLocationResult& Result) {
        // Returning true moves on past an invalid candidate. The first valid one is copied out and
        // ends the search, so OutResult keeps its old contents when nothing is found.
        if (!Result.bIsValid) return true;
        OutResult = Result;
        bFound = true;
        return false;
      },
      &Object->SlotDataLocations[SlotHandle.SlotIndex]);
  return bFound;
}
