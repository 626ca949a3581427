/*
 * Reads and writes typed values through providers during a tick. ReadTyped and WriteTyped hand the
 * provider to ResolveProvider, which first checks that the caller's view belongs to the callback
 * now running, then follows parameter bindings up through the calling scopes to a concrete
 * provider. That provider is evaluated with the view of the scope where it was bound, and
 * TraceAccess records the outcome, failures included. Resolving also counts against a budget kept
 * in the callback scope and refuses writes while a pure read is in progress.
 */
#include "BtProvider.h"

#include "BtContext.h"
#include "BtDefinition.h"
#include "BtNodeHost.h"
#include "BtParameters.h"
#include "Core/Math/MathUtility.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// Reads and writes draw on the same budget: access 256 in a scope still goes through, and access
// 257 is refused.
constexpr int32 MaxProviderAccessesPerScope = 256;
// Bounds the walk along bindings, so parameters bound to each other in a circle end in a failure
// and not an endless loop.
constexpr int32 MaxForwardingSteps = 128;

bool IsLiveObject(const UObject* Object) { return Object && IsValid(Object); }
// An actor being destroyed can still be a valid object, so it needs the second test.
bool IsLiveActor(const AActor* Actor) { return IsLiveObject(Actor) && !Actor->IsActorBeingDestroyed(); }

// Acceptance and text of each value type.
bool Accept(const FVector& V) { return !V.ContainsNaN(); }
bool Accept(AActor* V) { return IsLiveActor(V); }
bool Accept(UObject* V) { return IsLiveObject(V); }
bool Accept(UClass* V) { return IsLiveObject(V); }
bool Accept(bool) { return true; }
bool Accept(int32) { return true; }
bool Accept(double V) { return FMath::IsFinite(V); }
bool Accept(FName) { return true; }
// Zero seconds is accepted; negative and non-finite durations are not.
bool Accept(const FBtDuration& V) { return FMath::IsFinite(V.Seconds) && V.Seconds >= 0.0; }
bool Accept(const FGameplayTag&) { return true; }
bool Accept(const FGameplayTagContainer&) { return true; }

FString ToText(const FVector& V) { return FString::Printf("X=%3.3f Y=%3.3f Z=%3.3f", V.X, V.Y, V.Z); }
FString ToText(const UObject* V) { return QDBehaviorTree::PathNameOrNone(V); }
FString ToText(bool V) { return V ? "true" : "false"; }
FString ToText(int32 V) {
  char Digits[16];
  // to_chars writes no terminator, so the length comes from the end pointer. The longest value,
  // -2147483648, takes 11 of the 16 characters.
  return FString(std::string_view(Digits, static_cast<std::size_t>(std::to_chars(Digits, Digits + sizeof(Digits), V).ptr - Digits)));
}
FString ToText(double V) { return FString::Printf("%f", V); }
FString ToText(FName V) { return V.ToString(); }
FString ToText(const FBtDuration& V) { return FString::Printf("%f", V.Seconds); }
FString ToText(const FGameplayTag& V) { return V.ToString(); }
FString ToText(const FGameplayTagContainer& V) { return V.ToStringSimple(); }

UBtNodeHost* InstanceOf(const FBtProviderContext& Inputs) { return Inputs.Instance.Get(); }

template <typename TProvider, typename TValue>
bool ReadTyped(TProvider* Self, const FBtProviderContext& Inputs, TValue& OutValue) {
  // The output is cleared first and set only after the value is accepted, so a failed read leaves
  // a default value and not a stale or partial one.
  OutValue = TValue{};
  FBtResolvedProvider Resolved = QDBehaviorTree::ResolveProvider(Self, Inputs, false);
  bool bOk = false;
  TValue Value{};
  if (TProvider* Concrete = Cast<TProvider>(Resolved.Concrete)) {
    // Covers the evaluation and whatever it calls, so a provider that tries to write while it is
    // being read is refused by ResolveProvider.
    QDBehaviorTree::FBtPureReadScope PureRead(Resolved.View);
    bOk = Concrete->Evaluate(Resolved.View, Value) && Accept(Value);
  }
  if (bOk) OutValue = Value;
  // A failed resolution is traced as well, and its detail tells where the chain stopped.
  if (IsInGameThread()) QDBehaviorTree::TraceAccess(Inputs, false, bOk, Resolved.Detail, bOk ? ToText(OutValue) : FString("Read failed"));
  return bOk;
}

