#pragma once
// UQD_DialogueSubsystem: the world's way to start dialogues. It checks a request, spawns the
// instance owned by the starting player and remembers who takes part, so gameplay can ask
// which dialogue an actor is in. It also sets how long a subtitle stays up (the player's
// settings push the reading speed).

#include "KestruneGame/Dialogue/QD_DialogueAsset.h"
#include "Object/WeakObjectPtr.h"
#include "QD_DialogueSubsystemBase.h"

DECLARE_LOG_CATEGORY_EXTERN(LogQDDialogueSubsystem, Log, All);

class UQD_DialogueSubsystem : public UQD_DialogueSubsystemBase {
  QD_CLASS(UQD_DialogueSubsystem, UQD_DialogueSubsystemBase)

  static UQD_DialogueSubsystem* Get(const UObject* WorldContextObject);

  // Server only; the instance is created, not started. None, with one error line, on refusal.
  AQD_DialogueInstance* CreateDialogueInstance(UQD_Dialogue* Dialogue, UClass* DialogueInstanceClass,
                                               APlayerController* PrimaryPlayer, const TArray<AActor*>& Participants);
  // The oldest live dialogue the actor takes part in.
  AQD_DialogueInstance* GetDialogueInstanceForActor(AActor* InActor) const;
  // Forgets every record of the instance, keeping the others in order.
  void UnregisterDialogueInstance(const AQD_DialogueInstance* Instance);

 private:
  struct FRecord {
    TArray<TWeakObjectPtr<AActor>> Participants;
    TWeakObjectPtr<AQD_DialogueInstance> Instance;
  };
  TArray<FRecord> Records;
};
