/*
 * Turns a graph of node declarations into a flat, pre-order table of occurrences, then seals the
 * graph and derives index tables for running it. CompileWithGlobals drives one FBtCompiler: Add
 * checks a declaration, appends its occurrence and recurses into children or a subtree body, while
 * Resolve follows parameters up through the calls that bind them. The first error unwinds the
 * recursion through negative indices and ends up in LastError. Changes to declarations wait until
 * the whole tree has passed, so a failed compile does not seal them. After a success further
 * compiles are refused.
 */
#include "BtDefinition.h"

#include "BtControls.h"
#include "BtParameters.h"
#include "BtRuntimeNode.h"
#include "BtSubtreeDefinition.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"

namespace {

constexpr int32 MaxLevels = 128;
constexpr int32 MaxOccurrences = 4096;
static_assert(MaxOccurrences <= 65535, "subtree sizes are kept in 16 bits");
constexpr int32 MaxGlobals = 64;
constexpr int32 MaxPerDeclaration = 64;
constexpr int32 MaxForwardingHops = 128;

bool IsLive(const UObject* Object) { return Object && IsValid(Object); }

// The working state of one compilation.
class FBtCompiler {
 public:
  TArray<FBtNodeOccurrence> Occurrences;
  // Declarations on the path from the root to the node being added; Add removes its own entry on
  // the way back up.
  TSet<const UObject*> Ancestors;
  TSet<UBtNodeDefinition*> Reached;
  TSet<UBtSubtreeDefinition*> Subtrees;
  TSet<UClass*> Expanding;
  TMap<UClass*, UBtNodeDefinition*> BuiltBodies;
  // Pairs of declaration and body, written to SubtreeRoot after success so that a failed compile
  // leaves that field as it was.
  TArray<std::pair<UBtNodeDefinition*, UBtNodeDefinition*>> SubtreeRootAssignments;
  TArray<UObject*> KeepAlive;
  FString Error;

  // Adds one occurrence; its index, or -1 with Error set.
  int32 Add(UBtNodeDefinition* D, int32 Parent, int32 Depth, const FString& Path, int32 Scope);

