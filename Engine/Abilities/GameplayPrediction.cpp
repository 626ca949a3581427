/*
 * Hands out prediction keys and swaps them into a component for the length of a scope, putting the
 * previous key back at the end.
 */
#include "Abilities/GameplayPrediction.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FPredictionKey, GameplayAbilities) {
  QD_PROPERTY(R, Current);
}

FPredictionKey FPredictionKey::CreateNewPredictionKey() {
  // Game thread only, as all ability code; wraps long before it could matter.
  static int32 Next = 0;
  // Wraps to 1, which avoids signed overflow and skips 0 and the negatives, since IsValidKey
  // rejects those.
  Next = Next == INT32_MAX ? 1 : Next + 1;
  return FPredictionKey{Next};
}

FScopedPredictionWindow::FScopedPredictionWindow(UAbilitySystemComponent* InComponent, bool bCanGenerateNewKey)
    : Component(InComponent) {
  // An early return leaves bRestore false, so the destructor then touches nothing.
  if (!IsValid(Component) || !bCanGenerateNewKey || Component->IsOwnerActorAuthoritative()) return;
  Restore = Component->ScopedPredictionKey;
  bRestore = true;
  Component->ScopedPredictionKey = FPredictionKey::CreateNewPredictionKey();
}

FScopedPredictionWindow::FScopedPredictionWindow(UAbilitySystemComponent* InComponent, FPredictionKey InPredictionKey,
                                                 bool bSetReplicatedPredictionKey)
    : Component(InComponent) {
  if (!IsValid(Component) || !bSetReplicatedPredictionKey) return;
  Restore = Component->ScopedPredictionKey;
  bRestore = true;
  Component->ScopedPredictionKey = InPredictionKey;
}

// Nested windows must end in reverse order: with key 5 active, an inner window using 6 brings back
// 5.
FScopedPredictionWindow::~FScopedPredictionWindow() {
  if (bRestore && IsValid(Component)) Component->ScopedPredictionKey = Restore;
}
