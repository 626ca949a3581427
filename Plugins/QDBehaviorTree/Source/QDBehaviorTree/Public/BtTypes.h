/*
 * Holds plain data with default values; the only logic in the records is two equality operators.
 * An activation token names one run of one occurrence in one instance, and each trace event
 * carries such a token so that it can be tied to its run. Debug nodes collect trace events and
 * named values, and a snapshot collects the nodes, all by value. The defaults describe something
 * that has not started: index -1, phase Inactive, result Running.
 */
#pragma once
// Enumerations and records shared by the behaviour-tree declarations, the compiler, the
// runtime instance, the controls and the component.

#include "Core/CoreMinimal.h"
#include "Core/Guid.h"
#include "Object/Class.h"
#include "Object/InstancedStruct.h"
#include "Object/WeakObjectPtr.h"
#include "Tags/GameplayTag.h"

class UBtProvider;

// Zero is Invalid, and compilation refuses it. Task, Subtree and Control are kinds that MakeNode
// picks from the class it is given; kinds built as collections are checked for their number of
// children, such as none for Wait and exactly two for Recover.
enum class EBtNodeKind : uint8 {
  Invalid = 0,
  Task = 1,
  Selector = 2,
  Sequence = 3,
  ParallelAll = 4,
  Subtree = 5,
  Every = 6,
  Wait = 7,
  Timeout = 8,
  Cooldown = 9,
  Repeat = 10,
  Retry = 11,
  ForceSuccess = 12,
  ForceFailure = 13,
  MainWithCompanions = 14,
  Services = 15,
  Random = 16,
  WeightedRandom = 17,
  Recover = 18,
  Resource = 19,
  Control = 20,
};

// Int and Float are separate types with no conversion when inputs are checked: a Float constant
// given as the Count of a Repeat is refused.
enum class EBtValueType : uint8 {
  Invalid = 0,
  Vector = 1,
  Actor = 2,
  Object = 3,
  Class = 4,
  Bool = 5,
  Int = 6,
  Float = 7,
  Name = 8,
  Duration = 9,
  Tag = 10,
  Tags = 11,
};

// The numbers part from EBtComponentState at 4, which is Faulted here and Paused there, so convert
// between the two by name and not by cast.
enum class EBtInstanceState : uint8 { Uninitialized = 0, Stopped = 1, Running = 2, Stopping = 3, Faulted = 4 };
enum class EBtPhase : uint8 { Inactive = 0, Running = 1, Stopping = 2, Complete = 3 };
// Running means no outcome yet. The base node's Enter and Tick return it, so a node that overrides
// neither never reports an outcome from them.
enum class EBtResult : uint8 { Running = 0, Success = 1, Failure = 2 };
enum class EBtExitReason : uint8 {
  Succeeded = 0,
  Failed = 1,
  Cancelled = 2,
  ContinuationFailed = 3,
  Shutdown = 4,
  OwnerInvalidated = 5,
  Faulted = 6,
};
enum class EBtTraceKind : uint8 {
  CanEnter = 0,
  CanContinue = 1,
  GuardEnter = 2,
  GuardContinue = 3,
  Enter = 4,
  Tick = 5,
  Cancel = 6,
  Acknowledged = 7,
  Exit = 8,
  Completion = 9,
  RejectedCallback = 10,
  BlockedByProtection = 11,
  ProviderRead = 12,
  ProviderWrite = 13,
  EventQueued = 14,
  EventDelivered = 15,
  EventRejected = 16,
  IntervalSkipped = 17,
  RandomChoice = 18,
  ResourceClaim = 19,
  ResourceConflict = 20,
  ResourceRelease = 21,
  Fault = 22,
  ControlProbe = 23,
  ControlStatus = 24,
  ControlEvaluate = 25,
  PreemptionFailed = 26,
};
enum class EBtComponentState : uint8 { Uninitialized = 0, Stopped = 1, Running = 2, Stopping = 3, Paused = 4, Faulted = 5 };

QD_DECLARE_ENUM(EBtNodeKind)
QD_DECLARE_ENUM(EBtValueType)
QD_DECLARE_ENUM(EBtInstanceState)
QD_DECLARE_ENUM(EBtPhase)
QD_DECLARE_ENUM(EBtResult)
QD_DECLARE_ENUM(EBtExitReason)
QD_DECLARE_ENUM(EBtTraceKind)
QD_DECLARE_ENUM(EBtComponentState)

