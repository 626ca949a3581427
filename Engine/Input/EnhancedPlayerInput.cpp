/*
 * Turns stored key values and injected action values into trigger events and hands them to input
 * components, once per ProcessInputStack call. Between calls key values persist, and contexts come
 * and go in a list kept sorted by priority. An evaluation sums what each action gets from its
 * mappings and injections, runs this player's copies of the triggers, then dispatches. Action
 * instances outlive their contexts, so an action no longer mapped is still evaluated, with zero,
 * and can report its end.
 */
#include "Input/EnhancedPlayerInput.h"

#include <algorithm>

#include "Object/ReferenceCollector.h"
#include "Object/UObjectGlobals.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FModifyContextOptions, QDInput) {
  QD_PROPERTY(R, bIgnoreAllPressedKeysUntilRelease, CPF_Edit | CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UEnhancedPlayerInput, QDInput) {}

// Ignored held keys store bare context pointers that are not reported here. An entry is made only
// for a context being applied and goes when that context does, so the applied list keeps it alive.
void UEnhancedPlayerInput::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (const FAppliedContext& Applied : AppliedContexts) Collector.AddReferencedObject(Applied.Context.Get());
  for (const auto& Injected : InjectedActions) Collector.AddReferencedObject(Injected.first.Get());
  for (const FInputActionInstance& Instance : Instances) {
    Collector.AddReferencedObject(Instance.Action.Get());
    Collector.AddReferencedObjects(Instance.Triggers);
  }
}

void UEnhancedPlayerInput::AddMappingContext(const UInputMappingContext* Context, int32 Priority,
                                             const FModifyContextOptions& Options) {
  if (!Context) return;
  auto It = std::find_if(AppliedContexts.begin(), AppliedContexts.end(),
                         [Context](const FAppliedContext& A) { return A.Context.Get() == Context; });
  if (It != AppliedContexts.end()) {
    // Adding a context again only changes its priority: keys held at that moment are not newly
    // ignored.
    It->Priority = Priority;
  } else {
    AppliedContexts.push_back({const_cast<UInputMappingContext*>(Context), Priority});
    if (Options.bIgnoreAllPressedKeysUntilRelease) {
      for (const auto& [Key, Value] : KeyValues) {
        if (Value.SizeSquared() > 0.0) IgnoredHeldKeys.emplace_back(Context, Key);
      }
    }
  }
  // Highest priority first; equal priorities keep the order they were added in.
  std::stable_sort(AppliedContexts.begin(), AppliedContexts.end(),
                   [](const FAppliedContext& A, const FAppliedContext& B) { return A.Priority > B.Priority; });
}

void UEnhancedPlayerInput::RemoveMappingContext(const UInputMappingContext* Context) {
  std::erase_if(AppliedContexts, [Context](const FAppliedContext& A) { return A.Context.Get() == Context; });
  std::erase_if(IgnoredHeldKeys, [Context](const auto& Entry) { return Entry.first == Context; });
}

void UEnhancedPlayerInput::ClearAllMappings() {
  AppliedContexts.clear();
  IgnoredHeldKeys.clear();
}

bool UEnhancedPlayerInput::HasMappingContext(const UInputMappingContext* Context, int32* OutPriority) const {
  for (const FAppliedContext& A : AppliedContexts) {
    if (A.Context.Get() != Context) continue;
    if (OutPriority) *OutPriority = A.Priority;
    return true;
  }
  return false;
}

void UEnhancedPlayerInput::InjectInputForKey(FKey Key, const FVector& Value) {
  KeyValues[Key.GetFName()] = Value;
  // A release ends the ignoring in every context at once, so the next press counts everywhere.
  if (Value.SizeSquared() == 0.0) {
    std::erase_if(IgnoredHeldKeys, [&Key](const auto& Entry) { return Entry.second == Key.GetFName(); });
  }
}

void UEnhancedPlayerInput::FlushPressedKeys() {
  for (auto It = KeyValues.begin(); It != KeyValues.end(); ++It) It.value() = FVector::ZeroVector;
  IgnoredHeldKeys.clear();
}

