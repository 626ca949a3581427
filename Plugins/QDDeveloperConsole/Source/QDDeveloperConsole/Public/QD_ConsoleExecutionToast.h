#pragma once
// The notice a console shows at the bottom of the screen for a command issued while the panel
// closed itself: "COMMAND ISSUED", the command and the last lines of its output. It stays
// opaque for three quarters of the feedback duration, fades over the last quarter and goes.

#include <memory>

#include "Core/CoreMinimal.h"
#include "Object/WeakObjectPtr.h"
#include "QD_ConsolePersistence.h"
#include "World/Ticker.h"

class ULocalPlayer;
class UOverlay;
class UVerticalBox;
class UWorld;

class FQD_ConsoleExecutionToast : public std::enable_shared_from_this<FQD_ConsoleExecutionToast> {
 public:
  static constexpr int32 MaxOutputCharacters = 1200;
  static constexpr int32 MaxOutputLines = 6;

  ~FQD_ConsoleExecutionToast();

  void Show(ULocalPlayer* LocalPlayer, const FString& RecordId, const FString& CommandText,
            const FQD_ConsoleRecord& Record);
  void UpdateOutput(const FString& RecordId, const FQD_ConsoleRecord& Record);
  void Dismiss();

  bool IsShown() const { return bShown; }
  bool IsValid() const;
  UOverlay* GetRoot() const { return Root.Get(); }
  UVerticalBox* GetRows() const { return Rows.Get(); }
  // The feedback duration in seconds: not finite counts as 2, others are clamped to [0, 2].
  static double GetDuration();
  // The record's output without its verbose spans.
  static FQD_ConsoleRecord FilteredCopy(const FQD_ConsoleRecord& Record);

 private:
  void StartShowing();
  bool TickFade();

  TWeakObjectPtr<ULocalPlayer> Player;
  TWeakObjectPtr<UObject> ViewportClient;
  TWeakObjectPtr<UWorld> World;
  TObjectPtr<UOverlay> Root;
  TObjectPtr<UVerticalBox> Rows;
  TOptional<FString> RecordId;
  TOptional<FString> LastOutput;
  FDelegateHandle FadeTicker;
  double StartTime = 0.0;
  bool bShown = false;
};
