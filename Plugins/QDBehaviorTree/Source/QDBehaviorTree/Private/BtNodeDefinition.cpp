/*
 * Builds the node descriptions from which a behavior tree definition is made. The Make functions
 * create a node, and calls such as Guard, With and Bind return a changed copy, so their result
 * must be used because the receiver stays as it was. AddChild and AddClass instead change the node
 * in place, and refuse once it is sealed or when its kind takes no children. Wrong input to With
 * or MakeCall does not break a chain of calls: the node is still returned, with the problem kept
 * in ConfigurationError, which later copies carry along.
 */
#include "BtNodeDefinition.h"

#include "BtControls.h"
#include "BtRuntimeNode.h"
#include "BtSubtreeDefinition.h"
#include "Object/Reflection.h"

namespace {
// Gives the control class that runs a built-in kind, or null for a kind that has none here.
UClass* CollectionClass(EBtNodeKind Kind) {
  switch (Kind) {
    case EBtNodeKind::Selector: return UBtControl_Selector::StaticClass();
    case EBtNodeKind::Sequence: return UBtControl_Sequence::StaticClass();
    case EBtNodeKind::ParallelAll: return UBtControl_ParallelAll::StaticClass();
    case EBtNodeKind::Every: return UBtControl_Every::StaticClass();
    case EBtNodeKind::Wait: return UBtControl_Wait::StaticClass();
    case EBtNodeKind::Timeout: return UBtControl_Timeout::StaticClass();
    case EBtNodeKind::Cooldown: return UBtControl_CooldownAfterCompletion::StaticClass();
    case EBtNodeKind::Repeat: return UBtControl_Repeat::StaticClass();
    case EBtNodeKind::Retry: return UBtControl_Retry::StaticClass();
    case EBtNodeKind::ForceSuccess: return UBtControl_ForceSuccess::StaticClass();
    case EBtNodeKind::ForceFailure: return UBtControl_ForceFailure::StaticClass();
    case EBtNodeKind::MainWithCompanions: return UBtControl_MainWithCompanions::StaticClass();
    case EBtNodeKind::Services: return UBtControl_Services::StaticClass();
    case EBtNodeKind::Random: return UBtControl_Random::StaticClass();
    case EBtNodeKind::WeightedRandom: return UBtControl_WeightedRandom::StaticClass();
    case EBtNodeKind::Recover: return UBtControl_Recover::StaticClass();
    case EBtNodeKind::Resource: return UBtControl_Resource::StaticClass();
    default: return nullptr;
  }
}
}  // namespace

// Tests the numeric values of the enum, so reordering or inserting enumerators changes the answer.
// Values 2 to 4 and 6 to 20 pass; 5 and 21 do not.
bool UBtNodeDefinition::IsCollectionKind(EBtNodeKind Kind) {
  const uint8 K = static_cast<uint8>(Kind);
  return (K >= 2 && K <= 4) || (K >= 6 && K <= 20);
}

// Derives the kind from the class. A null class, or one that is not a runtime node, is not
// rejected here: it becomes a Task that holds the class as given.
UBtNodeDefinition* UBtNodeDefinition::MakeNode(UClass* InNodeClass, FName InLabel) {
  UBtNodeDefinition* Node = NewObject<UBtNodeDefinition>(GetTransientPackage());
  const bool bRuntimeNode = InNodeClass && InNodeClass->IsChildOf(UBtRuntimeNode::StaticClass());
  // The subtree test comes first, so a class that passed both tests would become a Subtree.
  if (bRuntimeNode && InNodeClass->IsChildOf(UBtSubtree::StaticClass())) {
    Node->Kind = EBtNodeKind::Subtree;
  } else if (bRuntimeNode && InNodeClass->IsChildOf(UBtControl::StaticClass())) {
    Node->Kind = EBtNodeKind::Control;
  } else {
    Node->Kind = EBtNodeKind::Task;
  }
  Node->NodeClass = InNodeClass;
  Node->Label = InLabel;
  // Only a runtime node class lends its name as the default label; for other classes the label
  // stays none.
  if (InLabel.IsNone() && bRuntimeNode) Node->Label = InNodeClass->GetFName();
  return Node;
}

// The kind is not checked, so one without a class in CollectionClass gives a node whose NodeClass
// is null.
UBtNodeDefinition* UBtNodeDefinition::MakeCollection(EBtNodeKind InKind, FName InLabel) {
  UBtNodeDefinition* Node = NewObject<UBtNodeDefinition>(GetTransientPackage());
  Node->Kind = InKind;
  Node->Label = InLabel;
  Node->NodeClass = CollectionClass(InKind);
  return Node;
}

UBtNodeDefinition* UBtNodeDefinition::MakeCall(UBtSubtreeDefinition* Subtree) {
  UBtNodeDefinition* Node = NewObject<UBtNodeDefinition>(GetTransientPackage());
  Node->Kind = EBtNodeKind::Subtree;
  Node->SharedSubtree = Subtree;
  if (Subtree) {
    Node->Label = Subtree->GetLabel();
  } else {
    // A null subtree still yields a node, so the caller can go on chaining and the error travels
    // with it.
    Node->ConfigurationError = "Missing shared subtree definition.";
  }
  return Node;
}

