#pragma once
// UGameplayStatics: static helpers that find things from any object of a world.

#include "Object/Object.h"
#include "Object/SubclassOf.h"

class AActor;
class UGameInstance;
class UWorld;

class UGameplayStatics : public UObject {
  QD_CLASS(UGameplayStatics, UObject)

  // Every live actor of the class in engine order: levels in world order (the persistent
  // level first), each in level order. Out is emptied first.
  static void GetAllActorsOfClass(const UObject* WorldContextObject, TSubclassOf<AActor> ActorClass,
                                  TArray<AActor*>& OutActors);
  static void GetAllActorsOfClassWithTag(const UObject* WorldContextObject, TSubclassOf<AActor> ActorClass, FName Tag,
                                         TArray<AActor*>& OutActors);
  static void GetAllActorsWithTag(const UObject* WorldContextObject, FName Tag, TArray<AActor*>& OutActors);
  // The first actor of the class in engine order, or none.
  static AActor* GetActorOfClass(const UObject* WorldContextObject, TSubclassOf<AActor> ActorClass);
  static UGameInstance* GetGameInstance(const UObject* WorldContextObject);

  static double GetTimeSeconds(const UObject* WorldContextObject);
  static double GetUnpausedTimeSeconds(const UObject* WorldContextObject);
  static double GetRealTimeSeconds(const UObject* WorldContextObject);
  static float GetWorldDeltaSeconds(const UObject* WorldContextObject);
  static bool IsGamePaused(const UObject* WorldContextObject);
  static FString GetCurrentLevelName(const UObject* WorldContextObject, bool bRemovePrefixString = true);

  // Options strings ("?listen?game=InGame"), keys matched ignoring case.
  // The value of "Key=Value"; empty when absent or given without a value.
  static FString ParseOption(const FString& Options, const FString& Key);
  // The key is present, with or without a value.
  static bool HasOption(const FString& Options, const FString& Key);
  // The option's value as a whole number; DefaultValue when absent or not a number.
  static int32 GetIntOption(const FString& Options, const FString& Key, int32 DefaultValue);
};
