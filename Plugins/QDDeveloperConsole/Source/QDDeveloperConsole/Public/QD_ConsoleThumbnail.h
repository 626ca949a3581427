#pragma once
// The picture of a console option: shows the object a soft reference names, loading it
// through the streamable manager when it is not in memory. At most one load is pending; a
// newer picture or the release of the thumbnail cancels it, and a load that finishes for a
// reference no longer shown is ignored.
//
// The layer has no image widget yet, so the thumbnail keeps the object it would draw
// (GetShownObject) for the view to put on screen.

#include <memory>

#include "Object/SoftObjectPath.h"
#include "QD_ConsoleTypes.h"

struct FStreamableHandle;

class UQD_ConsoleThumbnail : public UObject {
  QD_CLASS(UQD_ConsoleThumbnail, UObject)

  void SetPreview(const TSoftObjectPtr<UObject>& Texture);
  // Shows the option's icon.
  virtual void SetOption(const FQD_ConsoleOption& Option);
  // Cancels a pending load and forgets the shown reference and picture.
  void ReleaseSlateResources(bool bReleaseChildren);
  void BeginDestroy() override;

  const TSoftObjectPtr<UObject>& GetShownReference() const { return Shown; }
  UObject* GetShownObject() const { return ShownObject.Get(); }
  bool IsLoadPending() const;

 private:
  void Apply(UObject* Object);
  void CancelPendingLoad();

  TSoftObjectPtr<UObject> Shown;
  TObjectPtr<UObject> ShownObject;
  std::shared_ptr<FStreamableHandle> PendingLoad;
};
