#pragma once
// What the online services report back.

#include "Core/CoreMinimal.h"
#include "Core/Text.h"
#include "Object/Class.h"

// The outcome of an online operation: success, or an error id and a text for the player.
struct FOnlineResultInformation {
  QD_STRUCT(FOnlineResultInformation)

  bool bWasSuccessful = true;
  FString ErrorId;
  FText ErrorText;

  static FOnlineResultInformation Success() { return {}; }
  static FOnlineResultInformation Failure(const FString& InErrorId, const FText& InErrorText) {
    FOnlineResultInformation Result;
    Result.bWasSuccessful = false;
    Result.ErrorId = InErrorId;
    Result.ErrorText = InErrorText;
    return Result;
  }
};
