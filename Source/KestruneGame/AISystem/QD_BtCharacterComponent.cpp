/*
 * Decides whether a behaviour tree or a state tree drives a character, and holds the behaviour
 * tree back while there is a reason to. Reasons such as a load, death or a stop tag are kept as
 * counts under separate names, set by event handlers and refreshed on advances. The choice is made
 * before components initialize, bound to the world in BeginPlay and changed through SelectBrain,
 * which stops both brains and leaves the start of the new one to PreAdvance in a later frame.
 * While the behaviour tree is in charge, this component also occupies the AI controller's brain
 * slot and gives it back on release.
 */
#include "KestruneGame/AISystem/QD_BtCharacterComponent.h"

#include "BtContext.h"
#include "BtInstance.h"
#include "Framework/AIController.h"
#include "Framework/Pawn.h"
#include "KestruneGame/AISystem/QD_StateTreeComponent.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Character/KestruneSignificanceComponent.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveSubsystem.h"
#include "Tags/NativeGameplayTag.h"
#include "World/Engine.h"
#include "World/World.h"

UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Status_AI_Brain_Stop, "Status.AI.Brain.Stop")

QD_IMPLEMENT_ENUM(EQD_InitialBrain, KestruneGame) {
  E.Value("CharacterDefault", 0);
  E.Value("LegacyStateTree", 1);
  E.Value("ScriptableBehaviorTree", 2);
}

QD_IMPLEMENT_CLASS(UQD_BtCharacterComponent, KestruneGame) {
  R.Interface<UQD_ActorComponentInterface>();
  QD_PROPERTY(R, InitialBrain, CPF_Edit | CPF_BlueprintVisible);
  QD_FUNCTION(R, SelectBrain, FUNC_BlueprintCallable, {"Kind", "Factory"});
  QD_FUNCTION(R, GetSelectedBrain, FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, SetRestoring, FUNC_BlueprintCallable, {"bRestoring"});
  QD_FUNCTION(R, DeathChanged, FUNC_Native, {"bDead"});
  QD_FUNCTION(R, HighSignificance);
  QD_FUNCTION(R, MediumSignificance);
  QD_FUNCTION(R, LowSignificance);
}

namespace {
// Names of the stop sources. Each cause writes under its own name, so clearing one leaves the
// others standing: a Death count going back to 0 does not lift a SaveLoad count of 1.
const FName WorldStartup("WorldStartup");
const FName BrainSelection("BrainSelection");
const FName BrainStopTagSource("BrainStopTag");
const FName SaveLoad("SaveLoad");
const FName Death("Death");
const FName ControllerBrainConflict("ControllerBrainConflict");
const FName Restoration("Restoration");
const FString AnotherBrainSelected = "Another brain was selected";

// Gives BeginPlay the rate for the level already in force, while the three significance handlers
// set it on later changes. The numbers here and in those handlers must stay equal, or the rate for
// a level would depend on how it was reached. Any level other than high or medium gets 2.
double TickRateFor(ESignificanceLevel Level) {
  switch (Level) {
    case ESignificanceLevel::HighSignificance: return 20.0;
    case ESignificanceLevel::MediumSignificance: return 10.0;
    default: return 2.0;
  }
}
}  // namespace

namespace QD_Brains {
UBehaviourComponentDataAsset* FindBehaviourDataAsset(const AActor* Owner) {
  const auto* Character = Cast<AQD_CharacterBase>(Owner);
  UCharacterPrimaryDataAsset* Data = Character ? Character->GetCharacterDataAsset() : nullptr;
  return Data ? Data->GetComponentDataAssetByType<UBehaviourComponentDataAsset>() : nullptr;
}

bool CanOwnerSimulate(const AActor* Owner) {
  UWorld* World = Owner ? Owner->GetWorld() : nullptr;
  const UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(World);
  // Without a barrier the owner may simulate; an existing barrier decides by the owner's level.
  return !Barrier || Barrier->CanSimulate(Owner->GetLevel());
}

const FGameplayTag& BrainStopTag() { return TAG_Status_AI_Brain_Stop.GetTag(); }
}  // namespace QD_Brains