template <typename TSlot, typename TValue>
bool WriteTyped(TSlot* Self, const FBtProviderContext& Inputs, const TValue& Value) {
  FBtResolvedProvider Resolved = QDBehaviorTree::ResolveProvider(Self, Inputs, true);
  bool bOk = false;
  if (TSlot* Concrete = Cast<TSlot>(Resolved.Concrete)) {
    // The value is checked before the slot sees it, so a null object or a non-finite number is
    // refused here; ClearSlot is the way to write null.
    bOk = Accept(Value) && Concrete->EvaluateWrite(Resolved.View, Value);
  }
  if (IsInGameThread()) QDBehaviorTree::TraceAccess(Inputs, true, bOk, Resolved.Detail, ToText(Value));
  return bOk;
}

}  // namespace

// A provider counts as a parameter once UBtParameters::Register has set its schema.
bool UBtProvider::IsParameter() const { return Schema.Get() != nullptr; }

namespace QDBehaviorTree {

// Pure reads nest, so the host keeps a depth and not a flag: when an inner read ends and the depth
// goes from 2 to 1, writes stay forbidden.
FBtPureReadScope::FBtPureReadScope(const FBtProviderContext& Inputs) : Instance(InstanceOf(Inputs)) {
  if (Instance) Instance->AddPureReadDepth(1);
}
FBtPureReadScope::~FBtPureReadScope() {
  if (Instance) Instance->AddPureReadDepth(-1);
}

// On success Concrete is set, and View holds the scope in which it must be evaluated. On failure
// Concrete stays unset and Detail holds the reason, after any steps already followed.
FBtResolvedProvider ResolveProvider(UBtProvider* Provider, const FBtProviderContext& Inputs, bool bWrite) {
  FBtResolvedProvider Out;
  UBtNodeHost* Instance = InstanceOf(Inputs);
  // A view is good only within the callback it was made for. One kept for later fails on the
  // scope's serial even when the same occurrence is running again, and one with another host's
  // context fails too.
  if (!IsInGameThread() || !Instance || !Instance->IsTicking() || Inputs.Context.Get() != Instance->GetContext() ||
      Inputs.Occurrence < 0 || Instance->GetScope().Occurrence != Inputs.Occurrence ||
      Instance->GetScope().Serial != Inputs.ScopeSerial) {
    Out.Detail = "Expired or foreign provider context";
    return Out;
  }
  FBtCallbackScope& Scope = Instance->GetMutableScope();
  // This comes before the counter, so a write refused here uses none of the budget.
  if (bWrite && (!Scope.bWorkAllowed || Inputs.bPureRead || Instance->GetPureReadDepth() > 0)) {
    Out.Detail = "Write forbidden in a pure check/read, or provider access budget exceeded";
    return Out;
  }
  if (++Scope.ProviderAccesses > MaxProviderAccessesPerScope) {
    Out.Detail = "Write forbidden in a pure check/read, or provider access budget exceeded";
    return Out;
  }
  if (Instance->IsTrackingOwner() && !Instance->IsOwnerValid()) {
    Out.Detail = "Provider owner invalidated";
    return Out;
  }
  Out.View = Inputs;
  UBtDefinition* Definition = Instance->GetDefinition();
  UBtProvider* Current = Provider;
  // Fixed by the first provider; each later link must have the same value type, so the final cast
  // can rely on it.
  const EBtValueType ChainType = Provider ? Provider->GetValueType() : EBtValueType::Invalid;
  for (int32 Step = 0; Step < MaxForwardingSteps && Current && IsValid(Current); ++Step) {
    // In a write, each link must be writable, the parameters in between included: a read-only
    // input cannot pass on write access to the slot bound to it.
    if (Current->GetValueType() != ChainType || (bWrite && !Current->IsWritable())) {
      Out.Detail += " -> Type or writable capability mismatch";
      return Out;
    }
    if (!Current->IsParameter()) {
      Current->GetClass()->GetFName().AppendString(Out.Detail);
      Out.Concrete = Current;
      return Out;
    }
    const int32 Count = Definition ? Num(Definition->Occurrences) : 0;
    int32 Call = Out.View.Scope;
    // Climbs from the current scope to the nearest call whose schema declares this parameter. When
    // a subtree calls itself, this finds the innermost call first.
    while (Call >= 0 && Call < Count && Definition->Occurrences[Call].Schema.Get() != Current->Schema.Get()) {
      Call = Definition->Occurrences[Call].Scope;
    }
    // While work is allowed, the call must also be active; an activation id of 0 means its frame
    // is gone.
    if (Call < 0 || Call >= Count || (Scope.bWorkAllowed && Instance->GetActivationId(Call) == 0)) {
      Out.Detail += "Missing or expired parameter frame";
      return Out;
    }
    const FBtNodeOccurrence& Occurrence = Definition->Occurrences[Call];
    const FBtParameterBinding* Binding = nullptr;
    for (const FBtParameterBinding& B : Occurrence.Bindings) {
      if (B.Parameter.Get() == Current) {
        Binding = &B;
        break;
      }
    }
    if (!Binding) {
      Out.Detail += "Missing binding";
      return Out;
    }
    // Adds one step to the trail, such as Root/Attack[7:12].Target for call 7 in activation 12.
    Out.Detail += FString::Printf("%s[%d:%lld].%s -> ", Occurrence.Path.c_str(), Call,
                                  static_cast<long long>(Instance->GetActivationId(Call)),
                                  Current->GetParameterName().ToString().c_str());
    // The bound value belongs to the caller, so the search goes on from the caller's scope. If
    // call 7 was made from scope 2, the next parameter is looked up from 2; staying at 7 could
    // find the same frame again.
    Out.View.Scope = Binding->CallerScope;
    Current = Binding->Value;
  }
  // Reached with a null or invalid provider, at the start or as a bound value, and when the
  // forwarding steps run out.
  Out.Detail += "Missing provider or forwarding depth exceeded";
  return Out;
}

void TraceAccess(const FBtProviderContext& Inputs, bool bWrite, bool bSuccess, const FString& Detail,
                 const FString& ValueText) {
  UBtNodeHost* Instance = InstanceOf(Inputs);
  if (!Instance) return;
  const EBtTraceKind ScopeKind = Instance->GetScope().Kind;
  // "<scope kind>: <detail> = <value>", of which the trace keeps the first MaxTraceDetailLength
  // bytes: built on the stack, as every read and write of a tick writes one.
  char Text[UBtNodeHost::MaxTraceDetailLength];
  std::size_t Length = 0;
  auto Append = [&Text, &Length](std::string_view Part) {
    // Takes only what still fits, so a long detail is cut and later parts add nothing once the
    // buffer is full.
    const std::size_t Taken = std::min(Part.size(), sizeof(Text) - Length);
    std::memcpy(Text + Length, Part.data(), Taken);
    Length += Taken;
  };
  Append("EBtTraceKind::");
  Append(LexTraceKindName(ScopeKind));
  Append(": ");
  Append(std::string_view(Detail).substr(0, 4096));
  Append(" = ");
  Append(std::string_view(ValueText).substr(0, 512));
  const bool bValid = Inputs.Occurrence >= 0 && Inputs.Occurrence < Instance->NumRecords();
  // The text is never empty, so UBtInstance::Trace stores these events in its wide form.
  Instance->Trace(bValid ? Inputs.Occurrence : -1, bWrite ? EBtTraceKind::ProviderWrite : EBtTraceKind::ProviderRead,
                  bSuccess ? EBtResult::Success : EBtResult::Failure, EBtExitReason::Succeeded,
                  std::string_view(Text, Length));
  // The scope is compared again so that the entry is recorded only for the occurrence whose
  // callback is running.
  if (Instance->IsDebugCaptureEnabled() && bValid && Instance->GetScope().Occurrence == Inputs.Occurrence) {
    const FString ScopeName = LexTraceKindFullName(ScopeKind);
    Instance->RecordDebugEntry(Inputs.Occurrence, FString(bWrite ? "Write " : "Read ") + Detail,
                               ScopeName + (bSuccess ? ": " : ": failed - ") + ValueText, -1.0, 0.0);
  }
}

}  // namespace QDBehaviorTree

