#include "Framework/CheatManager.h"

#include "Framework/PlayerController.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UCheatManagerExtension, QDFramework) {}
QD_IMPLEMENT_CLASS(UCheatManager, QDFramework) {
  QD_PROPERTY(R, CheatManagerExtensions, CPF_Transient);
}

namespace {
FOnCheatManagerCreated& CheatManagerCreated() {
  static FOnCheatManagerCreated Delegate;
  return Delegate;
}
}  // namespace

UCheatManager* UCheatManagerExtension::GetCheatManager() const { return Cast<UCheatManager>(GetOuter()); }

UCheatManager* UCheatManager::CreateCheatManager(APlayerController* OwningController, UClass* CheatClass) {
  UObject* Outer = OwningController ? static_cast<UObject*>(OwningController) : nullptr;
  UCheatManager* Manager = NewObject<UCheatManager>(Outer, CheatClass ? CheatClass : UCheatManager::StaticClass());
  if (Manager) Manager->InitCheatManager();
  return Manager;
}

void UCheatManager::InitCheatManager() {
  if (bInitialized) return;
  bInitialized = true;
  CheatManagerCreated().Broadcast(this);
}

APlayerController* UCheatManager::GetPlayerController() const { return Cast<APlayerController>(GetOuter()); }

void UCheatManager::AddCheatManagerExtension(UCheatManagerExtension* Extension) {
  if (!IsValid(Extension)) return;
  for (const TObjectPtr<UCheatManagerExtension>& Existing : CheatManagerExtensions) {
    if (Existing.Get() == Extension) return;
  }
  CheatManagerExtensions.push_back(Extension);
  Extension->AddedToCheatManager();
}

void UCheatManager::RemoveCheatManagerExtension(UCheatManagerExtension* Extension) {
  std::erase_if(CheatManagerExtensions, [Extension](const TObjectPtr<UCheatManagerExtension>& Existing) {
    return Existing.Get() == Extension;
  });
  if (Extension) Extension->RemovedFromCheatManager();
}

FDelegateHandle UCheatManager::RegisterForOnCheatManagerCreated(FOnCheatManagerCreated::FDelegate&& Delegate) {
  return CheatManagerCreated().Add(std::move(Delegate));
}

void UCheatManager::UnregisterFromOnCheatManagerCreated(FDelegateHandle Handle) { CheatManagerCreated().Remove(Handle); }
