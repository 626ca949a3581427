/*
 * Gives a game instance one UI policy and keeps that policy's layouts in step with the instance's
 * local players. Initialize makes the policy and registers a ticker; from then on each tick runs
 * SyncLocalPlayers, which compares the two player lists and reports the differences through the
 * NotifyPlayer methods. Those forward to the policy, which holds the layout records. Deinitialize
 * stops the ticker first, then drops the players, then the policy.
 */
#include "UI/GameUIManagerSubsystem.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "UI/GameUIPolicy.h"
#include "UI/SubclassRule.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/Ticker.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UGameUIManagerSubsystem, CommonGame) {}

namespace QD::UI {
bool HasInstantiableSubclass(const UClass* Class) {
  TArray<UClass*> Derived;
  GetDerivedClasses(Class, Derived, true);
  // A subclass that cannot be instantiated does not count, so the base manager is still made when
  // no other kind exists.
  for (UClass* Subclass : Derived) {
    if (Subclass->CanBeInstantiated()) return true;
  }
  return false;
}
}  // namespace QD::UI

bool UGameUIManagerSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  // The game's own manager, when there is one, stands in place of this one.
  return !QD::UI::HasInstantiableSubclass(GetClass());
}

void UGameUIManagerSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // A policy set before this point is kept; the default is made only when there is none.
  if (!CurrentPolicy) {
    UClass* PolicyClass = DefaultUIPolicyClass ? DefaultUIPolicyClass.Get() : UGameUIPolicy::StaticClass();
    SwitchToPolicy(NewObject<UGameUIPolicy>(this, PolicyClass));
  }
  TickerHandle = FTSTicker::GetCoreTicker().AddTicker(
      FTickerDelegate::CreateUObject(this, &UGameUIManagerSubsystem::TickManager), 0.f);
}

void UGameUIManagerSubsystem::Deinitialize() {
  // The ticker goes first, so no sync can create layouts again while they are being taken down.
  FTSTicker::GetCoreTicker().RemoveTicker(TickerHandle);
  TickerHandle.Reset();
  if (CurrentPolicy) {
    // The players are copied out because NotifyPlayerDestroyed erases from the very array this
    // loop walks.
    TArray<ULocalPlayer*> Players;
    for (const FRootViewportLayoutInfo& Info : CurrentPolicy->GetRootViewportLayouts()) {
      if (ULocalPlayer* P = Info.LocalPlayer.Get(true)) Players.push_back(P);
    }
    for (ULocalPlayer* P : Players) CurrentPolicy->NotifyPlayerDestroyed(P);
  }
  CurrentPolicy = nullptr;
  Super::Deinitialize();
}

void UGameUIManagerSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // CurrentPolicy is a raw pointer, so this report is what makes the manager's hold on it known to
  // the collector.
  Collector.AddReferencedObject(CurrentPolicy);
}

// Walks outward from the context until an object leads to a game instance, then falls back on the
// context's own world. Null context or no instance gives null.
UGameUIManagerSubsystem* UGameUIManagerSubsystem::Get(const UObject* WorldContextObject) {
  const UGameInstance* GI = nullptr;
  for (const UObject* O = WorldContextObject; O && !GI; O = O->GetOuter()) {
    if (const UGameInstance* AsGI = Cast<UGameInstance>(O)) GI = AsGI;
    else if (const ULocalPlayer* P = Cast<ULocalPlayer>(O)) GI = P->GetGameInstance();
    else if (const UWorld* W = Cast<UWorld>(O)) GI = W->GetGameInstance();
  }
  if (!GI && WorldContextObject && WorldContextObject->GetWorld()) GI = WorldContextObject->GetWorld()->GetGameInstance();
  if (!GI) return nullptr;
  TArray<UGameUIManagerSubsystem*> Managers = GI->GetSubsystemArray<UGameUIManagerSubsystem>();
  return Managers.empty() ? nullptr : Managers.front();
}

void UGameUIManagerSubsystem::SwitchToPolicy(UGameUIPolicy* InPolicy) { CurrentPolicy = InPolicy; }

void UGameUIManagerSubsystem::NotifyPlayerAdded(ULocalPlayer* LocalPlayer) {
  if (CurrentPolicy && IsValid(LocalPlayer)) CurrentPolicy->NotifyPlayerAdded(LocalPlayer);
}

void UGameUIManagerSubsystem::NotifyPlayerRemoved(ULocalPlayer* LocalPlayer) {
  if (CurrentPolicy) CurrentPolicy->NotifyPlayerRemoved(LocalPlayer);
}

void UGameUIManagerSubsystem::NotifyPlayerDestroyed(ULocalPlayer* LocalPlayer) {
  if (CurrentPolicy) CurrentPolicy->NotifyPlayerDestroyed(LocalPlayer);
}

void UGameUIManagerSubsystem::SyncLocalPlayers() {
  if (!CurrentPolicy) return;
  const UGameInstance* GI = Cast<UGameInstance>(GetOuter());
  if (!GI) return;
  // Players that left first, so a layout never outlives its player on the screen.
  TArray<ULocalPlayer*> Gone;
  for (const FRootViewportLayoutInfo& Info : CurrentPolicy->GetRootViewportLayouts()) {
    ULocalPlayer* P = Info.LocalPlayer.Get(true);
    // P may be null here when the player object is already gone. It is still queued, because the
    // policy's NotifyPlayerDestroyed also erases records whose player is no longer valid.
    if (!P || !IsValid(P) || !Contains(GI->GetLocalPlayers(), P)) Gone.push_back(P);
  }
  for (ULocalPlayer* P : Gone) NotifyPlayerDestroyed(P);
  // With layouts for A and B and local players B and C, A was dropped above, B is left alone and C
  // is added here. A player taken off the screen by NotifyPlayerRemoved still has a layout, so
  // this loop does not put it back.
  for (ULocalPlayer* P : GI->GetLocalPlayers()) {
    if (IsValid(P) && !CurrentPolicy->GetRootLayout(P)) NotifyPlayerAdded(P);
  }
}

bool UGameUIManagerSubsystem::TickManager(float DeltaTime) {
  SyncLocalPlayers();
  // Returning true keeps the ticker registered for the next frame.
  return true;
}