 private:
  bool Fail(const FString& Path, const FString& Message) {
    Error = Path + ": " + Message;
    return false;
  }
  // Resolves a provider in a scope; the message on failure.
  bool Resolve(UBtProvider* V, int32 Scope, bool bRequireWritable, FString& OutMessage) const;
};

// Follows V from binding to binding until it meets a provider that is not a parameter. A bound
// value is written in the caller's terms, so the search continues in the binding's CallerScope.
// Example: call 5 sits in the body of call 2 and binds parameter A to parameter B; the search for
// A goes on for B with S = 2.
bool FBtCompiler::Resolve(UBtProvider* V, int32 S, bool bRequireWritable, FString& OutMessage) const {
  for (int32 Hops = 0;; ++Hops) {
    // Checked again at each hop, so a writable request needs the whole chain to be writable, not
    // just its first provider.
    if (!IsLive(V) || V->GetValueType() == EBtValueType::Invalid || (bRequireWritable && !V->IsWritable())) {
      OutMessage = "Missing provider or required writable capability.";
      return false;
    }
    if (!V->IsParameter()) return true;
    // Climbs the enclosing shared calls to the one that uses the parameter's schema; -1 means none
    // of them does.
    int32 Call = S;
    while (Call >= 0 && Occurrences[Call].Schema.Get() != V->Schema.Get()) Call = Occurrences[Call].Scope;
    if (Call < 0) {
      OutMessage = "Parameter is outside its caller scope: " + V->GetParameterName().ToString();
      return false;
    }
    const FBtParameterBinding* Binding = nullptr;
    for (const FBtParameterBinding& B : Occurrences[Call].Bindings) {
      if (B.Parameter.Get() == V) Binding = &B;
    }
    if (!Binding || !Binding->Value || Binding->Value->GetValueType() != V->GetValueType()) {
      OutMessage = "Missing or wrong-type parameter binding.";
      return false;
    }
    // Hops starts at 0, so 127 bindings can be followed and the 128th is refused. The bound also
    // ends a chain that would not stop by itself.
    if (Hops + 1 >= MaxForwardingHops) {
      OutMessage = "Parameter forwarding exceeds 128 scopes.";
      return false;
    }
    V = Binding->Value;
    S = Binding->CallerScope;
  }
}

// Scope is the index of the nearest enclosing shared call, or -1 outside one. The body of a shared
// call gets that call's index; other children inherit Scope unchanged. A failure can leave a
// partly filled table, which CompileWithGlobals does not take over.
int32 FBtCompiler::Add(UBtNodeDefinition* D, int32 Parent, int32 Depth, const FString& Path, int32 Scope) {
  if (!IsLive(D)) return Fail(Path, "Missing node declaration."), -1;
  if (Depth >= MaxLevels || Num(Occurrences) >= MaxOccurrences) {
    return Fail(Path, "Definition exceeds 128 levels or 4096 occurrences."), -1;
  }
  // Ancestors holds just the current path, so a declaration shared by two branches passes and gets
  // an occurrence in each, while one met again below itself would recurse without end.
  if (Ancestors.count(D)) return Fail(Path, "Cycle in shared node declarations."), -1;
  if (!D->ConfigurationError.IsEmpty()) return Fail(Path, D->ConfigurationError), -1;
  if (Num(D->Inputs) > MaxPerDeclaration || Num(D->Bindings) > MaxPerDeclaration) {
    return Fail(Path, "A declaration supports at most 64 inputs/bindings."), -1;
  }
  for (const auto& [Name, Provider] : D->Inputs) {
    FString Message;
    UBtProvider* P = Provider.Get();
    if (!Resolve(P, Scope, P && P->IsWritable(), Message)) return Fail(Path, Name.ToString() + ": " + Message), -1;
  }
  if (Num(D->Guards) > MaxPerDeclaration) return Fail(Path, "A declaration supports at most 64 guards."), -1;
  for (const TObjectPtr<UClass>& Guard : D->Guards) {
    UClass* G = Guard.Get();
    if (!G || !G->IsChildOf(UBtGuard::StaticClass()) || !QDBehaviorTree::IsConcreteClass(G)) {
      return Fail(Path, "Guard requires a concrete guard class."), -1;
    }
  }
  const bool bSharedCall = D->Kind == EBtNodeKind::Subtree && D->SharedSubtree;
  UClass* R = nullptr;
  UBtParameters* Schema = nullptr;
  if (bSharedCall) {
    Schema = D->SharedSubtree->Parameters;
    if (!Schema) return Fail(Path, "Missing Parameters schema."), -1;
    if (!Schema->LastError.IsEmpty()) return Fail(Path, Schema->LastError), -1;
    // A shared call has no node class of its own and runs as a sequence whose single child is the
    // body.
    R = UBtControl_Sequence::StaticClass();
  } else {
    const uint8 Kind = static_cast<uint8>(D->Kind);
    if (Kind < 1 || Kind > 20) return Fail(Path, "Invalid node kind."), -1;
    UClass* C = D->NodeClass.Get();
    bool bClassOk = C && C->IsChildOf(UBtRuntimeNode::StaticClass()) && QDBehaviorTree::IsConcreteClass(C) &&
                    C->CanBeInstantiated();
    if (bClassOk) {
      if (D->Kind == EBtNodeKind::Subtree) bClassOk = C->IsChildOf(UBtSubtree::StaticClass());
      else if (D->Kind == EBtNodeKind::Task) bClassOk = C->IsChildOf(UBtTask::StaticClass());
      else bClassOk = C->IsChildOf(UBtControl::StaticClass());
    }
    if (!bClassOk) return Fail(Path, "Node requires a concrete task, subtree or control class."), -1;
    if (!D->Bindings.empty()) return Fail(Path, "Only a shared subtree call accepts parameter bindings."), -1;
    R = C;
  }
  UBtRuntimeNode* Default = static_cast<UBtRuntimeNode*>(R->GetDefaultObject());
  FString CheckError;
  if (!Default || !Default->ValidateDeclaration(D, CheckError)) return Fail(Path, CheckError), -1;

  // The occurrence is appended before its children, which yields the pre-order numbering that
  // SubtreeSize depends on. The recursion can grow the array and move its elements, so the code
  // below goes back through Occurrences[Index] and holds no reference across Add.
  const int32 Index = Num(Occurrences);
  {
    FBtNodeOccurrence Occurrence;
    Occurrence.Definition = D;
    Occurrence.NodeClass = R;
    Occurrence.Parent = Parent;
    Occurrence.Path = Path;
    Occurrence.Scope = Scope;
    Occurrences.push_back(std::move(Occurrence));
  }
  Ancestors.insert(D);
  Reached.insert(D);

  if (bSharedCall) {
    Occurrences[Index].Schema = Schema;
    TSet<UBtProvider*> Bound;
    for (const FBtParameterBinding& B : D->Bindings) {
      bool bInSchema = false;
      for (const FBtParameterBinding& Entry : Schema->Entries) bInSchema |= Entry.Parameter.Get() == B.Parameter.Get();
      if (!bInSchema || !Bound.insert(B.Parameter.Get()).second) {
        return Fail(Path, "Duplicate or foreign-schema parameter binding."), -1;
      }
    }
    // Compiles one binding per schema entry, in schema order: the caller's value when there is
    // one, else the entry's default. With entries Target and Range and a call that binds just
    // Range, Target comes from its default and Range from the call.
    for (const FBtParameterBinding& Entry : Schema->Entries) {
      UBtProvider* Parameter = Entry.Parameter;
      UBtProvider* V = Entry.Value;
      for (const FBtParameterBinding& B : D->Bindings) {
        if (B.Parameter.Get() == Parameter) V = B.Value;
      }
      const FString ParameterName = Parameter ? Parameter->GetParameterName().ToString() : FString("None");
      if (!V || !Parameter || V->GetValueType() != Parameter->GetValueType()) {
        return Fail(Path, ParameterName + ": missing or wrong-type binding/default."), -1;
      }
      FString Message;
      if (!Resolve(V, Scope, Parameter->IsWritable(), Message)) return Fail(Path, ParameterName + ": " + Message), -1;
      FBtParameterBinding Compiled;
      Compiled.Parameter = Parameter;
      Compiled.Value = V;
      Compiled.CallerScope = Scope;
      Occurrences[Index].Bindings.push_back(Compiled);
    }
    Subtrees.insert(D->SharedSubtree.Get());
    // Passing Index as the scope makes lookups from the body start at this call's bindings.
    const int32 Body = Add(D->SharedSubtree->Root, Index, Depth + 1, Path + "/Body", Index);
    if (Body < 0) return -1;
    Occurrences[Index].Children.push_back(Body);
  } else if (D->Kind == EBtNodeKind::Subtree) {
    // Stops a subtree class that contains itself, even when a different declaration names it.
    if (Expanding.count(R)) return Fail(Path, "Recursive subtree class invocation."), -1;
    Expanding.insert(R);
    UBtNodeDefinition* Body = D->SubtreeRoot;
    // A body already set on the declaration wins; otherwise Build runs once per class in this
    // compile and later calls share the result. A null result is cached too and is refused by Add
    // below.
    if (!Body) {
      auto It = BuiltBodies.find(R);
      if (It != BuiltBodies.end()) {
        Body = It->second;
      } else {
        Body = static_cast<UBtSubtree*>(Default)->Build();
        if (Body) KeepAlive.push_back(Body);
        BuiltBodies[R] = Body;
      }
    }
    SubtreeRootAssignments.emplace_back(D, Body);
    // The body keeps Scope, so parameters inside a class-based subtree are still looked up in the
    // shared call around it.
    const int32 BodyIndex = Add(Body, Index, Depth + 1, Path + "/Body", Scope);
    if (BodyIndex < 0) return -1;
    Occurrences[Index].Children.push_back(BodyIndex);
    Expanding.erase(R);
  } else {
    // Position and label extend the path: under Root, the second child labelled Wait becomes
    // Root/1:Wait. A null child gets a path as well, so that the error from Add says where it is
    // missing.
    for (int32 J = 0; J < Num(D->Children); ++J) {
      UBtNodeDefinition* Child = D->Children[J];
      const FString ChildLabel = Child ? Child->Label.ToString() : FString("<null>");
      const int32 ChildIndex =
          Add(Child, Index, Depth + 1, FString::Printf("%s/%d:%s", Path.c_str(), J, ChildLabel.c_str()), Scope);
      if (ChildIndex < 0) return -1;
      Occurrences[Index].Children.push_back(ChildIndex);
    }
  }
  Ancestors.erase(D);
  return Index;
}

// For each occurrence, the others whose node objects the next tick is likely to call after it was
// called last: every other child of a parent that runs its children together (all are ticked),
// else the sibling after it (entered in the same tick when it succeeds), and the parent's next
// sibling when the parent completes with it. Of a control entered so, what it enters first: its
// first child, or every child that is not a control when it runs them together, a few levels
// down at most (a guess, not a walk). Written as the table UBtDefinition::LikelyCalls describes.
void BuildLikelyCalls(const TArray<FBtOccurrenceRuntime>& Plains, const TArray<int32>& ChildIndices,
                      TArray<int32>& Out) {
  const int32 Count = Num(Plains);
  // The first Count cells hold, per occurrence, the offset of its list; a list is a length
  // followed by its indices. A sequence 0 with tasks 1 and 2 gives 3, 4, 6, 0, 1, 2, 0: the list
  // of occurrence 1 starts at offset 4 with length 1 and entry 2, while 0 and 2 have empty lists.
  Out.assign(static_cast<std::size_t>(Count), 0);
  auto ChildrenOf = [&ChildIndices](const FBtOccurrenceRuntime& Plain) { return ChildIndices.data() + Plain.FirstChild; };
  // Descends through first children until it meets a node that is no control or has no children,
  // or a control that runs its children together. After four levels without either it adds
  // nothing.
  auto VisitEntered = [&](int32 Occurrence) {
    for (int32 Depth = 0; Depth < 4; ++Depth) {
      const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
      if (!Plain.bControl || Plain.NumChildren == 0) {
        Out.push_back(Occurrence);
        return;
      }
      const int32* Children = ChildrenOf(Plain);
      if (Plain.bConcurrentChildren) {
        for (int32 C = 0; C < Plain.NumChildren; ++C) {
          if (!Plains[Children[C]].bControl) Out.push_back(Children[C]);
        }
        return;
      }
      Occurrence = Children[0];
    }
  };
  // The child after Child of Control, when Control runs its children in turn (-1: none).
  auto NextChild = [&](const FBtOccurrenceRuntime& Control, int32 Child) {
    const int32* Children = ChildrenOf(Control);
    for (int32 C = 0; C + 1 < Control.NumChildren; ++C) {
      if (Children[C] == Child) return Children[C + 1];
    }
    return -1;
  };
  for (int32 Occurrence = 0; Occurrence < Count; ++Occurrence) {
    const std::size_t CountAt = Out.size();
    Out[static_cast<std::size_t>(Occurrence)] = static_cast<int32>(CountAt);
    Out.push_back(0);
    const int32 Parent = Plains[Occurrence].Parent;
    if (Parent >= 0) {
      const FBtOccurrenceRuntime& ParentPlain = Plains[Parent];
      int32 Next = -1;
      if (ParentPlain.bConcurrentChildren) {
        const int32* Children = ChildrenOf(ParentPlain);
        for (int32 C = 0; C < ParentPlain.NumChildren; ++C) {
          if (Children[C] != Occurrence) Out.push_back(Children[C]);
        }
      } else {
        Next = NextChild(ParentPlain, Occurrence);
      }
      // Taken for the last child of a parent that runs in turn, but also for children of a
      // concurrent parent, whose Next stayed -1. One level up is tried and no further.
      if (Next < 0 && ParentPlain.Parent >= 0 && !Plains[ParentPlain.Parent].bConcurrentChildren) {
        Next = NextChild(Plains[ParentPlain.Parent], Parent);
      }
      if (Next >= 0) VisitEntered(Next);
    }
    Out[CountAt] = static_cast<int32>(Out.size() - CountAt - 1);
  }
}

}  // namespace

