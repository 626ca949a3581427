#pragma once
// A dialogue as an authored graph: who speaks which lines, which choices the players get, which
// actions run and where the conversation ends; conditions pick the branch. Read only at run
// time: the instance stores node positions as indices into AllNodes. Action and condition
// objects are shared by every instance playing the asset, so they keep no per-instance state
// beyond what each call is given.

#include "Core/CoreMinimal.h"
#include "KestruneGame/Quests/QD_CommonGraph.h"
#include "Object/WeakObjectPtr.h"
#include "QD_DialogueLine.h"
#include "Tags/GameplayTagContainer.h"

class AQD_DialogueInstance;
class APlayerController;
class AActor;
class UQD_Dialogue;
class UWorld;

struct FQD_DialogueContext {
  QD_STRUCT(FQD_DialogueContext)

  // Checks the context and spawns an instance of the class owned by PrimaryPlayer; none, with
  // one error line, when the dialogue cannot run with these participants.
  AQD_DialogueInstance* SpawnDialogueInstance(UClass* InstanceClass);

  TObjectPtr<UWorld> World;
  TObjectPtr<APlayerController> PrimaryPlayer;
  TObjectPtr<UQD_Dialogue> Dialogue;
  TObjectPtr<AQD_DialogueInstance> DialogueInstance;
  TArray<TObjectPtr<AActor>> Participants;
};

class UQD_Dialogue : public UQD_CommonGraphAsset {
  QD_CLASS(UQD_Dialogue, UQD_CommonGraphAsset)

  // Every tag here must be answered by one of the participants before an instance is made.
  FGameplayTagContainer ExpectedParticipants;
};

class UQD_DialogueAction : public UObject {
  QD_CLASS(UQD_DialogueAction, UObject)
  virtual void ApplyAction(const FQD_DialogueContext& Context) {}
};

class UQD_DialogueActionAngelscriptBase : public UQD_DialogueAction {
  QD_CLASS(UQD_DialogueActionAngelscriptBase, UQD_DialogueAction)
  void ApplyAction(const FQD_DialogueContext& Context) override { K2_ApplyAction(Context); }
  virtual FText K2_DescribeAction() const { return FText(); }
  virtual void K2_Validate(FQD_ValidationContext& ValidationContext) const {}
  virtual void K2_ApplyAction(const FQD_DialogueContext& ExecutionContext) const {}
};

// Starts work that continues the dialogue later, through the instance's advance.
class UQD_DialogueDelayedAction : public UObject {
  QD_CLASS(UQD_DialogueDelayedAction, UObject)
  // The base remembers the instance of the latest call. The object is shared by every instance
  // of the asset, so a subclass that finishes later must keep the Instance it was given with
  // its own work (a finished callback capturing it), not read DialogueInstance back then.
  virtual void ApplyAction(const FQD_DialogueContext& Context, AQD_DialogueInstance* Instance);

  TWeakObjectPtr<AQD_DialogueInstance> DialogueInstance;
};

class UQD_DialogueCondition : public UObject {
  QD_CLASS(UQD_DialogueCondition, UObject)
  virtual bool DoesConditionPass(const FQD_DialogueContext& Context) const { return false; }
};

class UQD_DialogueConditionAngelscriptBase : public UQD_DialogueCondition {
  QD_CLASS(UQD_DialogueConditionAngelscriptBase, UQD_DialogueCondition)
  bool DoesConditionPass(const FQD_DialogueContext& Context) const override { return K2_DoesConditionPass(Context); }
  virtual void K2_Validate(FQD_ValidationContext& ValidationContext) const {}
  virtual bool K2_DoesConditionPass(const FQD_DialogueContext& ExecutionContext) const { return true; }
};

enum class EQD_DialogueConditionOperation : uint8 { All = 0, Any = 1, Not = 2 };
QD_DECLARE_ENUM(EQD_DialogueConditionOperation)

class UQD_DialogueConditionComposite : public UQD_DialogueCondition {
  QD_CLASS(UQD_DialogueConditionComposite, UQD_DialogueCondition)
  bool DoesConditionPass(const FQD_DialogueContext& Context) const override;
  // All and Any need one condition or more, Not exactly one; no element may be empty and
  // nested composites must be valid too, at most MaxNesting deep (a composite reached again
  // through its own elements is never valid).
  bool IsValidComposite() const { return IsValidAtDepth(1); }

  static constexpr int32 MaxNesting = 32;

  EQD_DialogueConditionOperation Operation = EQD_DialogueConditionOperation::All;
  TArray<TObjectPtr<UQD_DialogueCondition>> Conditions;

 private:
  bool IsValidAtDepth(int32 Depth) const;
  bool PassesAtDepth(const FQD_DialogueContext& Context, int32 Depth) const;
};

class UQD_DialogueBaseNode : public UQD_CommonGraphNode {
  QD_CLASS(UQD_DialogueBaseNode, UQD_CommonGraphNode)

  // The first successor of output slot Choice that can be entered, in authored order.
  virtual UQD_DialogueBaseNode* GetNextNode(const FQD_DialogueContext& Context, int32 Choice) const;
  virtual TArray<UQD_DialogueBaseNode*> GetValidNextNodes(const FQD_DialogueContext& Context, int32 Choice) const;
  virtual bool CanEnterNode(const FQD_DialogueContext& Context) const { return true; }

 protected:
  // True without a condition (or with a destroyed one).
  static bool PassesCondition(const UQD_DialogueCondition* Condition, const FQD_DialogueContext& Context);
};

class UQD_DialogueStartNode : public UQD_DialogueBaseNode {
  QD_CLASS(UQD_DialogueStartNode, UQD_DialogueBaseNode)
};

class UQD_DialogueQuitNode : public UQD_DialogueBaseNode {
  QD_CLASS(UQD_DialogueQuitNode, UQD_DialogueBaseNode)
};

class UQD_DialogueContentNode : public UQD_DialogueBaseNode {
  QD_CLASS(UQD_DialogueContentNode, UQD_DialogueBaseNode)
  bool CanEnterNode(const FQD_DialogueContext& Context) const override { return PassesCondition(Condition.Get(), Context); }

  FGameplayTag GetSpeaker() const { return Speaker; }
  const TArray<FQD_DialogueLine>& GetLines() const { return Lines; }
  // Offered with the last line; choice i leaves through output slot i.
  const TArray<FQD_DialogueChoice>& GetChoices() const { return Choices; }
  bool IsReentryNode() const { return bReentryNode; }

  FGameplayTag Speaker;
  TArray<FQD_DialogueLine> Lines;
  TArray<FQD_DialogueChoice> Choices;
  bool bReentryNode = false;
  TObjectPtr<UQD_DialogueCondition> Condition;
};

class UQD_DialogueActionNode : public UQD_DialogueBaseNode {
  QD_CLASS(UQD_DialogueActionNode, UQD_DialogueBaseNode)
  bool CanEnterNode(const FQD_DialogueContext& Context) const override { return PassesCondition(Condition.Get(), Context); }

  TArray<TObjectPtr<UQD_DialogueAction>> Actions;
  TObjectPtr<UQD_DialogueCondition> Condition;
};

class UQD_DialogueDelayedActionNode : public UQD_DialogueBaseNode {
  QD_CLASS(UQD_DialogueDelayedActionNode, UQD_DialogueBaseNode)
  bool CanEnterNode(const FQD_DialogueContext& Context) const override { return PassesCondition(Condition.Get(), Context); }

  TArray<TObjectPtr<UQD_DialogueDelayedAction>> Actions;
  TObjectPtr<UQD_DialogueCondition> Condition;
};
