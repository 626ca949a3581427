#pragma once
// A compiled behaviour tree: a flat, immutable table of occurrences that any number of runtime
// instances share. A definition compiles at most once; a failed compilation may be retried.

#include "BtNodeDefinition.h"

class UBtGuard;
class UBtParameters;

struct FBtNodeOccurrence {
  QD_STRUCT(FBtNodeOccurrence)
  TObjectPtr<UBtNodeDefinition> Definition;
  TObjectPtr<UClass> NodeClass;
  TArray<int32> Children;
  int32 Parent = -1;
  FString Path;
  int32 Scope = -1;
  TObjectPtr<UBtParameters> Schema;
  TArray<FBtParameterBinding> Bindings;
};

// Built-in controls the instance runs itself, on per-instance state and without a node object
// (only occurrences of exactly these classes; a subclass may override any event).
enum class EBtBuiltinControl : uint8 {
  None,
  Sequence,
  Selector,
  ParallelAll,
  Decorator,
  ForceSuccess,
  ForceFailure,
  Repeat,
  Retry,
};

// What the runtime reads of one occurrence on every tick, as plain data.
struct FBtOccurrenceRuntime {
  int32 Parent = -1;
  int32 FirstChild = 0;  // into ChildIndices
  int32 NumChildren = 0;
  int32 FirstGuard = 0;  // into GuardObjects
  int32 NumGuards = 0;
  int32 Scope = -1;
  bool bControl = false;
  bool bConcurrentChildren = false;
  bool bUninterruptible = false;
  uint8 BaseEvents = 0;  // EBtBaseEvent bits of the node class
  EBtBuiltinControl Builtin = EBtBuiltinControl::None;
  uint16 SubtreeSize = 1;  // this occurrence and those below it, numbered after it in turn
  int32 StateSlot = -1;  // a built-in control's entry in the instance's control states
};

class UBtDefinition : public UObject {
  QD_CLASS(UBtDefinition, UObject)

  bool CompileWithGlobals(UBtNodeDefinition* Root, const TArray<UBtNodeDefinition*>& Globals);
  bool Compile(UBtNodeDefinition* Root) { return CompileWithGlobals(Root, {}); }

  bool IsCompiled() const { return bCompiled; }
  FString GetLastError() const { return LastError; }
  FGuid GetVersion() const { return Version; }
  int32 GetOccurrenceCount() const { return Num(Occurrences); }
  UBtNodeDefinition* GetOccurrenceDefinition(int32 Index) const;
  FString GetOccurrencePath(int32 Index) const;
  TArray<int32> GetGlobalOccurrences() const { return GlobalOccurrences; }
  // The built-in control an occurrence of NodeClass runs as (None for any other class).
  static EBtBuiltinControl BuiltinControlOf(const UClass* NodeClass);

  TArray<FBtNodeOccurrence> Occurrences;
  TArray<int32> GlobalOccurrences;
  FGuid Version;
  bool bCompiled = false;
  FString LastError;

  // Filled on success from Occurrences: the runtime's plain view of the table.
  TArray<FBtOccurrenceRuntime> Runtime;
  TArray<int32> ChildIndices;
  TArray<UBtGuard*> GuardObjects;  // class default objects, kept alive by their classes
  TArray<uint8> GuardBaseEvents;   // per guard: BtBase_CanEnter, BtBase_CanContinue
  bool bAnyUninterruptible = false;  // some occurrence can protect others
  int32 NumControlStates = 0;      // built-in controls that keep state between evaluations
  // Per occurrence, the other occurrences whose node objects the tick after one that called it
  // last is likely to call (what an instance asks the memory for ahead of that tick): the first
  // entries are each occurrence's offset into this same array, where its count and then its
  // occurrences stand.
  TArray<int32> LikelyCalls;
  const int32* LikelyCallsAfter(int32 Occurrence, int32& OutCount) const {
    const int32* List = LikelyCalls.data() + LikelyCalls[Occurrence];
    OutCount = List[0];
    return List + 1;
  }

 private:
  bool bCompiling = false;
};
