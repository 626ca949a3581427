/*
 * Shows one picture in an image widget and streams it in when it is not in memory yet. SetPreview
 * stores the wanted soft pointer in Shown, cancels the earlier load, applies whatever is resident
 * and then, if nothing was, starts an asynchronous load whose callback applies the result. Shown
 * doubles as the key of the current request: the callback compares its own path with it, so a late
 * answer for an older picture is ignored.
 */
#include "QD_ConsoleThumbnail.h"

#include "Framework/AssetManager.h"
#include "Object/Reflection.h"
#include "Object/WeakObjectPtr.h"
#include "Render/MaterialInterface.h"
#include "UI/Texture2D.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleThumbnail, QDDeveloperConsole) {
  QD_PROPERTY(R, ShownObject, CPF_Transient);
  QD_FUNCTION(R, SetPreview, FUNC_Native | FUNC_BlueprintCallable, {"Texture"});
  QD_FUNCTION(R, SetOption, FUNC_Native | FUNC_BlueprintCallable, {"Option"});
}

void UQD_ConsoleThumbnail::SetPreview(const TSoftObjectPtr<UObject>& Texture) {
  // The same picture is shown already or still loading.
  if (!Texture.IsNull() && Texture == Shown) return;
  Shown = Texture;
  CancelPendingLoad();
  // With nothing resident yet this passes null, which blanks the old picture while the new one
  // loads.
  Apply(Texture.Get());
  if (Texture.IsNull() || Texture.Get() || !UAssetManager::IsInitialized()) return;
  const FSoftObjectPath Path = Texture.ToSoftObjectPath();
  TWeakObjectPtr<UQD_ConsoleThumbnail> WeakThis(this);
  PendingLoad = UAssetManager::GetStreamableManager().RequestAsyncLoad(
      Path, FStreamableDelegate::CreateLambda([WeakThis, Path] {
        UQD_ConsoleThumbnail* Thumbnail = WeakThis.Get();
        if (!Thumbnail || !(Thumbnail->Shown.ToSoftObjectPath() == Path)) return;
        Thumbnail->PendingLoad.reset();
        Thumbnail->Apply(Path.ResolveObject());
      }));
}

void UQD_ConsoleThumbnail::SetOption(const FQD_ConsoleOption& Option) { SetPreview(Option.Icon); }

bool UQD_ConsoleThumbnail::IsLoadPending() const { return PendingLoad && PendingLoad->IsLoadingInProgress(); }

void UQD_ConsoleThumbnail::Apply(UObject* Object) {
  UTexture2D* Texture = Cast<UTexture2D>(Object);
  UMaterialInterface* Material = Cast<UMaterialInterface>(Object);
  // Any object other than a texture or a material counts as no picture.
  ShownObject = Texture || Material ? Object : nullptr;
  FSlateBrush NewBrush = GetBrush();
  NewBrush.DrawAs = ShownObject ? ESlateBrushDrawType::Image : ESlateBrushDrawType::NoDrawType;
  SetBrush(NewBrush);
  if (Material) {
    SetBrushFromMaterial(Material);
  } else {
    SetBrushFromTexture(Texture, true);
  }
}

void UQD_ConsoleThumbnail::CancelPendingLoad() {
  if (!PendingLoad) return;
  // The member is emptied before the cancel, so code reached from CancelHandle finds no pending
  // load.
  std::shared_ptr<FStreamableHandle> Handle = std::move(PendingLoad);
  Handle->CancelHandle();
}

void UQD_ConsoleThumbnail::ReleaseSlateResources(bool bReleaseChildren) {
  CancelPendingLoad();
  // Without this the early return in SetPreview would skip the same picture after the widget is
  // rebuilt.
  Shown = TSoftObjectPtr<UObject>();
  ShownObject = nullptr;
  Super::ReleaseSlateResources(bReleaseChildren);
}

void UQD_ConsoleThumbnail::BeginDestroy() {
  CancelPendingLoad();
  Super::BeginDestroy();
}
