#pragma once
// The picture of a console option: an image that shows the texture or material a soft
// reference names, loading it through the streamable manager when it is not in memory. At
// most one load is pending; a newer picture or the release of the thumbnail cancels it, and a
// load that finishes for a reference no longer shown is ignored. Anything that is neither a
// 2D texture nor a material draws nothing.

#include <memory>

#include "Object/SoftObjectPath.h"
#include "QD_ConsoleTypes.h"
#include "UI/Image.h"

struct FStreamableHandle;

class UQD_ConsoleThumbnail : public UImage {
  QD_CLASS(UQD_ConsoleThumbnail, UImage)

  void SetPreview(const TSoftObjectPtr<UObject>& Texture);
  // Shows the option's icon.
  virtual void SetOption(const FQD_ConsoleOption& Option);
  // Cancels a pending load and forgets the shown reference, then releases as an image does.
  void ReleaseSlateResources(bool bReleaseChildren) override;
  void BeginDestroy() override;

  const TSoftObjectPtr<UObject>& GetShownReference() const { return Shown; }
  UObject* GetShownObject() const { return ShownObject.Get(); }
  bool IsLoadPending() const;

 private:
  void Apply(UObject* Object);
  void CancelPendingLoad();

  TSoftObjectPtr<UObject> Shown;
  // The object applied to the brush, held so that it stays loaded while shown.
  TObjectPtr<UObject> ShownObject;
  std::shared_ptr<FStreamableHandle> PendingLoad;
};