// Game thread only, and one compile at a time. A failed attempt leaves bCompiled false, so it can
// be repeated. A null Root is skipped by the rooting step and then fails in Add.
bool UBtDefinition::CompileWithGlobals(UBtNodeDefinition* Root, const TArray<UBtNodeDefinition*>& Globals) {
  if (bCompiled || bCompiling || !IsInGameThread()) {
    LastError = "Cannot compile a sealed definition or reenter compilation.";
    return false;
  }
  bCompiling = true;
  LastError.clear();
  FBtCompiler Compiler;
  Compiler.KeepAlive.push_back(Root);
  for (UBtNodeDefinition* Global : Globals) Compiler.KeepAlive.push_back(Global);
  // The compiler's strong references: rooted for the length of the call.
  TArray<UObject*> Rooted;
  // Notes just the objects it rooted itself, so the release at the end does not unroot something
  // that was rooted before the call.
  auto Root_ = [&Rooted](UObject* Object) {
    if (Object && !Object->IsRooted()) {
      Object->AddToRoot();
      Rooted.push_back(Object);
    }
  };
  for (UObject* Object : Compiler.KeepAlive) Root_(Object);

  bool bOk = true;
  TArray<int32> GlobalIndices;
  if (Num(Globals) > MaxGlobals) {
    LastError = "A definition supports at most 64 globals.";
    bOk = false;
  }
  if (bOk) {
    const FString RootPath = Root ? Root->Label.ToString() : FString("Root");
    // The root is added first and so gets index 0, which UBtInstance::Start relies on. Globals
    // follow as separate trees with parent -1.
    bOk = Compiler.Add(Root, -1, 0, RootPath, -1) >= 0;
  }
  for (int32 I = 0; bOk && I < Num(Globals); ++I) {
    const int32 Index = Compiler.Add(Globals[I], -1, 0, FString::Printf("Globals/%d", I), -1);
    if (Index < 0) bOk = false;
    else GlobalIndices.push_back(Index);
  }
  // The second pass covers the bodies built during Add; objects rooted before are skipped.
  for (UObject* Object : Compiler.KeepAlive) Root_(Object);
  if (!bOk && LastError.IsEmpty()) LastError = Compiler.Error;
  if (bOk) {
    for (auto& [Declaration, Body] : Compiler.SubtreeRootAssignments) Declaration->SubtreeRoot = Body;
    for (UBtNodeDefinition* Declaration : Compiler.Reached) Declaration->bSealed = true;
    for (UBtSubtreeDefinition* Subtree : Compiler.Subtrees) {
      Subtree->bSealed = true;
      if (Subtree->Parameters) Subtree->Parameters->bSealed = true;
    }
    Occurrences = std::move(Compiler.Occurrences);
    GlobalOccurrences = std::move(GlobalIndices);
    // The runtime's plain table.
    Runtime.clear();
    ChildIndices.clear();
    GuardObjects.clear();
    GuardBaseEvents.clear();
    NumControlStates = 0;
    bAnyUninterruptible = false;
    Runtime.reserve(Occurrences.size());
    for (const FBtNodeOccurrence& Occurrence : Occurrences) {
      FBtOccurrenceRuntime Plain;
      Plain.Parent = Occurrence.Parent;
      Plain.Scope = Occurrence.Scope;
      // Children become a slice of one shared array. If root 0 has children 1 and 3, and 1 has
      // child 2, ChildIndices is 1, 3, 2: the root's slice starts at 0 with length 2, that of
      // occurrence 1 at 2 with length 1.
      Plain.FirstChild = Num(ChildIndices);
      Plain.NumChildren = Num(Occurrence.Children);
      ChildIndices.insert(ChildIndices.end(), Occurrence.Children.begin(), Occurrence.Children.end());
      Plain.FirstGuard = Num(GuardObjects);
      for (const TObjectPtr<UClass>& Guard : Occurrence.Definition->Guards) {
        // Guards are kept as class default objects, so occurrences naming the same guard class
        // share one. GuardBaseEvents grows in step, so both arrays are read with the same index.
        GuardObjects.push_back(static_cast<UBtGuard*>(Guard->GetDefaultObject()));
        GuardBaseEvents.push_back(QDBehaviorTree::GuardBaseEventsOf(GuardObjects.back()));
      }
      Plain.NumGuards = Num(GuardObjects) - Plain.FirstGuard;
      UClass* NodeClass = Occurrence.NodeClass;
      Plain.bControl = NodeClass->IsChildOf(UBtControl::StaticClass());
      if (Plain.bControl) {
        Plain.bConcurrentChildren = static_cast<UBtControl*>(NodeClass->GetDefaultObject())->bConcurrentChildren;
      }
      Plain.bUninterruptible = Occurrence.Definition->bUninterruptible;
      bAnyUninterruptible |= Plain.bUninterruptible;
      Plain.BaseEvents = QDBehaviorTree::BaseEventsOf(Cast<UBtRuntimeNode>(NodeClass->GetDefaultObject()));
      Plain.Builtin = BuiltinControlOf(NodeClass);
      if (Plain.Builtin != EBtBuiltinControl::None) {
        Plain.BaseEvents |= BtBase_CanEnter | BtBase_CanContinue | BtBase_Tick | BtBase_Cancel | BtBase_Exit |
                            BtBase_OnEvent | BtBase_CheckStatus;
      }
      // These four kinds get a slot in the instance's control-state array, numbered without gaps
      // across the definition; the final count sizes that array in UBtInstance::Initialize. The
      // other kinds take no slot.
      switch (Plain.Builtin) {
        case EBtBuiltinControl::Sequence:
        case EBtBuiltinControl::Selector:
        case EBtBuiltinControl::Repeat:
        case EBtBuiltinControl::Retry: Plain.StateSlot = NumControlStates++; break;
        default: break;
      }
      Runtime.push_back(Plain);
    }
    // Occurrences are numbered in pre-order: a subtree runs from its root to the subtree of its
    // last child.
    for (int32 Index = Num(Runtime) - 1; Index >= 0; --Index) {
      FBtOccurrenceRuntime& Plain = Runtime[Index];
      if (Plain.NumChildren == 0) continue;
      const int32 Last = ChildIndices[Plain.FirstChild + Plain.NumChildren - 1];
      // Needs the last child's size, which the backward loop has already set. With a leaf counting
      // 1, let root 0 have children 1 and 2, and 2 have child 3: node 2 gets 3 + 1 - 2 = 2, then
      // node 0 gets 2 + 2 - 0 = 4. The cast fits because of the occurrence limit.
      Plain.SubtreeSize = static_cast<uint16>(Last + Runtime[Last].SubtreeSize - Index);
    }
    BuildLikelyCalls(Runtime, ChildIndices, LikelyCalls);
    Version = FGuid::NewGuid();
    bCompiled = true;
  }
  for (UObject* Object : Rooted) Object->RemoveFromRoot();
  bCompiling = false;
  return bOk;
}