// Settles the brain before play starts. The data asset's BrainKind is the default, the state tree
// stands in when there is no asset, and InitialBrain overrides both: an asset naming the state
// tree with InitialBrain set to ScriptableBehaviorTree yields the behaviour tree. CharacterDefault
// matches neither override and leaves the asset's choice.
void UQD_BtCharacterComponent::OnOwnerPreInitializeComponents() {
  AActor* Owner = GetOwner();
  Character = Cast<AQD_CharacterBase>(Owner);
  StateTreeComponent = Owner ? Owner->FindComponentByClass<UQD_StateTreeComponent>() : nullptr;
  UBehaviourComponentDataAsset* Behaviour = QD_Brains::FindBehaviourDataAsset(Owner);
  EQD_BrainKind Kind = Behaviour ? Behaviour->BrainKind : EQD_BrainKind::LegacyStateTree;
  if (InitialBrain == EQD_InitialBrain::LegacyStateTree) Kind = EQD_BrainKind::LegacyStateTree;
  if (InitialBrain == EQD_InitialBrain::ScriptableBehaviorTree) Kind = EQD_BrainKind::ScriptableBehaviorTree;
  SelectedBrain = Kind;
  if (Behaviour) {
    DefinitionFactory = Behaviour->ScriptableBehavior.Get();
    UClass* ContextClass = Behaviour->BehaviorContextFactory.Get();
    // A class that is not a context factory is ignored, and ContextFactory keeps the value it had.
    if (ContextClass && ContextClass->IsChildOf(UBtContextFactory::StaticClass())) ContextFactory = ContextClass;
  }
  const bool bBehaviourTree = SelectedBrain == EQD_BrainKind::ScriptableBehaviorTree;
  if (bBehaviourTree) ValidateContextFactory();
  // With the state tree selected this count stays at 1, which keeps the behaviour tree stopped;
  // the permission set below is its mirror image, so one brain at a time is allowed to run.
  SetStopCount(BrainSelection, bBehaviourTree ? 0 : 1);
  if (UQD_StateTreeComponent* StateTree = StateTreeComponent.Get()) {
    StateTree->bAllowStateTreeExecution = !bBehaviourTree;
    if (bBehaviourTree) StateTree->StopLogic(AnotherBrainSelected);
  }
}

void UQD_BtCharacterComponent::BeginPlay() {
  Super::BeginPlay();
  // Without authority nothing below is bound and no brain is started here.
  if (!IsAuthorityOwner()) return;
  auto* Owner = Cast<AQD_CharacterBase>(GetOwner());
  Character = Owner;
  if (!Owner) return;
  StateTreeComponent = Owner->FindComponentByClass<UQD_StateTreeComponent>();
  UAbilitySystemComponent* Abilities = Owner->GetKestruneAbilitySystemComponent();
  AbilitySystem = Abilities;

  LoadCountHandle = QD_SaveLoad::OnWorldLoadCountChanged.AddWeakLambda(
      this, [this](UWorld* World, int32 Count) { HandleLoadCountChanged(World, Count); });
  // The delegate reports changes, so a load already under way is picked up by calling the handler
  // once by hand. The stop tag, death and significance below are likewise read once besides being
  // subscribed to.
  HandleLoadCountChanged(GetWorld(), QD_SaveLoad::GetLoadCount(GetWorld()));

  if (IsValid(Abilities)) {
    const FGameplayTag& StopTag = QD_Brains::BrainStopTag();
    // The tag's count is passed on as the stop count. With the tag granted twice the count is 2,
    // and removing one grant leaves 1, so the stop ends when the last grant goes.
    TagCountHandle = Abilities->RegisterGameplayTagEvent(StopTag, EGameplayTagEventType::AnyCountChange)
                         .AddWeakLambda(this, [this](const FGameplayTag, int32 NewCount) { SetStopCount(BrainStopTagSource, NewCount); });
    SetStopCount(BrainStopTagSource, Abilities->GetTagCount(StopTag));
    // Makes the ability system tick before this component; the owner and its controller get the
    // same precedence further down.
    AddTickPrerequisiteComponent(Abilities);
  }

  Owner->OnDeadChanged.AddUniqueDynamic(this, &UQD_BtCharacterComponent::DeathChanged);
  ControllerChangedHandle = Owner->ReceiveControllerChangedDelegate.AddWeakLambda(
      this, [this](APawn* Pawn, AActor* Old, AActor* New) { ControllerChanged(Pawn, Old, New); });
  SetStopCount(Death, Owner->GetIsDead() ? 1 : 0);

  UKestruneSignificanceComponent* Significance = Owner->FindComponentByClass<UKestruneSignificanceComponent>();
  SignificanceComponent = Significance;
  if (IsValid(Significance)) {
    Significance->OnEnterHighTreshold.AddUniqueDynamic(this, &UQD_BtCharacterComponent::HighSignificance);
    Significance->OnEnterMediumTreshold.AddUniqueDynamic(this, &UQD_BtCharacterComponent::MediumSignificance);
    Significance->OnEnterLowTreshold.AddUniqueDynamic(this, &UQD_BtCharacterComponent::LowSignificance);
    SetTickRate(TickRateFor(Significance->GetSignificanceLevel()));
  }

  AddTickPrerequisiteActor(Owner);
  if (AActor* Controller = Owner->GetController()) AddTickPrerequisiteActor(Controller);

  if (SelectedBrain == EQD_BrainKind::ScriptableBehaviorTree) {
    // The controller is claimed before the logic starts, so its brain slot and the AI owner are
    // set by then unless the claim was refused.
    ClaimController();
    StartLogic();
  }
}

