/*
 * Keeps the children reachable for the garbage collector and passes a newly added child whatever
 * registry and player its collection already has. Listing the children stops at one level, while
 * listing the descendants recurses through nested collections.
 */
#include "GameSettings/GameSettingCollection.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UGameSettingCollection, QDGameSettings) {}
QD_IMPLEMENT_CLASS(UGameSettingCollectionPage, QDGameSettings) {}

void UGameSettingCollection::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(Settings);
}

void UGameSettingCollection::AddSetting(UGameSetting* Setting) {
  if (!Setting) return;
  Settings.emplace_back(Setting);
  // The registry is set before Initialize, which runs the child's own start-up code.
  if (GetRegistry()) Setting->SetRegistry(GetRegistry());
  if (IsInitialized()) Setting->Initialize(GetOwningLocalPlayer());
}

TArray<UGameSetting*> UGameSettingCollection::GetChildSettings() const {
  TArray<UGameSetting*> Out;
  Out.reserve(Settings.size());
  for (const TObjectPtr<UGameSetting>& Setting : Settings) {
    if (Setting) Out.push_back(Setting.Get());
  }
  return Out;
}

void UGameSettingCollection::GetAllDescendants(TArray<UGameSetting*>& Out) const {
  for (const TObjectPtr<UGameSetting>& Setting : Settings) {
    if (!Setting) continue;
    Out.push_back(Setting.Get());
    // Appends to Out without clearing it, a collection ahead of its children: A holding B and C,
    // followed by D, gives A, B, C, D.
    if (const auto* Collection = Cast<UGameSettingCollection>(Setting.Get())) Collection->GetAllDescendants(Out);
  }
}