// Compares for the exact class, so a subclass of a built-in control yields None and gets a node
// object of its own in UBtInstance::Initialize.
EBtBuiltinControl UBtDefinition::BuiltinControlOf(const UClass* NodeClass) {
  if (NodeClass == UBtControl_Sequence::StaticClass()) return EBtBuiltinControl::Sequence;
  if (NodeClass == UBtControl_Selector::StaticClass()) return EBtBuiltinControl::Selector;
  if (NodeClass == UBtControl_ParallelAll::StaticClass()) return EBtBuiltinControl::ParallelAll;
  if (NodeClass == UBtControl_Decorator::StaticClass()) return EBtBuiltinControl::Decorator;
  if (NodeClass == UBtControl_ForceSuccess::StaticClass()) return EBtBuiltinControl::ForceSuccess;
  if (NodeClass == UBtControl_ForceFailure::StaticClass()) return EBtBuiltinControl::ForceFailure;
  if (NodeClass == UBtControl_Repeat::StaticClass()) return EBtBuiltinControl::Repeat;
  if (NodeClass == UBtControl_Retry::StaticClass()) return EBtBuiltinControl::Retry;
  return EBtBuiltinControl::None;
}

// An index out of range gives null here and an empty path in GetOccurrencePath.
UBtNodeDefinition* UBtDefinition::GetOccurrenceDefinition(int32 Index) const {
  return IsValidIndex(Occurrences, Index) ? Occurrences[Index].Definition.Get() : nullptr;
}

