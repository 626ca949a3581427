#pragma once
// Value and preview providers: objects that offer the values an argument may take, check a
// typed value, and (preview providers) describe a highlighted value in rows. The registry
// keeps one instance per provider class for all players, so the console points the instance
// at the querying player around each call.

#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"
#include "QD_ConsoleTypes.h"

class APlayerController;

class UQD_ConsoleValueProvider : public UObject {
  QD_CLASS(UQD_ConsoleValueProvider, UObject)

  virtual TArray<FQD_ConsoleOption> Complete(const FQD_ConsoleValueContext& Query) const { return {}; }
  // By default every value is valid as given.
  virtual FQD_ConsoleValueResult ResolveValue(const FQD_ConsoleValueContext& Query, const FString& Value) const;
  virtual bool IsRefreshPending(const FQD_ConsoleValueContext& Query) const { return false; }

  // The context player's world while that player is valid.
  UWorld* GetWorld() const override;

  FName TypeId;
  TOptional<float> RefreshSeconds;
  bool bFilterByInput = false;
  // Set by the console around each call (not reflected).
  TWeakObjectPtr<APlayerController> ContextPlayer;
};

// Points a provider at a player for a scope and restores the previous one.
class FQD_ConsoleProviderPlayerScope {
 public:
  FQD_ConsoleProviderPlayerScope(const UQD_ConsoleValueProvider* Provider, APlayerController* Player);
  ~FQD_ConsoleProviderPlayerScope();
  FQD_ConsoleProviderPlayerScope(const FQD_ConsoleProviderPlayerScope&) = delete;
  FQD_ConsoleProviderPlayerScope& operator=(const FQD_ConsoleProviderPlayerScope&) = delete;

 private:
  UQD_ConsoleValueProvider* Provider;
  TWeakObjectPtr<APlayerController> Previous;
};

class UQD_ConsolePreviewProvider : public UQD_ConsoleValueProvider {
  QD_CLASS(UQD_ConsolePreviewProvider, UQD_ConsoleValueProvider)

  static constexpr int32 MaxRows = 160;
  static constexpr int32 MaxRowText = 4096;

  virtual void Reset() {}
  virtual void BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option, UObject* Asset) {
    bComplete = true;
  }
  virtual void Update(float DeltaTime) {}
  virtual FString CompactDetail(const FQD_ConsoleOption& Option) const { return Option.Detail; }

  void Add(const FString& Label, const FString& Detail, int32 Depth);
  void BeginPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option, UObject* Asset);
  void ResetPreview();
  UWorld* GetWorld() const override;

  FString Title = "ARGUMENT PREVIEW";
  bool bUsesAsset = false;
  UClass* ThumbnailClass = nullptr;
  FString Status;
  TArray<FQD_ConsolePreviewRow> Rows;
  bool bComplete = false;
  bool bLimited = false;
  TWeakObjectPtr<APlayerController> PreviewPlayer;
};
