/*
 * Gives the behavior tree types their printable names and their reflection data, and holds a few
 * helpers the plugin shares: text cutting, object paths, a stable hash of a guid and the test for
 * a usable class. The functions keep no state. Enum names and numbers are written out by hand, so
 * a change to an enum has to be repeated here, for trace kinds in two places.
 */
#include "BtTypes.h"

#include <cstring>

#include "BtProvider.h"
#include "Core/Console.h"
#include "Object/Reflection.h"

namespace {
// Indexed by the number of the trace kind, so the order must follow the values registered for
// EBtTraceKind below: entry 12 is ProviderRead there and here. A kind inserted in the middle of
// one list only would shift every later name.
constexpr const char* TraceKindNames[] = {
    "CanEnter",       "CanContinue",    "GuardEnter",      "GuardContinue",   "Enter",
    "Tick",           "Cancel",         "Acknowledged",    "Exit",            "Completion",
    "RejectedCallback", "BlockedByProtection", "ProviderRead", "ProviderWrite", "EventQueued",
    "EventDelivered", "EventRejected",  "IntervalSkipped", "RandomChoice",    "ResourceClaim",
    "ResourceConflict", "ResourceRelease", "Fault",        "ControlProbe",    "ControlStatus",
    "ControlEvaluate", "PreemptionFailed",
};
}  // namespace

// A kind past the end of the table, such as 27 with its 27 names, gives "Invalid" instead of
// reading beyond the array. The result points at a literal, so callers need not free or copy it.
const char* LexTraceKindName(EBtTraceKind Kind) {
  const auto Index = static_cast<std::size_t>(Kind);
  return Index < std::size(TraceKindNames) ? TraceKindNames[Index] : "Invalid";
}

FString LexTraceKindFullName(EBtTraceKind Kind) { return FString("EBtTraceKind::") + LexTraceKindName(Kind); }

namespace QDBehaviorTree {

// Max counts chars, not characters, so a multibyte one can be cut in two. A negative Max becomes 0
// and gives an empty string; cast as it was, it would turn into a huge length and let the whole
// text through. Text shorter than Max comes back whole.
FString Truncate(std::string_view Text, int32 Max) {
  if (Max < 0) Max = 0;
  return FString(std::string(Text.substr(0, static_cast<std::size_t>(Max))));
}

FString PathNameOrNone(const UObject* Object) { return Object ? Object->GetPathName() : FString("None"); }

uint64 CityHash64OfGuid(const FGuid& Guid) {
  // CityHash64 of a 16-byte input (the 8..16 byte branch).
  constexpr uint64 K2 = 0x9ae16a3b2f90404fULL;
  // The words are laid out lowest byte first by shifting, not by copying memory, so the hash is
  // the same whatever the byte order of the machine. A word 0x04030201 becomes the bytes 01 02 03
  // 04.
  uint8 Bytes[16];
  const uint32 Words[4] = {Guid.A, Guid.B, Guid.C, Guid.D};
  for (int32 I = 0; I < 4; ++I) {
    for (int32 J = 0; J < 4; ++J) Bytes[I * 4 + J] = static_cast<uint8>(Words[I] >> (8 * J));
  }
  // Reads from the highest byte down, which leaves the byte at At lowest: Fetch64(0) is Guid.A in
  // the low half and Guid.B in the high half, Fetch64(8) the same for C and D.
  auto Fetch64 = [&](int32 At) {
    uint64 V = 0;
    for (int32 J = 7; J >= 0; --J) V = (V << 8) | Bytes[At + J];
    return V;
  };
  // A shift of 0 is handled apart because shifting a 64-bit value by 64 is undefined.
  auto Rotate = [](uint64 V, int Shift) { return Shift == 0 ? V : ((V >> Shift) | (V << (64 - Shift))); };
  const uint64 Len = 16;
  const uint64 Mul = K2 + Len * 2;
  const uint64 A = Fetch64(0) + K2;
  const uint64 B = Fetch64(8);
  const uint64 C = Rotate(B, 37) * Mul + A;
  const uint64 D = (Rotate(A, 25) + B) * Mul;
  uint64 X = (C ^ D) * Mul;
  X ^= (X >> 47);
  uint64 Y = (D ^ X) * Mul;
  Y ^= (Y >> 47);
  return Y * Mul;
}

// Null and any one of the three flags give false. Callers test a factory class with this before
// they use its default object to build something.
bool IsConcreteClass(const UClass* Class) {
  return Class && !Class->HasAnyClassFlags(CLASS_Abstract | CLASS_Deprecated | CLASS_NewerVersionExists);
}

}  // namespace QDBehaviorTree

