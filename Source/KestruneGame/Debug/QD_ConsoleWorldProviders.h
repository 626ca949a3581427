#pragma once
// Console providers whose values come from the local world: the actor classes present in it
// (scanned a budget at a time over several calls), the connected players and the gameplay
// attributes of the player's pawn.

#include <unordered_map>

#include "Object/WeakObjectPtr.h"
#include "QD_ConsoleValueProvider.h"

class APlayerController;
class UWorld;

namespace QD_ConsoleProviders {
// The common preview opening: the note, and false (after the one row) when the context has no world.
bool OpenPreview(UQD_ConsolePreviewProvider& Provider, const FQD_ConsoleValueContext& Context);
// The common closing: a row for an empty preview, and a row when the scan budget ran out.
void ClosePreview(UQD_ConsolePreviewProvider& Provider, const FString& Name);
// "X %.0f | Y %.0f | Z %.0f cm", with the distance from the player's pawn when it has one.
FString PositionText(const FVector& Position, const APlayerController* Player);
FQD_ConsoleOption MakeOption(const FString& Value, const FString& Label, const FString& Detail);
}  // namespace QD_ConsoleProviders

class UQD_ConsoleActorClassProvider : public UQD_ConsolePreviewProvider {
  QD_CLASS(UQD_ConsoleActorClassProvider, UQD_ConsolePreviewProvider)
  UQD_ConsoleActorClassProvider();

  static constexpr int32 ListActorBudget = 1024;
  static constexpr double ListSecondsBudget = 0.001;
  static constexpr int32 PreviewActorBudget = 8192;
  static constexpr int32 PreviewMatchBudget = 2048;
  static constexpr double PreviewSecondsBudget = 0.002;

  TArray<FQD_ConsoleOption> Complete(const FQD_ConsoleValueContext& Query) const override;
  bool IsRefreshPending(const FQD_ConsoleValueContext& Query) const override;
  void BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option, UObject* Asset) override;

 private:
  struct FScan {
    int32 LevelIndex = 0;
    int32 ActorIndex = 0;
    bool bScanning = false;
    TOptional<double> NextRefresh;
    // Lower-cased names first seen, in the order found.
    TArray<FString> Pending;
    TSet<FString> PendingKeys;
    TOptional<TArray<FString>> Result;
  };
  mutable TMap<TWeakObjectPtr<UWorld>, FScan> Scans;
};

class UQD_ConsolePlayerProvider : public UQD_ConsolePreviewProvider {
  QD_CLASS(UQD_ConsolePlayerProvider, UQD_ConsolePreviewProvider)
  UQD_ConsolePlayerProvider();
  TArray<FQD_ConsoleOption> Complete(const FQD_ConsoleValueContext& Query) const override;
  void BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option, UObject* Asset) override;
};

class UQD_ConsoleAttributeProvider : public UQD_ConsolePreviewProvider {
  QD_CLASS(UQD_ConsoleAttributeProvider, UQD_ConsolePreviewProvider)
  UQD_ConsoleAttributeProvider();
  TArray<FQD_ConsoleOption> Complete(const FQD_ConsoleValueContext& Query) const override;
  void BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option, UObject* Asset) override;
};
