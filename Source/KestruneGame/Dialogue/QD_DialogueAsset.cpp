/*
 * Registers the dialogue graph's types with reflection and holds the rules for evaluating
 * conditions and choosing the next node. A node looks at the outgoing nodes of a choice and keeps
 * those whose CanEnterNode accepts the context. Conditions can be combined into trees by
 * composites, which are checked for shape as a whole before any part is evaluated.
 */
#include "KestruneGame/Dialogue/QD_DialogueAsset.h"

#include "Framework/PlayerController.h"
#include "KestruneGame/Dialogue/QD_DialogueInstance.h"
#include "Object/Reflection.h"
#include "World/World.h"

namespace {
const EFunctionFlags Event = FUNC_Native | FUNC_Event | FUNC_BlueprintEvent | FUNC_Const;
// For objects edited in place and belonging to the node or composite that refers to them, rather
// than shared assets.
constexpr EPropertyFlags Instanced = CPF_Edit | CPF_InstancedReference;
}  // namespace

QD_IMPLEMENT_STRUCT(FQD_DialogueContext, KestruneGame) {
  QD_PROPERTY(R, World, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, PrimaryPlayer, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Dialogue, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, DialogueInstance, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Participants, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}
QD_IMPLEMENT_CLASS(UQD_Dialogue, KestruneGame) { QD_PROPERTY(R, ExpectedParticipants, CPF_Edit | CPF_EditConst); }
QD_IMPLEMENT_CLASS(UQD_DialogueAction, KestruneGame) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UQD_DialogueActionAngelscriptBase, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, K2_DescribeAction, Event);
  QD_FUNCTION(R, K2_Validate, Event, {"ValidationContext"});
  QD_FUNCTION(R, K2_ApplyAction, Event, {"ExecutionContext"});
}
QD_IMPLEMENT_CLASS(UQD_DialogueDelayedAction, KestruneGame) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UQD_DialogueCondition, KestruneGame) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UQD_DialogueConditionAngelscriptBase, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, K2_Validate, Event, {"ValidationContext"});
  QD_FUNCTION(R, K2_DoesConditionPass, Event, {"ExecutionContext"});
}
QD_IMPLEMENT_ENUM(EQD_DialogueConditionOperation, KestruneGame) {
  E.Value("All", 0);
  E.Value("Any", 1);
  E.Value("Not", 2);
}
QD_IMPLEMENT_CLASS(UQD_DialogueConditionComposite, KestruneGame) {
  QD_PROPERTY(R, Operation, CPF_Edit);
  QD_PROPERTY(R, Conditions, Instanced);
}
QD_IMPLEMENT_CLASS(UQD_DialogueBaseNode, KestruneGame) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UQD_DialogueStartNode, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_DialogueQuitNode, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_DialogueContentNode, KestruneGame) {
  QD_PROPERTY(R, Speaker, CPF_Edit);
  QD_PROPERTY(R, Lines, CPF_Edit);
  QD_PROPERTY(R, Choices, CPF_Edit);
  QD_PROPERTY(R, bReentryNode, CPF_Edit);
  QD_PROPERTY(R, Condition, Instanced);
}
QD_IMPLEMENT_CLASS(UQD_DialogueActionNode, KestruneGame) {
  QD_PROPERTY(R, Actions, Instanced);
  QD_PROPERTY(R, Condition, Instanced);
}
QD_IMPLEMENT_CLASS(UQD_DialogueDelayedActionNode, KestruneGame) {
  QD_PROPERTY(R, Actions, Instanced);
  QD_PROPERTY(R, Condition, Instanced);
}

void UQD_DialogueDelayedAction::ApplyAction(const FQD_DialogueContext& Context, AQD_DialogueInstance* Instance) {
  // Applies nothing by itself: it keeps the instance so that the action can still reach it after
  // this call has returned.
  DialogueInstance = Instance;
}