// Defines the shared behavior of one value type. The base Evaluate answers only for constants, so
// another kind of provider must override it or its reads fail. Read and Write go through
// resolution, while Evaluate is called on the provider already resolved. CopyTo needs a slot of
// the same value type and writes only after a good read; a full copy therefore uses two accesses
// of the budget and leaves two trace events.
#define QD_BT_IMPLEMENT_VALUE_TYPE(TypeName, TValue)                                                        \
  UBt##TypeName##Provider* UBt##TypeName##Provider::Constant(TValue Value) {                                \
    UBt##TypeName##Provider* Provider = NewObject<UBt##TypeName##Provider>(GetTransientPackage());          \
    Provider->bConstant = true;                                                                             \
    Provider->ConstantValue = Value;                                                                        \
    return Provider;                                                                                        \
  }                                                                                                         \
  bool UBt##TypeName##Provider::Evaluate(const FBtProviderContext&, TValue& OutValue) {                     \
    if (!bConstant) return false;                                                                           \
    OutValue = ConstantValue;                                                                               \
    return true;                                                                                            \
  }                                                                                                         \
  bool UBt##TypeName##Provider::Read(const FBtProviderContext& Inputs, TValue& OutValue) {                  \
    return ReadTyped(this, Inputs, OutValue);                                                               \
  }                                                                                                         \
  bool UBt##TypeName##Provider::CopyTo(const FBtProviderContext& Inputs, UBtProvider* Destination) {        \
    UBt##TypeName##Slot* Slot = Cast<UBt##TypeName##Slot>(Destination);                                    \
    if (!Slot) return false;                                                                                \
    TValue Value{};                                                                                         \
    if (!Read(Inputs, Value)) return false;                                                                 \
    return Slot->Write(Inputs, Value);                                                                      \
  }                                                                                                         \
  bool UBt##TypeName##Slot::Write(const FBtProviderContext& Inputs, TValue Value) {                         \
    return WriteTyped(this, Inputs, Value);                                                                 \
  }                                                                                                         \
  QD_IMPLEMENT_CLASS(UBt##TypeName##Provider, QDBehaviorTree) {                                             \
    R.Property("ConstantValue", &UBt##TypeName##Provider::ConstantValue);                                   \
  }                                                                                                         \
  QD_IMPLEMENT_CLASS(UBt##TypeName##Slot, QDBehaviorTree) {}

QD_BT_IMPLEMENT_VALUE_TYPE(Vector, FVector)
QD_BT_IMPLEMENT_VALUE_TYPE(Actor, AActor*)
QD_BT_IMPLEMENT_VALUE_TYPE(Object, UObject*)
QD_BT_IMPLEMENT_VALUE_TYPE(Class, UClass*)
QD_BT_IMPLEMENT_VALUE_TYPE(Bool, bool)
QD_BT_IMPLEMENT_VALUE_TYPE(Int, int32)
QD_BT_IMPLEMENT_VALUE_TYPE(Float, double)
QD_BT_IMPLEMENT_VALUE_TYPE(Name, FName)
QD_BT_IMPLEMENT_VALUE_TYPE(Duration, FBtDuration)
QD_BT_IMPLEMENT_VALUE_TYPE(Tag, FGameplayTag)
QD_BT_IMPLEMENT_VALUE_TYPE(Tags, FGameplayTagContainer)

namespace {
// Writes null straight to the resolved slot. WriteTyped cannot do this, since Accept refuses null
// objects; the checks on scope, budget and write access still apply.
template <typename TSlot>
bool ClearSlot(TSlot* Slot, const FBtProviderContext& Inputs, const char* Text) {
  if (!Slot) return false;
  FBtResolvedProvider Resolved = QDBehaviorTree::ResolveProvider(Slot, Inputs, true);
  bool bOk = false;
  if (TSlot* Concrete = Cast<TSlot>(Resolved.Concrete)) bOk = Concrete->EvaluateWrite(Resolved.View, nullptr);
  if (IsInGameThread()) QDBehaviorTree::TraceAccess(Inputs, true, bOk, Resolved.Detail, Text);
  return bOk;
}
}  // namespace

bool BtClearActorSlot(UBtActorSlot* Slot, const FBtProviderContext& Inputs) { return ClearSlot(Slot, Inputs, "Clear actor"); }
bool BtClearObjectSlot(UBtObjectSlot* Slot, const FBtProviderContext& Inputs) {
  return ClearSlot(Slot, Inputs, "Clear object");
}

bool UBtCurrentLocationProvider::Evaluate(const FBtProviderContext& Inputs, FVector& OutValue) {
  UBtContext* Context = Inputs.Context;
  AActor* Owner = Context ? Cast<AActor>(Context->Owner.Get()) : nullptr;
  if (!IsLiveActor(Owner)) return false;
  // An actor without a root component has no location to ask for, so the read succeeds with the
  // zero vector. Only a missing, non-actor or dying owner makes it fail.
  OutValue = Owner->GetRootComponent() ? Owner->GetActorLocation() : FVector::ZeroVector;
  return true;
}

QD_IMPLEMENT_CLASS(UBtProvider, QDBehaviorTree) {
  R.ClassFlags(CLASS_Abstract);
  QD_PROPERTY(R, bWritable);
  QD_PROPERTY(R, bConstant);
  QD_PROPERTY(R, Schema);
  QD_PROPERTY(R, ParameterName);
}

QD_IMPLEMENT_CLASS(UBtCurrentLocationProvider, QDBehaviorTree) {}

QD_IMPLEMENT_STRUCT(FBtProviderContext, QDBehaviorTree) {
  QD_PROPERTY(R, Context);
  QD_PROPERTY(R, Instance);
}