// The copy is shallow: children, providers and the shared subtree are the same objects in both
// nodes. bSealed is not carried over. A new field must be added to this list, or Guard, With, Bind
// and Uninterruptible will lose it.
UBtNodeDefinition* UBtNodeDefinition::Copy() const {
  UBtNodeDefinition* Node = NewObject<UBtNodeDefinition>(GetTransientPackage());
  Node->Guards = Guards;
  Node->Inputs = Inputs;
  Node->Bindings = Bindings;
  Node->SharedSubtree = SharedSubtree;
  Node->ConfigurationError = ConfigurationError;
  Node->Kind = Kind;
  Node->Label = Label;
  Node->NodeClass = NodeClass;
  Node->Children = Children;
  Node->SubtreeRoot = SubtreeRoot;
  Node->bUninterruptible = bUninterruptible;
  Node->ProtectionReason = ProtectionReason;
  return Node;
}

// Returns the node itself for chaining, or null when refused, so a chain must not go on blindly
// after a refusal. The child is stored without a null check.
UBtNodeDefinition* UBtNodeDefinition::AddChild(UBtNodeDefinition* Child) {
  if (bSealed || !IsCollectionKind(Kind)) return nullptr;
  Children.push_back(Child);
  return this;
}

UBtNodeDefinition* UBtNodeDefinition::AddClass(UClass* ChildClass) {
  // The test is made before MakeNode so that a refused call creates no node.
  if (bSealed || !IsCollectionKind(Kind)) return nullptr;
  return AddChild(MakeNode(ChildClass, NAME_None));
}

UBtNodeDefinition* UBtNodeDefinition::Uninterruptible(const FString& Reason) const {
  UBtNodeDefinition* Node = Copy();
  Node->bUninterruptible = true;
  Node->ProtectionReason = Reason;
  return Node;
}

UBtNodeDefinition* UBtNodeDefinition::Guard(UClass* GuardClass) const {
  UBtNodeDefinition* Node = Copy();
  Node->Guards.push_back(GuardClass);
  return Node;
}

UBtNodeDefinition* UBtNodeDefinition::With(FName Name, UBtProvider* Provider) const {
  UBtNodeDefinition* Node = Copy();
  // A clash is recorded but the new provider is stored all the same: after binding Target to A and
  // then to B, the result holds B and the error, while the node that held A is unchanged.
  if (Name.IsNone() || Inputs.find(Name) != Inputs.end()) {
    Node->ConfigurationError = "Node input names must be nonempty and unique.";
  }
  Node->Inputs[Name] = Provider;
  return Node;
}

UBtNodeDefinition* UBtNodeDefinition::WithOptional(FName Name, UBtProvider* Provider) const {
  // Without a provider a plain copy is returned, so the caller gets a separate node either way.
  return Provider ? With(Name, Provider) : Copy();
}

// Appends the pair without checking either side or looking for an earlier binding of the same
// parameter.
UBtNodeDefinition* UBtNodeDefinition::Bind(UBtProvider* Parameter, UBtProvider* Value) const {
  UBtNodeDefinition* Node = Copy();
  FBtParameterBinding Binding;
  Binding.Parameter = Parameter;
  Binding.Value = Value;
  Node->Bindings.push_back(Binding);
  return Node;
}

UBtNodeDefinition* UBtNodeDefinition::GetChild(int32 Index) const {
  return IsValidIndex(Children, Index) ? Children[Index].Get() : nullptr;
}

UBtProvider* UBtNodeDefinition::GetProvider(FName Name) const {
  auto It = Inputs.find(Name);
  return It != Inputs.end() ? It->second.Get() : nullptr;
}

QD_IMPLEMENT_CLASS(UBtNodeDefinition, QDBehaviorTree) {
  QD_PROPERTY(R, Guards);
  QD_PROPERTY(R, Inputs);
  QD_PROPERTY(R, Bindings);
  QD_PROPERTY(R, SharedSubtree);
  QD_PROPERTY(R, ConfigurationError);
  QD_PROPERTY(R, Label);
  QD_PROPERTY(R, NodeClass);
  QD_PROPERTY(R, Children);
  QD_PROPERTY(R, SubtreeRoot);
  QD_PROPERTY(R, bSealed);
  QD_PROPERTY(R, bUninterruptible);
  QD_PROPERTY(R, ProtectionReason);
  QD_FUNCTION(R, GetLabel);
  QD_FUNCTION(R, GetChildCount);
  QD_FUNCTION(R, GetChild);
  QD_FUNCTION(R, GetProvider);
  QD_FUNCTION(R, IsSealed);
  QD_FUNCTION(R, IsUninterruptible);
  QD_FUNCTION(R, GetProtectionReason);
}