// Reads the raw key value, so a key that some context still ignores counts as pressed.
bool UEnhancedPlayerInput::IsPressed(FKey Key) const {
  const auto Found = KeyValues.find(Key.GetFName());
  return Found != KeyValues.end() && Found->second.SizeSquared() != 0.0;
}

// Injected values skip swizzle, scale and modifiers but still pass the action's triggers; several
// for one action add up.
void UEnhancedPlayerInput::InjectInputForAction(const UInputAction* Action, const FInputActionValue& Value) {
  if (Action) InjectedActions.emplace_back(const_cast<UInputAction*>(Action), Value);
}

// Action must not be null. The reference points into Instances, so it may dangle once another
// instance is added.
FInputActionInstance& UEnhancedPlayerInput::FindOrAddInstance(const UInputAction* Action) {
  for (FInputActionInstance& Instance : Instances) {
    if (Instance.Action.Get() == Action) return Instance;
  }
  FInputActionInstance& Instance = Instances.emplace_back();
  Instance.Action = const_cast<UInputAction*>(Action);
  Instance.Value = FInputActionValue(Action->ValueType, FVector::ZeroVector);
  for (const TObjectPtr<UInputTrigger>& Trigger : Action->Triggers) {
    if (Trigger) Instance.Triggers.push_back(NewObject<UInputTrigger>(this, Trigger->GetClass(), NAME_None, RF_NoFlags, Trigger.Get()));
  }
  // Also covers an action whose trigger entries are all null; with no trigger at all its state
  // would stay None and it would never fire.
  if (Instance.Triggers.empty()) Instance.Triggers.push_back(NewObject<UInputTriggerDown>(this));
  return Instance;
}