void UQD_BtCharacterComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  UnbindAll();
  Super::EndPlay(EndPlayReason);
}

void UQD_BtCharacterComponent::UninitializeComponent() {
  UnbindAll();
  Super::UninitializeComponent();
}

// Undoes the bindings of BeginPlay. EndPlay and UninitializeComponent both call it, so it has to
// bear a second run: handles are reset after removal, and each weakly held object is checked
// before use.
void UQD_BtCharacterComponent::UnbindAll() {
  ReleaseController();
  if (LoadCountHandle.IsValid()) QD_SaveLoad::OnWorldLoadCountChanged.Remove(LoadCountHandle);
  LoadCountHandle.Reset();
  if (UAbilitySystemComponent* Abilities = AbilitySystem.Get()) {
    if (TagCountHandle.IsValid()) {
      Abilities->UnregisterGameplayTagEvent(TagCountHandle, QD_Brains::BrainStopTag(), EGameplayTagEventType::AnyCountChange);
    }
    RemoveTickPrerequisiteComponent(Abilities);
  }
  TagCountHandle.Reset();
  if (AQD_CharacterBase* Owner = Character.Get()) {
    Owner->OnDeadChanged.RemoveDynamic(this, &UQD_BtCharacterComponent::DeathChanged);
    Owner->ReceiveControllerChangedDelegate.Remove(ControllerChangedHandle);
  }
  ControllerChangedHandle.Reset();
  if (UKestruneSignificanceComponent* Significance = SignificanceComponent.Get()) {
    Significance->OnEnterHighTreshold.RemoveDynamic(this, &UQD_BtCharacterComponent::HighSignificance);
    Significance->OnEnterMediumTreshold.RemoveDynamic(this, &UQD_BtCharacterComponent::MediumSignificance);
    Significance->OnEnterLowTreshold.RemoveDynamic(this, &UQD_BtCharacterComponent::LowSignificance);
  }
}

void UQD_BtCharacterComponent::HighSignificance() { SetTickRate(20.0); }
void UQD_BtCharacterComponent::MediumSignificance() { SetTickRate(10.0); }
void UQD_BtCharacterComponent::LowSignificance() { SetTickRate(2.0); }

