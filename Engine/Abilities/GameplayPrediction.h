#pragma once
// Prediction keys: a client marks what it does ahead of the server with a key the server
// echoes back, so both ends can talk about the same activation, input event or target data.
// Keys are carried only: nothing predicted is ever rolled back.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"

class UAbilitySystemComponent;

struct FPredictionKey {
  QD_STRUCT(FPredictionKey)

  // 0 is no key.
  int32 Current = 0;

  bool IsValidKey() const { return Current > 0; }
  // A fresh key, unique within this process.
  static FPredictionKey CreateNewPredictionKey();
  bool operator==(const FPredictionKey& Other) const { return Current == Other.Current; }
};
inline uint32 GetTypeHash(const FPredictionKey& Key) { return static_cast<uint32>(Key.Current); }

// While alive, the component's scoped prediction key is this window's: a new key on a client
// (when one may be made), or the key a client sent (on the server). The old one comes back on
// destruction.
struct FScopedPredictionWindow {
  FScopedPredictionWindow(UAbilitySystemComponent* InComponent, bool bCanGenerateNewKey = true);
  FScopedPredictionWindow(UAbilitySystemComponent* InComponent, FPredictionKey InPredictionKey,
                          bool bSetReplicatedPredictionKey = true);
  ~FScopedPredictionWindow();
  FScopedPredictionWindow(const FScopedPredictionWindow&) = delete;
  FScopedPredictionWindow& operator=(const FScopedPredictionWindow&) = delete;

 private:
  UAbilitySystemComponent* Component = nullptr;
  FPredictionKey Restore;
  bool bRestore = false;
};