QD_IMPLEMENT_ENUM(EBtNodeKind, QDBehaviorTree) { E.Value("Invalid", 0); E.Value("Task", 1); E.Value("Selector", 2); E.Value("Sequence", 3); E.Value("ParallelAll", 4); E.Value("Subtree", 5); E.Value("Every", 6); E.Value("Wait", 7); E.Value("Timeout", 8); E.Value("Cooldown", 9); E.Value("Repeat", 10); E.Value("Retry", 11); E.Value("ForceSuccess", 12); E.Value("ForceFailure", 13); E.Value("MainWithCompanions", 14); E.Value("Services", 15); E.Value("Random", 16); E.Value("WeightedRandom", 17); E.Value("Recover", 18); E.Value("Resource", 19); E.Value("Control", 20); }
QD_IMPLEMENT_ENUM(EBtValueType, QDBehaviorTree) { E.Value("Invalid", 0); E.Value("Vector", 1); E.Value("Actor", 2); E.Value("Object", 3); E.Value("Class", 4); E.Value("Bool", 5); E.Value("Int", 6); E.Value("Float", 7); E.Value("Name", 8); E.Value("Duration", 9); E.Value("Tag", 10); E.Value("Tags", 11); }
QD_IMPLEMENT_ENUM(EBtInstanceState, QDBehaviorTree) { E.Value("Uninitialized", 0); E.Value("Stopped", 1); E.Value("Running", 2); E.Value("Stopping", 3); E.Value("Faulted", 4); }
QD_IMPLEMENT_ENUM(EBtPhase, QDBehaviorTree) { E.Value("Inactive", 0); E.Value("Running", 1); E.Value("Stopping", 2); E.Value("Complete", 3); }
QD_IMPLEMENT_ENUM(EBtResult, QDBehaviorTree) { E.Value("Running", 0); E.Value("Success", 1); E.Value("Failure", 2); }
QD_IMPLEMENT_ENUM(EBtExitReason, QDBehaviorTree) { E.Value("Succeeded", 0); E.Value("Failed", 1); E.Value("Cancelled", 2); E.Value("ContinuationFailed", 3); E.Value("Shutdown", 4); E.Value("OwnerInvalidated", 5); E.Value("Faulted", 6); }
// These numbers also index TraceKindNames, so both lists change together.
QD_IMPLEMENT_ENUM(EBtTraceKind, QDBehaviorTree) { E.Value("CanEnter", 0); E.Value("CanContinue", 1); E.Value("GuardEnter", 2); E.Value("GuardContinue", 3); E.Value("Enter", 4); E.Value("Tick", 5); E.Value("Cancel", 6); E.Value("Acknowledged", 7); E.Value("Exit", 8); E.Value("Completion", 9); E.Value("RejectedCallback", 10); E.Value("BlockedByProtection", 11); E.Value("ProviderRead", 12); E.Value("ProviderWrite", 13); E.Value("EventQueued", 14); E.Value("EventDelivered", 15); E.Value("EventRejected", 16); E.Value("IntervalSkipped", 17); E.Value("RandomChoice", 18); E.Value("ResourceClaim", 19); E.Value("ResourceConflict", 20); E.Value("ResourceRelease", 21); E.Value("Fault", 22); E.Value("ControlProbe", 23); E.Value("ControlStatus", 24); E.Value("ControlEvaluate", 25); E.Value("PreemptionFailed", 26); }
// Not interchangeable with EBtInstanceState: Paused takes 4 here, which is Faulted there, and
// Faulted moves to 5. Convert by case, as GetState of the component does, never by casting.
QD_IMPLEMENT_ENUM(EBtComponentState, QDBehaviorTree) { E.Value("Uninitialized", 0); E.Value("Stopped", 1); E.Value("Running", 2); E.Value("Stopping", 3); E.Value("Paused", 4); E.Value("Faulted", 5); }

QD_IMPLEMENT_STRUCT(FBtDuration, QDBehaviorTree) { QD_PROPERTY(R, Seconds); }

QD_IMPLEMENT_STRUCT(FBtParameterBinding, QDBehaviorTree) {
  QD_PROPERTY(R, Parameter);
  QD_PROPERTY(R, Value);
  QD_PROPERTY(R, CallerScope);
}

QD_IMPLEMENT_STRUCT(FBtActivationToken, QDBehaviorTree) {
  QD_PROPERTY(R, Instance);
  QD_PROPERTY(R, Occurrence);
  QD_PROPERTY(R, Activation);
}

QD_IMPLEMENT_STRUCT(FBtEvent, QDBehaviorTree) {
  QD_PROPERTY(R, Tag);
  QD_PROPERTY(R, Payload);
}

QD_IMPLEMENT_STRUCT(FBtTraceEvent, QDBehaviorTree) {
  QD_PROPERTY(R, Token);
  QD_PROPERTY(R, TickNumber);
  QD_PROPERTY(R, GameTime);
  QD_PROPERTY(R, Detail);
}

QD_IMPLEMENT_STRUCT(FBtDebugValue, QDBehaviorTree) {
  QD_PROPERTY(R, Name);
  QD_PROPERTY(R, Value);
  QD_PROPERTY(R, Deadline);
  QD_PROPERTY(R, Duration);
  QD_PROPERTY(R, SampleTick);
  QD_PROPERTY(R, Activation);
  QD_PROPERTY(R, SampleTime);
}

QD_IMPLEMENT_STRUCT(FBtDebugNode, QDBehaviorTree) {
  QD_PROPERTY(R, Index);
  QD_PROPERTY(R, Parent);
  QD_PROPERTY(R, Scope);
  QD_PROPERTY(R, Label);
  QD_PROPERTY(R, Path);
  QD_PROPERTY(R, ClassPath);
  QD_PROPERTY(R, Values);
  QD_PROPERTY(R, Decisions);
  QD_PROPERTY(R, Observations);
}

QD_IMPLEMENT_STRUCT(FBtDebugSnapshot, QDBehaviorTree) {
  QD_PROPERTY(R, SchemaVersion);
  QD_PROPERTY(R, Instance);
  QD_PROPERTY(R, Revision);
  QD_PROPERTY(R, TotalNodes);
  QD_PROPERTY(R, DroppedNodes);
  QD_PROPERTY(R, Nodes);
  QD_PROPERTY(R, Events);
}

// Registered for tools that filter snapshots; the runtime itself does not read it.
static FAutoConsoleVariable CVarBtTraceFilter(
    "bt.Trace.Filter", "", "Only emit BT snapshots whose owner/component path contains this text. Empty records all instances.");