void UQD_BtCharacterComponent::HandleLoadCountChanged(UWorld* World, int32 Count) {
  // The delegate serves all worlds, so changes of another world are dropped here.
  if (!World || World != GetWorld()) return;
  SetStopCount(SaveLoad, Count);
  // Going from 0 to 1 loads sets the stop and rebuilds the definition; going from 1 to 0 just
  // clears the stop.
  if (Count > 0 && SelectedBrain == EQD_BrainKind::ScriptableBehaviorTree) RebuildDefinition();
}

void UQD_BtCharacterComponent::DeathChanged(bool bDead) { SetStopCount(Death, bDead ? 1 : 0); }

void UQD_BtCharacterComponent::ControllerChanged(APawn*, AActor* OldController, AActor* NewController) {
  // The release must come before the new claim. ClaimController overwrites BoundController and
  // PreviousControllerBrain, and without them the old controller could not get its former brain
  // back.
  ReleaseController();
  if (OldController) RemoveTickPrerequisiteActor(OldController);
  if (NewController) AddTickPrerequisiteActor(NewController);
  if (SelectedBrain == EQD_BrainKind::ScriptableBehaviorTree) {
    ClaimController();
    // Rebuilds even when the new controller is null or the claim was refused.
    RebuildDefinition();
  }
}

// Puts this component into the AI controller's brain slot and remembers the brain it replaces.
// Claiming the same controller again does nothing. A missing controller, or one that is no
// AIController, leaves everything as it is.
void UQD_BtCharacterComponent::ClaimController() {
  AQD_CharacterBase* Owner = Character.Get();
  if (!Owner) return;
  auto* Controller = Cast<AAIController>(Owner->GetController());
  if (!Controller || Controller == BoundController.Get()) return;
  UBrainComponent* Current = Controller->GetBrainComponent();
  // A running brain from elsewhere is not displaced: the conflict is recorded as a stop, which a
  // later successful claim clears. An idle brain, or this character's own state tree even if
  // running, is replaced.
  if (Current && Current != this && Current != static_cast<UBrainComponent*>(StateTreeComponent.Get()) && Current->IsRunning()) {
    SetStopCount(ControllerBrainConflict, 1);
    return;
  }
  SetStopCount(ControllerBrainConflict, 0);
  BoundController = Controller;
  PreviousControllerBrain = Current;
  Controller->BrainComponent = this;
  SetAIOwner(Controller);
}

// Can be called with nothing bound; the AI owner is null afterwards either way.
void UQD_BtCharacterComponent::ReleaseController() {
  if (AAIController* Controller = BoundController.Get()) {
    // Only what this component took is given back: someone else may hold the slot by now.
    if (Controller->BrainComponent.Get() == this) Controller->BrainComponent = PreviousControllerBrain.Get();
  }
  BoundController = nullptr;
  PreviousControllerBrain = nullptr;
  SetAIOwner(nullptr);
}

// Requests a switch; true means it was accepted, not that the new brain runs. Each refusal returns
// before either brain is stopped. Selecting the kind already in use goes through the same stop and
// restart.
bool UQD_BtCharacterComponent::SelectBrain(EQD_BrainKind Kind, UClass* Factory) {
  if (!IsAuthorityOwner() || !Character.Get()) return false;
  if (Kind == EQD_BrainKind::ScriptableBehaviorTree) {
    ValidateContextFactory();
    // A null Factory, or one of the wrong class, falls back to the current DefinitionFactory.
    UClass* Definition = Factory && Factory->IsChildOf(UBtDefinitionFactory::StaticClass()) ? Factory : DefinitionFactory.Get();
    if (!ConfigureFactories(Definition, ContextFactory.Get())) return false;
  } else if (!StateTreeComponent.Get()) {
    return false;
  }
  SelectedBrain = Kind;
  ReleaseController();
  bSelectionPending = true;
  SelectionFrame = GFrameCounter;
  // Set to 1 even when the behaviour tree was chosen, so it stays stopped until PreAdvance
  // completes the switch.
  SetStopCount(BrainSelection, 1);
  StopLogic("Switching brain");
  if (UQD_StateTreeComponent* StateTree = StateTreeComponent.Get()) {
    StateTree->bAllowStateTreeExecution = false;
    StateTree->StopLogic(AnotherBrainSelected);
  }
  return true;
}