FString UBtDefinition::GetOccurrencePath(int32 Index) const {
  return IsValidIndex(Occurrences, Index) ? Occurrences[Index].Path : FString();
}

QD_IMPLEMENT_STRUCT(FBtNodeOccurrence, QDBehaviorTree) {
  QD_PROPERTY(R, Definition);
  QD_PROPERTY(R, NodeClass);
  QD_PROPERTY(R, Children);
  QD_PROPERTY(R, Parent);
  QD_PROPERTY(R, Path);
  QD_PROPERTY(R, Scope);
  QD_PROPERTY(R, Schema);
  QD_PROPERTY(R, Bindings);
}

// The flat tables such as Runtime and ChildIndices are not registered here; CompileWithGlobals
// derives them from Occurrences.
QD_IMPLEMENT_CLASS(UBtDefinition, QDBehaviorTree) {
  QD_PROPERTY(R, Occurrences);
  QD_PROPERTY(R, GlobalOccurrences);
  QD_PROPERTY(R, Version);
  QD_PROPERTY(R, bCompiled);
  QD_PROPERTY(R, LastError);
  QD_FUNCTION(R, IsCompiled);
  QD_FUNCTION(R, GetLastError);
  QD_FUNCTION(R, GetVersion);
  QD_FUNCTION(R, GetOccurrenceCount);
  QD_FUNCTION(R, GetOccurrenceDefinition);
  QD_FUNCTION(R, GetOccurrencePath);
  QD_FUNCTION(R, GetGlobalOccurrences);
  QD_FUNCTION(R, Compile);
}
