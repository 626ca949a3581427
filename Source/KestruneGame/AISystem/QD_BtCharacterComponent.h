#pragma once
// UQD_BtCharacterComponent: the brain of every creature character. It runs the creature's
// behaviour tree and governs its second brain, the state-tree component: exactly one of the two
// is selected. It selects the brain from the character's behaviour data asset, switches on
// request (at the earliest in the next frame, once the old brain has stopped), holds the
// controller's brain slot while the behaviour tree is selected, keeps the brain stopped while
// something forbids thinking (start-up, a load, a restore, death, a stop tag, a conflict on the
// controller, a pending switch), and follows the character's significance with its tick rate:
// 20 Hz high, 10 Hz medium, 2 Hz low. Its work runs on the authority only.

#include "Framework/AIController.h"
#include "KestruneGame/Core/QD_ActorComponent.h"
#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "BtInstance.h"
#include "QD_BtComponent.h"
#include "Tags/GameplayTagContainer.h"

class AAIController;
class AQD_CharacterBase;
class APawn;
class UAbilitySystemComponent;
class UBrainComponent;
class UKestruneSignificanceComponent;
class UQD_StateTreeComponent;

enum class EQD_InitialBrain : uint8 { CharacterDefault = 0, LegacyStateTree = 1, ScriptableBehaviorTree = 2 };
QD_DECLARE_ENUM(EQD_InitialBrain)

namespace QD_Brains {
// The character's behaviour data asset, or none.
UBehaviourComponentDataAsset* FindBehaviourDataAsset(const AActor* Owner);
// The restore barrier of the owner's world lets the owner's level simulate (no barrier: true).
bool CanOwnerSimulate(const AActor* Owner);
const FGameplayTag& BrainStopTag();
}  // namespace QD_Brains

class UQD_BtCharacterComponent : public UQD_BtComponent, public IQD_ActorComponentInterface {
  QD_CLASS(UQD_BtCharacterComponent, UQD_BtComponent)

  // Script-callable.
  bool SelectBrain(EQD_BrainKind Kind, UClass* Factory);
  EQD_BrainKind GetSelectedBrain() const { return SelectedBrain; }
  void SetRestoring(bool bInRestoring);
  // Script event, called whenever the behaviour tree is chosen.
  virtual void ValidateContextFactory() const {}

  // IQD_ActorComponentInterface: PreInitialize.
  void OnOwnerPreInitializeComponents() override;
  void OnOwnerPostInitializeComponents() override {}

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void UninitializeComponent() override;
  UBtInstance* BeginAdvance(double DeltaTime, double& OutElapsed) override;
  bool IsContextReady() override;

  bool IsSelectionPending() const { return bSelectionPending; }
  AAIController* GetBoundController() const { return BoundController.Get(); }

  EQD_InitialBrain InitialBrain = EQD_InitialBrain::CharacterDefault;

 private:
  void HandleLoadCountChanged(UWorld* World, int32 Count);
  void DeathChanged(bool bDead);
  void ControllerChanged(APawn* Pawn, AActor* OldController, AActor* NewController);
  void HighSignificance();
  void MediumSignificance();
  void LowSignificance();
  void ClaimController();
  void ReleaseController();
  void UnbindAll();
  // The per-advance steps before the base's: the start-up gate and a pending switch.
  void PreAdvance();

  TWeakObjectPtr<AQD_CharacterBase> Character;
  TWeakObjectPtr<UAbilitySystemComponent> AbilitySystem;
  TWeakObjectPtr<UQD_StateTreeComponent> StateTreeComponent;
  TWeakObjectPtr<UKestruneSignificanceComponent> SignificanceComponent;
  TWeakObjectPtr<class UQD_RestoreBarrierSubsystem> Barrier;
  TWeakObjectPtr<AAIController> BoundController;
  TWeakObjectPtr<UBrainComponent> PreviousControllerBrain;
  EQD_BrainKind SelectedBrain = EQD_BrainKind::LegacyStateTree;
  bool bSelectionPending = false;
  uint64 SelectionFrame = 0;
  bool bRestoring = false;
  FDelegateHandle LoadCountHandle;
  FDelegateHandle TagCountHandle;
  FDelegateHandle ControllerChangedHandle;
};