// The flag and the stop count hold back the behaviour tree; the state tree, when selected, is
// switched directly. If restoring ends while a selection is pending, the state tree stays off and
// PreAdvance starts it later. If nothing is pending, it is allowed and run at once.
void UQD_BtCharacterComponent::SetRestoring(bool bInRestoring) {
  bRestoring = bInRestoring;
  SetStopCount(Restoration, bInRestoring ? 1 : 0);
  UQD_StateTreeComponent* StateTree = StateTreeComponent.Get();
  if (!StateTree || SelectedBrain != EQD_BrainKind::LegacyStateTree) return;
  if (bInRestoring || bSelectionPending) {
    StateTree->SetAllowStateTreeExecution(false);
    if (bInRestoring) return;
  } else {
    StateTree->bAllowStateTreeExecution = true;
  }
  if (!bSelectionPending) StateTree->RunStateTree();
}

void UQD_BtCharacterComponent::PreAdvance() {
  // The barrier is found once: every brain asks it on every advance.
  if (!Barrier.Get()) Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld());
  const UQD_RestoreBarrierSubsystem* Gate = Barrier.Get();
  const AActor* Owner = GetOwner();
  // No barrier gives 0; a barrier without an owner to ask about gives 1.
  SetStopCount(WorldStartup, !Gate || (Owner && Gate->CanSimulate(Owner->GetLevel())) ? 0 : 1);
  // A selection made in frame 100 is not completed by an advance in frame 100; frame 101 is the
  // first that can.
  if (!bSelectionPending || SelectionFrame >= GFrameCounter || !IsAuthorityOwner()) return;
  // Active work of the old tree instance postpones the switch, and the next advance checks again.
  if (UBtInstance* Current = GetInstance(); Current && Current->HasActiveWork()) return;
  UQD_StateTreeComponent* StateTree = StateTreeComponent.Get();
  // The old brain first stops; a switch waits while the state tree still runs.
  if (StateTree && (StateTree->IsRunning() || StateTree->GetStateTreeRunStatus() == EStateTreeRunStatus::Running)) return;
  bSelectionPending = false;
  const bool bBehaviourTree = SelectedBrain == EQD_BrainKind::ScriptableBehaviorTree;
  SetStopCount(BrainSelection, bBehaviourTree ? 0 : 1);
  if (bBehaviourTree) {
    ClaimController();
    StartLogic();
  } else if (StateTree && !bRestoring) {
    StateTree->bAllowStateTreeExecution = true;
    StateTree->RunStateTree();
  }
}

UBtInstance* UQD_BtCharacterComponent::BeginAdvance(double DeltaTime, double& OutElapsed) {
  // Must run before the base advance, so that the base works with the current start-up gate and a
  // switch completed just now.
  PreAdvance();
  return Super::BeginAdvance(DeltaTime, OutElapsed);
}

// Tells whether the behaviour tree has all it needs: no restore or switch in progress, a character
// in play with its data, an AI controller and an ability system.
bool UQD_BtCharacterComponent::IsContextReady() {
  if (bRestoring || bSelectionPending || SelectedBrain != EQD_BrainKind::ScriptableBehaviorTree) return false;
  AQD_CharacterBase* Owner = Character.Get();
  if (!Owner) return false;
  // The start-up gate and the world's load count as every advance and load event last set them.
  if (StopSources.count(WorldStartup) || StopSources.count(SaveLoad)) return false;
  if (!Owner->HasActorBegunPlay() || !Owner->GetCharacterDataAsset()) return false;
  // The bound controller is the pawn's AI controller; only another one needs the class test.
  AActor* Controller = Owner->GetController();
  if (!Controller || (Controller != BoundController.Get() && !Cast<AAIController>(Controller))) return false;
  const UAbilitySystemComponent* Abilities = Owner->GetKestruneAbilitySystemComponent();
  // An ability system whose avatar is not yet this character counts as not ready.
  return Abilities && Abilities->GetAvatarActor() == Owner;
}
