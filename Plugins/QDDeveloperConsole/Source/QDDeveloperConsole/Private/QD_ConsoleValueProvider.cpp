/*
 * Holds the shared behaviour of value and preview providers: the player they work for, a default
 * answer for values, and the rows of a preview. FQD_ConsoleProviderPlayerScope lends a provider
 * its player for the length of a call, and GetWorld derives the world from that player. For
 * previews, BeginPreview hands over to BuildPreview, Add collects the rows and ResetPreview clears
 * them.
 */
#include "QD_ConsoleValueProvider.h"

#include "Framework/PlayerController.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleValueProvider, QDDeveloperConsole) {
  R.ClassFlags(CLASS_Abstract);
  QD_PROPERTY(R, TypeId);
  QD_PROPERTY(R, RefreshSeconds);
  QD_PROPERTY(R, bFilterByInput);
}

QD_IMPLEMENT_CLASS(UQD_ConsolePreviewProvider, QDDeveloperConsole) {
  QD_PROPERTY(R, Title);
  QD_PROPERTY(R, bUsesAsset);
  QD_PROPERTY(R, ThumbnailClass);
  QD_PROPERTY(R, Status);
  QD_PROPERTY(R, Rows);
  QD_PROPERTY(R, bComplete);
  QD_PROPERTY(R, bLimited);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, Add, Callable, {"Label", "Detail", "Depth"});
  QD_FUNCTION(R, BeginPreview, Callable, {"Context", "Option", "Asset"});
  QD_FUNCTION(R, ResetPreview, Callable);
}

// Accepts the text unchanged, so a provider without a check of its own never blocks a command.
FQD_ConsoleValueResult UQD_ConsoleValueProvider::ResolveValue(const FQD_ConsoleValueContext& Query,
                                                              const FString& Value) const {
  FQD_ConsoleValueResult Result;
  Result.bValid = true;
  Result.Value = Value;
  return Result;
}

UWorld* UQD_ConsoleValueProvider::GetWorld() const {
  APlayerController* Player = ContextPlayer.Get();
  return IsValid(Player) ? Player->GetWorld() : nullptr;
}

// The const is cast away because callers hold providers as const while ContextPlayer has to change
// for the call. A null provider makes the scope do nothing.
FQD_ConsoleProviderPlayerScope::FQD_ConsoleProviderPlayerScope(const UQD_ConsoleValueProvider* InProvider,
                                                               APlayerController* Player)
    : Provider(const_cast<UQD_ConsoleValueProvider*>(InProvider)) {
  if (!Provider) return;
  // Kept so that nested scopes on one provider unwind to the right player.
  Previous = Provider->ContextPlayer;
  Provider->ContextPlayer = Player;
}

FQD_ConsoleProviderPlayerScope::~FQD_ConsoleProviderPlayerScope() {
  if (Provider) Provider->ContextPlayer = Previous;
}

void UQD_ConsolePreviewProvider::Add(const FString& Label, const FString& Detail, int32 Depth) {
  // At the limit the row is dropped, and bLimited records that the list was cut short.
  if (Num(Rows) >= MaxRows) {
    bLimited = true;
    return;
  }
  FQD_ConsolePreviewRow Row;
  Row.Label = Label.Left(MaxRowText);
  Row.Detail = Detail.Left(MaxRowText);
  Row.Depth = Depth;
  Rows.push_back(Row);
}

void UQD_ConsolePreviewProvider::BeginPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option,
                                              UObject* Asset) {
  // Set before BuildPreview so that GetWorld already works there, and kept afterwards for work
  // that goes on once the call has returned.
  PreviewPlayer = Context.Player;
  BuildPreview(Context, Option, Asset);
}

void UQD_ConsolePreviewProvider::ResetPreview() {
  Rows.clear();
  Status = "Loading preview...";
  bComplete = false;
  bLimited = false;
  PreviewPlayer = nullptr;
  Reset();
}

UWorld* UQD_ConsolePreviewProvider::GetWorld() const {
  // The player of a running scope wins over the one the preview was begun for.
  if (APlayerController* Player = ContextPlayer.Get(); IsValid(Player)) return Player->GetWorld();
  if (APlayerController* Player = PreviewPlayer.Get(); IsValid(Player)) return Player->GetWorld();
  return nullptr;
}
