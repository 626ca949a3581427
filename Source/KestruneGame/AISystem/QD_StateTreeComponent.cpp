/*
 * Chooses between the state tree and another brain before the owner's components initialize, then
 * starts the tree once every start condition holds. BeginPlay, the world-ready event and the
 * restore event all lead to RunStateTree, which finds the controller and calls StartLogic.
 * CanRunBrain guards each of these starts, so an early attempt does nothing and a later event
 * repeats it. While the tree is set up, SetContextRequirements supplies its controller, actor and
 * ability system component.
 */
#include "KestruneGame/AISystem/QD_StateTreeComponent.h"

#include "Framework/AIController.h"
#include "Framework/Pawn.h"
#include "KestruneGame/AISystem/QD_BtCharacterComponent.h"
#include "KestruneGame/AISystem/QD_StateTreeSchema.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_StateTreeComponent, KestruneGame) {
  R.Interface<UQD_ActorComponentInterface>();
  QD_PROPERTY(R, bAllowStateTreeExecution, CPF_Edit | CPF_BlueprintVisible);
  QD_FUNCTION(R, RunStateTree, FUNC_BlueprintCallable);
  QD_FUNCTION(R, StopStateTree, FUNC_BlueprintCallable);
  QD_FUNCTION(R, CanRunBrain, FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

namespace {
const FString AnotherBrainSelected = "Another brain was selected";
}

UQD_StateTreeComponent::UQD_StateTreeComponent() {
  PrimaryComponentTick.bCanEverTick = true;
  // Only this component's own calls start the logic.
  SetStartLogicAutomatically(false);
}

// The behaviour asset names the brain, with the legacy state tree as default when there is no
// asset. An explicit InitialBrain on the brain component overrides it: an asset asking for the
// state tree loses to a component asking for ScriptableBehaviorTree. Either way
// bAllowStateTreeExecution is overwritten here, whatever value was edited in.
void UQD_StateTreeComponent::OnOwnerPreInitializeComponents() {
  AActor* Owner = GetOwner();
  UBehaviourComponentDataAsset* Behaviour = QD_Brains::FindBehaviourDataAsset(Owner);
  EQD_BrainKind Kind = Behaviour ? Behaviour->BrainKind : EQD_BrainKind::LegacyStateTree;
  bool bForcedBehaviourTree = false;
  if (auto* Brain = Owner ? Owner->FindComponentByClass<UQD_BtCharacterComponent>() : nullptr) {
    if (Brain->InitialBrain == EQD_InitialBrain::LegacyStateTree) {
      Kind = EQD_BrainKind::LegacyStateTree;
    } else if (Brain->InitialBrain == EQD_InitialBrain::ScriptableBehaviorTree) {
      Kind = EQD_BrainKind::ScriptableBehaviorTree;
      bAllowStateTreeExecution = false;
      bForcedBehaviourTree = true;
    }
  }
  if (!bForcedBehaviourTree) bAllowStateTreeExecution = Kind == EQD_BrainKind::LegacyStateTree;
  const bool bHasTree = Behaviour && Behaviour->BaseStateTree.IsValid();
  if (Kind == EQD_BrainKind::ScriptableBehaviorTree) {
    StopLogic(AnotherBrainSelected);
    // The tree is assigned even though another brain runs, so that a later
    // SetAllowStateTreeExecution(true) followed by RunStateTree has a reference to start.
    if (bHasTree) SetStateTreeReference(Behaviour->BaseStateTree);
    return;
  }
  if (bHasTree) {
    SetStateTreeReference(Behaviour->BaseStateTree);
    return;
  }
  UE_LOG(LogKestrune, Warning,
         "%s When initializing the StateTreeComponent's Data Asset, non was found. Remove component if this was intended",
         "UQD_StateTreeComponent::PreInitialize");
}

void UQD_StateTreeComponent::BeginPlay() {
  Super::BeginPlay();
  if (auto* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld())) {
    // The unique add keeps a repeated BeginPlay from binding twice. The lambda below can only be
    // removed through its handle, which is why that handle is kept until EndPlay.
    Barrier->OnWorldReady.AddUniqueDynamic(this, &UQD_StateTreeComponent::RunStateTree);
    LocationRestoredHandle = Barrier->OnLocationRestoreSettled.AddWeakLambda(this, [this](ULevel* Level) { HandleLocationRestored(Level); });
  }
  // The immediate try serves a world that is ready already; if it is too early, CanRunBrain
  // refuses quietly.
  RunStateTree();
}

void UQD_StateTreeComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (auto* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld())) {
    Barrier->OnWorldReady.RemoveDynamic(this, &UQD_StateTreeComponent::RunStateTree);
    Barrier->OnLocationRestoreSettled.Remove(LocationRestoredHandle);
  }
  LocationRestoredHandle.Reset();
  Super::EndPlay(EndPlayReason);
}

void UQD_StateTreeComponent::HandleLocationRestored(ULevel* Level) {
  AActor* Owner = GetOwner();
  // The event reports one level at a time, so levels other than the owner's are ignored.
  if (Owner && Level && Owner->GetLevel() == Level) RunStateTree();
}

