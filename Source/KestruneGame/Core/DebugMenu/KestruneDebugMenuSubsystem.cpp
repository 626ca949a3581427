/*
 * Holds the list of debug-menu sources that other code adds and removes, and prunes it on every
 * tick. A source stays listed until it is removed explicitly or Tick finds it no longer live. Only
 * the pruning in Tick fires the delegate, so code that calls the remove method must refresh its
 * own view.
 */
#include "KestruneGame/Core/DebugMenu/KestruneDebugMenuSubsystem.h"

#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"
#include "World/GameInstance.h"

QD_IMPLEMENT_CLASS(UKestruneDebugMenuSubsystem, KestruneGame) {
  QD_PROPERTY(R, DebugDataInterfaces, CPF_Transient);
}

namespace {
// Both pointers must match, so the same object paired with a different interface pointer counts as
// another entry.
bool SameEntry(const TScriptInterface<IKestruneDebugMenu>& A, const TScriptInterface<IKestruneDebugMenu>& B) {
  return A.GetObject() == B.GetObject() && A.GetInterface() == B.GetInterface();
}

// Destroying an actor takes its components with it, as the engine's pending kill does.
bool IsLiveSource(const TScriptInterface<IKestruneDebugMenu>& Source) {
  const UObject* Object = Source.GetObject();
  if (!IsValid(Object) || !Source.GetInterface()) return false;
  if (const auto* Actor = Cast<AActor>(Object); Actor && Actor->IsActorBeingDestroyed()) return false;
  if (const auto* Component = Cast<UActorComponent>(Object)) {
    const AActor* Owner = Component->GetOwner();
    if (Owner && Owner->IsActorBeingDestroyed()) return false;
  }
  return true;
}
}  // namespace

UKestruneDebugMenuSubsystem* UKestruneDebugMenuSubsystem::Get(const UGameInstance* GameInstance) {
  return UGameInstance::GetSubsystem<UKestruneDebugMenuSubsystem>(GameInstance);
}

void UKestruneDebugMenuSubsystem::AddDebugMenuInterface(TScriptInterface<IKestruneDebugMenu> InInterface) {
  if (!InInterface.GetObject() || !InInterface.GetInterface()) return;
  for (const auto& Known : DebugDataInterfaces) {
    if (SameEntry(Known, InInterface)) return;
  }
  DebugDataInterfaces.push_back(InInterface);
}

void UKestruneDebugMenuSubsystem::RemoveDebugMenuInterface(TScriptInterface<IKestruneDebugMenu> InInterface) {
  // An entry that was never added matches nothing, and the call changes nothing.
  std::erase_if(DebugDataInterfaces, [&](const auto& Known) { return SameEntry(Known, InInterface); });
}

void UKestruneDebugMenuSubsystem::Tick(float) {
  // The class default object is a template, not a running subsystem, so its tick does nothing.
  if (HasAnyFlags(RF_ClassDefaultObject)) return;
  // An index, not an iterator, because both the erase and the listener may change the array. After
  // an erase the index stays put: with A, dead B, C, erasing slot 1 moves C into slot 1, which is
  // checked next.
  for (std::size_t Index = 0; Index < DebugDataInterfaces.size();) {
    if (IsLiveSource(DebugDataInterfaces[Index])) {
      ++Index;
      continue;
    }
    // Erased before the delegate runs, so a listener that rebuilds its view no longer finds the
    // entry.
    DebugDataInterfaces.erase(DebugDataInterfaces.begin() + static_cast<std::ptrdiff_t>(Index));
    // The listener may close the menu; the walk goes on over the list as it stands.
    OnDebugMenuInterfaceRemoved.ExecuteIfBound();
  }
}