// The short name of a trace kind ("Enter") and its full name ("EBtTraceKind::Enter").
const char* LexTraceKindName(EBtTraceKind Kind);
FString LexTraceKindFullName(EBtTraceKind Kind);

struct FBtDuration {
  QD_STRUCT(FBtDuration)
  double Seconds = 0.0;
  // Compares exactly, without a tolerance: 0.1 + 0.2 seconds does not equal 0.3.
  bool operator==(const FBtDuration& Other) const { return Seconds == Other.Seconds; }
};

struct FBtParameterBinding {
  QD_STRUCT(FBtParameterBinding)
  TObjectPtr<UBtProvider> Parameter;
  TObjectPtr<UBtProvider> Value;
  // The scope in which Value is resolved when it is itself a parameter. If a root call forwards
  // its own parameter to an inner call, the inner binding has 0 here.
  int32 CallerScope = -1;
};

struct FBtActivationToken {
  QD_STRUCT(FBtActivationToken)
  FGuid Instance;
  int32 Occurrence = -1;
  int64 Activation = 0;
  // All three parts must match: a token for activation 7 of an occurrence differs from one for
  // activation 8 of that same occurrence.
  bool operator==(const FBtActivationToken& Other) const {
    return Instance == Other.Instance && Occurrence == Other.Occurrence && Activation == Other.Activation;
  }
};

struct FBtEvent {
  QD_STRUCT(FBtEvent)
  FGameplayTag Tag;
  FInstancedStruct Payload;
};

struct FBtTraceEvent {
  QD_STRUCT(FBtTraceEvent)
  FBtActivationToken Token;
  int64 TickNumber = 0;
  double GameTime = 0.0;
  EBtTraceKind Kind = EBtTraceKind::CanEnter;
  EBtResult Result = EBtResult::Running;
  EBtExitReason Reason = EBtExitReason::Succeeded;
  FString Detail;
};

struct FBtDebugValue {
  QD_STRUCT(FBtDebugValue)
  FString Name;
  FString Value;
  double Deadline = -1.0;
  double Duration = 0.0;
  int64 SampleTick = 0;
  int64 Activation = 0;
  double SampleTime = 0.0;
};

struct FBtDebugNode {
  QD_STRUCT(FBtDebugNode)
  int32 Index = -1;
  int32 Parent = -1;
  int32 Scope = -1;
  FString Label;
  FString Path;
  FString ClassPath;
  FString SourceFile;
  int32 SourceLine = 0;
  FString ProtectionReason;
  FString Bindings;
  EBtPhase Phase = EBtPhase::Inactive;
  EBtResult Result = EBtResult::Running;
  // Starts as Succeeded because that is the zero value, so read it together with Phase: an
  // Inactive node shows it without having succeeded.
  EBtExitReason ExitReason = EBtExitReason::Succeeded;
  int64 Activation = 0;
  bool bProtected = false;
  bool bAwaitingAcknowledgement = false;
  double CancellationAge = 0.0;
  double WorkMilliseconds = 0.0;
  FString Resource;
  TArray<FBtDebugValue> Values;
  TArray<FBtTraceEvent> Decisions;
  TArray<FBtTraceEvent> Observations;
};

struct FBtDebugSnapshot {
  QD_STRUCT(FBtDebugSnapshot)
  int32 SchemaVersion = 1;
  FGuid Instance;
  FGuid DefinitionVersion;
  int64 Revision = 0;
  int64 TickNumber = 0;
  double GameTime = 0.0;
  double TickMilliseconds = 0.0;
  double SnapshotMilliseconds = 0.0;
  EBtInstanceState State = EBtInstanceState::Uninitialized;
  FString OwnerName;
  FString WorldName;
  FString ComponentName;
  FString Error;
  int32 TotalNodes = 0;
  int32 DroppedNodes = 0;
  int32 DroppedEvents = 0;
  int32 DroppedValues = 0;
  bool bCapturedValues = false;
  TArray<FBtDebugNode> Nodes;
  TArray<FBtTraceEvent> Events;
};

namespace QDBehaviorTree {
// The first Max characters of Text.
FString Truncate(std::string_view Text, int32 Max);
// The path name of an object, "None" for none.
FString PathNameOrNone(const UObject* Object);
// The low 64 bits of CityHash64 over the 16 bytes of a GUID (A, B, C, D, little-endian).
uint64 CityHash64OfGuid(const FGuid& Guid);
// A class that may be instantiated: not abstract, deprecated or superseded.
bool IsConcreteClass(const UClass* Class);
}  // namespace QDBehaviorTree