void UEnhancedPlayerInput::ProcessInputStack(const TArray<UEnhancedInputComponent*>& InputStack, float DeltaTime) {
  // Gather this frame's value of every mapped action; each key drives only its
  // highest-priority context.
  TArray<std::pair<const UInputAction*, FVector>> Values;
  // The first mention of an action fixes its place in evaluation and dispatch; later ones add to
  // it, so +1 from one key and -1 from another give 0.
  auto AddValue = [&Values](const UInputAction* Action, const FVector& V) {
    for (auto& Entry : Values) {
      if (Entry.first == Action) {
        Entry.second += V;
        return;
      }
    }
    Values.emplace_back(Action, V);
  };
  TArray<FName> ClaimedKeys;
  for (const FAppliedContext& Applied : AppliedContexts) {
    const UInputMappingContext* Context = Applied.Context.Get();
    if (!Context) continue;
    // Keys are claimed only once the whole context is read, so one context may map a key to two
    // actions while lower contexts lose it.
    TArray<FName> ContextKeys;
    for (const FEnhancedActionKeyMapping& Mapping : Context->Mappings) {
      const UInputAction* Action = Mapping.Action.Get();
      if (!Action) continue;
      const FName Key = Mapping.Key.GetFName();
      if (std::find(ClaimedKeys.begin(), ClaimedKeys.end(), Key) != ClaimedKeys.end()) continue;
      // Claimed even when the key is up or ignored here, so a key held back by this context does
      // not reach a lower one.
      ContextKeys.push_back(Key);
      FVector V = FVector::ZeroVector;
      auto Found = KeyValues.find(Key);
      const bool bIgnored = std::find(IgnoredHeldKeys.begin(), IgnoredHeldKeys.end(),
                                      std::pair<const UInputMappingContext*, FName>(Context, Key)) != IgnoredHeldKeys.end();
      if (Found != KeyValues.end() && !bIgnored) V = Found->second;
      // Swizzle comes before scale: a key value of (1, 0, 0) becomes (0, 1, 0), and a scale of -1
      // then makes it (0, -1, 0).
      if (Mapping.bSwizzleYXZ) V = FVector(V.Y, V.X, V.Z);
      V = V * Mapping.Scale;
      for (const TObjectPtr<UInputModifier>& Modifier : Mapping.Modifiers) {
        // Each modifier gets the previous result cut to the action's type: for an Axis1D action
        // (0, 1, 0) arrives as zero.
        if (UInputModifier* Live = Modifier.Get()) V = Live->ModifyRaw(this, FInputActionValue(Action->ValueType, V), DeltaTime).GetAxis3D();
      }
      AddValue(Action, V);
    }
    ClaimedKeys.insert(ClaimedKeys.end(), ContextKeys.begin(), ContextKeys.end());
  }
  for (const auto& [Action, Value] : InjectedActions) {
    if (Action) AddValue(Action.Get(), Value.GetAxis3D());
  }
  // Cleared before dispatch, so a value injected by a handler waits for the next evaluation.
  InjectedActions.clear();

  // Actions that were live before but are unmapped now still wind down to None.
  for (const FInputActionInstance& Instance : Instances) {
    if (const UInputAction* Action = Instance.Action.Get()) AddValue(Action, FVector::ZeroVector);
  }

  for (const auto& [Action, Raw] : Values) {
    FInputActionInstance& Instance = FindOrAddInstance(Action);
    // The type is applied after summing: two held keys on a Boolean action sum to 2 and become 1,
    // while +1 and -1 become 0.
    Instance.Value = FInputActionValue(Action->ValueType, Raw);
    ETriggerState State = ETriggerState::None;
    for (const TObjectPtr<UInputTrigger>& Trigger : Instance.Triggers) {
      if (!Trigger) continue;
      // Every trigger is updated, even after one has reached the highest state, so none misses a
      // frame; the highest state wins.
      const ETriggerState TriggerState = Trigger->UpdateState(Instance.Value, DeltaTime);
      if (TriggerState > State) State = TriggerState;
    }
    Instance.Events = GetTriggerEvents(Instance.LastState, State);
    Instance.ElapsedTriggeredTime = State == ETriggerState::Triggered ? Instance.ElapsedTriggeredTime + DeltaTime : 0.f;
    Instance.LastState = State;
  }

  // Dispatch starts only after all actions are updated, so a handler asking for another action's
  // value gets this frame's. No component consumes an event: each valid one is offered every
  // action.
  for (auto It = InputStack.rbegin(); It != InputStack.rend(); ++It) {
    UEnhancedInputComponent* Component = *It;
    if (!IsValid(Component)) continue;
    for (const auto& [Action, Raw] : Values) {
      const FInputActionInstance* Instance = FindActionInstanceData(Action);
      if (Instance) Component->DispatchAction(Action, Instance->Events, Instance->Value);
    }
  }
}

FInputActionValue UEnhancedPlayerInput::GetActionValue(const UInputAction* Action) const {
  const FInputActionInstance* Instance = FindActionInstanceData(Action);
  return Instance ? Instance->Value : FInputActionValue(Action ? Action->ValueType : EInputActionValueType::Boolean, FVector::ZeroVector);
}

const FInputActionInstance* UEnhancedPlayerInput::FindActionInstanceData(const UInputAction* Action) const {
  for (const FInputActionInstance& Instance : Instances) {
    if (Instance.Action.Get() == Action) return &Instance;
  }
  return nullptr;
}

// Key claims are not considered: a key taken by a higher context is still listed for a lower one.
// A key mapped twice appears once, at its highest-priority place.
TArray<FKey> UEnhancedPlayerInput::QueryKeysMappedToAction(const UInputAction* Action) const {
  TArray<FKey> Keys;
  if (!Action) return Keys;
  TArray<const FAppliedContext*> Ordered;
  for (const FAppliedContext& Applied : AppliedContexts) Ordered.push_back(&Applied);
  std::stable_sort(Ordered.begin(), Ordered.end(),
                   [](const FAppliedContext* A, const FAppliedContext* B) { return A->Priority > B->Priority; });
  for (const FAppliedContext* Applied : Ordered) {
    if (!Applied->Context) continue;
    for (const FEnhancedActionKeyMapping& Mapping : Applied->Context->Mappings) {
      if (Mapping.Action.Get() == Action && Mapping.Key.IsValid() && !Contains(Keys, Mapping.Key)) Keys.push_back(Mapping.Key);
    }
  }
  return Keys;
}