// Tests the conditions for a start, not for continuing: a tree already running is not stopped by
// this check. Owners that are not AQD_CharacterBase skip the death and stop-tag tests, and a
// missing world skips the client test.
bool UQD_StateTreeComponent::CanRunBrain() const {
  AActor* Owner = GetOwner();
  UWorld* World = GetWorld();
  if (!QD_Brains::CanOwnerSimulate(Owner)) return false;
  if (!bAllowStateTreeExecution) return false;
  if (!IsValid(Owner) || Owner->IsActorBeingDestroyed() || Owner->GetLocalRole() != ROLE_Authority) return false;
  if (World && World->GetNetMode() == NM_Client) return false;
  if (auto* Character = Cast<AQD_CharacterBase>(Owner)) {
    if (Character->GetIsDead()) return false;
    UKestruneAbilitySystemComponent* Abilities = Character->GetKestruneAbilitySystemComponent();
    if (IsValid(Abilities) && Abilities->HasMatchingGameplayTag(QD_Brains::BrainStopTag())) return false;
  }
  return true;
}

void UQD_StateTreeComponent::RunStateTree() {
  if (!CanRunBrain()) return;
  // The controller is looked up on the first start and again once the weak pointer has gone stale,
  // because the pawn may have had no controller at BeginPlay.
  if (!AIController.Get()) {
    auto* Pawn = Cast<APawn>(GetOwner());
    if (auto* Controller = Pawn ? Cast<AAIController>(Pawn->GetController()) : nullptr) AIController = Controller;
  }
  if (!AIController.Get()) {
    UE_LOG(LogKestrune, Error, "%s When trying to run state tree, the AI Controller was not found",
           "UQD_StateTreeComponent::RunStateTree");
    return;
  }
  if (StateTreeRef.IsValid()) {
    StartLogic();
  } else {
    UE_LOG(LogKestrune, Error, "%s When trying to run state tree, the StateTreeRef was not found",
           "UQD_StateTreeComponent::RunStateTree");
  }
}

// Forbidding stops the tree at once, while allowing only sets the flag; the caller must still call
// RunStateTree.
void UQD_StateTreeComponent::SetAllowStateTreeExecution(bool bAllow) {
  bAllowStateTreeExecution = bAllow;
  if (!bAllow) StopLogic(AnotherBrainSelected);
}

// Overridden so that starts which bypass RunStateTree meet the same conditions.
void UQD_StateTreeComponent::StartLogic() {
  if (CanRunBrain()) Super::StartLogic();
}

void UQD_StateTreeComponent::RestartLogic() {
  if (CanRunBrain()) Super::RestartLogic();
}

bool UQD_StateTreeComponent::SetContextRequirements(FStateTreeExecutionContext& Context, bool bLogErrors) {
  // The callback captures this component, so the context must not use it after the component is
  // gone.
  Context.SetCollectExternalDataCallback(
      [this](const FStateTreeExecutionContext& InContext, const UStateTree* Tree, const TArray<FStateTreeExternalDataDesc>& Descs,
             TArray<UObject*>& OutData) { return CollectExternalData(InContext, Tree, Descs, OutData); });
  AAIController* Controller = AIController.Get();
  AActor* Acting = nullptr;
  const UStateTree* Tree = Context.GetStateTree();
  if (const auto* Schema = Tree ? Cast<UStateTreeComponentSchema>(Tree->GetSchema()) : nullptr) {
    UClass* ActorClass = Schema->GetContextActorClass();
    // The acting actor is the controller if it has the schema's class, otherwise its pawn; the
    // owner counts only without a controller. With AQD_CharacterBase as context class, an AI
    // controller does not match, so its pawn is tested. No match leaves the actor and the ability
    // component null.
    if (Controller && Controller->IsA(ActorClass)) {
      Acting = Controller;
    } else if (Controller) {
      APawn* Pawn = Controller->GetPawn();
      Acting = Pawn && Pawn->IsA(ActorClass) ? Pawn : nullptr;
    } else if (GetOwner() && GetOwner()->IsA(ActorClass)) {
      Acting = GetOwner();
    }
  }
  Context.SetContextDataByName(FName("AIController"), Controller);
  Context.SetContextDataByName(FName("Actor"), Acting);
  Context.SetContextDataByName(FName("AbilitySystemComponent"),
                               Acting ? Acting->FindComponentByClass<UKestruneAbilitySystemComponent>() : nullptr);
  const bool bValid = Context.AreContextDataViewsValid();
  if (!bValid && bLogErrors) {
    UE_LOG(LogStateTree, Error, "%s: the state tree's context data is not valid.", GetName().c_str());
  }
  return bValid;
}

TArray<FVector> UQD_StateTreeComponent::TakeStoredPathPoints() {
  TArray<FVector> Points = std::move(StoredPathPoints);
  // A moved-from array has no guaranteed content; clearing it makes a second call return no
  // points.
  StoredPathPoints.clear();
  return Points;
}