bool UQD_DialogueConditionComposite::IsValidAtDepth(int32 Depth) const {
  // The limit also ends the recursion when a composite contains itself, directly or through
  // others; such a tree is invalid.
  if (Depth > MaxNesting) return false;
  const int32 Count = Num(Conditions);
  switch (Operation) {
    case EQD_DialogueConditionOperation::All:
    case EQD_DialogueConditionOperation::Any:
      // An empty list is refused, since All over nothing would otherwise pass.
      if (Count < 1) return false;
      break;
    case EQD_DialogueConditionOperation::Not:
      if (Count != 1) return false;
      break;
    default:
      return false;
  }
  for (const auto& Condition : Conditions) {
    // One missing child makes the whole tree invalid. The evaluation relies on this, because it
    // calls children without testing them.
    if (!IsValid(Condition.Get())) return false;
    const auto* Nested = Cast<UQD_DialogueConditionComposite>(Condition.Get());
    if (Nested && !Nested->IsValidAtDepth(Depth + 1)) return false;
  }
  return true;
}

bool UQD_DialogueConditionComposite::DoesConditionPass(const FQD_DialogueContext& Context) const {
  // A malformed tree fails and does not count as having no condition. Evaluation starts only after
  // the check.
  return IsValidComposite() && PassesAtDepth(Context, 1);
}

// Validity was checked for the whole tree; nested composites evaluate by the same rules.
bool UQD_DialogueConditionComposite::PassesAtDepth(const FQD_DialogueContext& Context, int32 Depth) const {
  auto Passes = [&](const UQD_DialogueCondition* Condition) {
    const auto* Nested = Cast<UQD_DialogueConditionComposite>(Condition);
    // Nested composites are entered directly, so the validity check is not repeated at each level.
    // For example, All over a passing condition and a Not around a failing one: Not yields true,
    // so All passes.
    return Nested ? Nested->PassesAtDepth(Context, Depth + 1) : Condition->DoesConditionPass(Context);
  };
  switch (Operation) {
    case EQD_DialogueConditionOperation::All:
      // Stops at the first child that fails, so later children may not be evaluated at all; Any
      // likewise stops at the first that passes.
      for (const auto& Condition : Conditions) {
        if (!Passes(Condition.Get())) return false;
      }
      return true;
    case EQD_DialogueConditionOperation::Any:
      for (const auto& Condition : Conditions) {
        if (Passes(Condition.Get())) return true;
      }
      return false;
    case EQD_DialogueConditionOperation::Not:
      // Indexing is possible because validation demands exactly one child for Not.
      return !Passes(Conditions[0].Get());
  }
  return false;
}

bool UQD_DialogueBaseNode::PassesCondition(const UQD_DialogueCondition* Condition, const FQD_DialogueContext& Context) {
  // No condition means no restriction: an unset one lets the node be entered.
  return !IsValid(Condition) || Condition->DoesConditionPass(Context);
}

UQD_DialogueBaseNode* UQD_DialogueBaseNode::GetNextNode(const FQD_DialogueContext& Context, int32 Choice) const {
  // The order of the outgoing nodes is the priority. If the first of three cannot be entered and
  // the other two can, the second is returned. Nodes of other graph classes fail the cast and are
  // skipped.
  for (UQD_CommonGraphNode* Candidate : GetOutgoingNodes(Choice)) {
    auto* Node = Cast<UQD_DialogueBaseNode>(Candidate);
    if (IsValid(Node) && Node->CanEnterNode(Context)) return Node;
  }
  return nullptr;
}

TArray<UQD_DialogueBaseNode*> UQD_DialogueBaseNode::GetValidNextNodes(const FQD_DialogueContext& Context, int32 Choice) const {
  TArray<UQD_DialogueBaseNode*> Result;
  for (UQD_CommonGraphNode* Candidate : GetOutgoingNodes(Choice)) {
    auto* Node = Cast<UQD_DialogueBaseNode>(Candidate);
    // Must stay the same test as in GetNextNode, so that the first element here is the node that
    // method would choose. The result is empty where GetNextNode returns null.
    if (IsValid(Node) && Node->CanEnterNode(Context)) Result.push_back(Node);
  }
  return Result;
}
