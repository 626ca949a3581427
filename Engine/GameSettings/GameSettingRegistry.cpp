/*
 * Holds the settings tree of one player and flattens it for lookup and events. OnInitialize hands
 * each page to RegisterSetting, which walks down the page and subscribes to every setting in it.
 * Changes anywhere in the tree then come out through the registry's own two events, so a listener
 * needs only one subscription to each.
 */
#include "GameSettings/GameSettingRegistry.h"

#include "GameSettings/GameSettingAction.h"
#include "GameSettings/GameSettingValueDiscrete.h"
#include "GameSettings/GameSettingValueScalarDynamic.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UGameSettingRegistry, QDGameSettings) {}

void UGameSettingRegistry::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(TopLevelSettings);
  Collector.AddReferencedObjects(RegisteredSettings);
}

ULocalPlayer* UGameSettingRegistry::GetOwningLocalPlayer() const { return OwningLocalPlayer.Get(); }

// Stores the player first, so OnInitialize can already ask for it. The lists are not cleared here;
// building again is the work of Regenerate.
void UGameSettingRegistry::Initialize(ULocalPlayer* InLocalPlayer) {
  OwningLocalPlayer = InLocalPlayer;
  OnInitialize(InLocalPlayer);
}

void UGameSettingRegistry::Regenerate() {
  TopLevelSettings.clear();
  RegisteredSettings.clear();
  OnInitialize(OwningLocalPlayer.Get());
}

// Asks only the top-level settings; with none registered the answer is true.
bool UGameSettingRegistry::IsFinishedInitializing() const {
  for (const TObjectPtr<UGameSetting>& Setting : TopLevelSettings) {
    if (Setting && !Setting->IsReady()) return false;
  }
  return true;
}

void UGameSettingRegistry::RegisterSetting(UGameSetting* InSetting) {
  if (!InSetting) return;
  TopLevelSettings.emplace_back(InSetting);
  RegisterInnerSettings(InSetting);
}

// Adds the parent before its children, depth first: page A holding B (with child C) and D is
// stored as A, B, C, D. Children must be in place by now, as the walk happens once. Registering a
// setting twice would subscribe twice and broadcast each of its changes twice.
void UGameSettingRegistry::RegisterInnerSettings(UGameSetting* InSetting) {
  InSetting->SetRegistry(this);
  RegisteredSettings.emplace_back(InSetting);
  // The listeners live in the settings, which may outlast the registry, so they hold it weakly and
  // do nothing once it is gone.
  TWeakObjectPtr<UGameSettingRegistry> WeakThis(this);
  InSetting->OnSettingChangedEvent.AddLambda([WeakThis](UGameSetting* Setting, EGameSettingChangeReason Reason) {
    if (UGameSettingRegistry* Self = WeakThis.Get()) Self->OnSettingChangedEvent.Broadcast(Setting, Reason);
  });
  InSetting->OnSettingEditConditionChangedEvent.AddLambda([WeakThis](UGameSetting* Setting) {
    if (UGameSettingRegistry* Self = WeakThis.Get()) Self->OnSettingEditConditionChangedEvent.Broadcast(Setting);
  });
  for (UGameSetting* Child : InSetting->GetChildSettings()) RegisterInnerSettings(Child);
}

// Searches in registration order, so of two settings with the same name the one registered earlier
// is found.
UGameSetting* UGameSettingRegistry::FindSettingByDevName(FName DevName) const {
  for (const TObjectPtr<UGameSetting>& Setting : RegisteredSettings) {
    if (Setting && Setting->GetDevName() == DevName) return Setting.Get();
  }
  return nullptr;
}

namespace {
// Two spaces per level: a hidden value at depth 1 prints as "  Name = value [hidden]". An action
// shows its text in square brackets instead of a value.
void DumpOne(const UGameSetting& Setting, int32 Depth, FString& Out) {
  Out += FString(static_cast<std::size_t>(Depth) * 2, ' ') + Setting.GetDevName().ToString();
  if (const auto* Discrete = Cast<UGameSettingValueDiscrete>(&Setting)) {
    Out += " = " + Discrete->GetSelectedOptionText().ToString();
  } else if (const auto* Scalar = Cast<UGameSettingValueScalarDynamic>(&Setting)) {
    Out += " = " + Scalar->GetFormattedText().ToString();
  } else if (const auto* Action = Cast<UGameSettingAction>(&Setting)) {
    Out += " [" + Action->GetActionText().ToString() + "]";
  }
  if (!Setting.GetEditState().IsVisible()) Out += " [hidden]";
  if (!Setting.GetEditState().IsEnabled()) Out += " [disabled]";
  Out += "\n";
  for (const UGameSetting* Child : Setting.GetChildSettings()) DumpOne(*Child, Depth + 1, Out);
}
}  // namespace

FString UGameSettingRegistry::DumpSettings() const {
  FString Out;
  for (const TObjectPtr<UGameSetting>& Setting : TopLevelSettings) {
    if (Setting) DumpOne(*Setting, 0, Out);
  }
  return Out;
}
