#pragma once
// UQD_ConsoleItemThumbnail: the console thumbnail of an option that stands for an item
// definition class. An option's own icon shows at once; otherwise the item's class is loaded
// 0.15 s after the option stays selected (scrolling past options starts no load) and its
// widget-appearance icon is shown. At most one start and one load are pending.

#include <memory>

#include "Object/Delegates.h"
#include "Object/SoftObjectPath.h"
#include "QD_ConsoleThumbnail.h"

struct FStreamableHandle;

class UQD_ConsoleItemThumbnail : public UQD_ConsoleThumbnail {
  QD_CLASS(UQD_ConsoleItemThumbnail, UQD_ConsoleThumbnail)

  static constexpr float LoadDelaySeconds = 0.15f;

  void SetOption(const FQD_ConsoleOption& Option) override;
  void ReleaseSlateResources(bool bReleaseChildren) override;
  void BeginDestroy() override;

  bool IsItemLoadPending() const { return StartHandle.IsValid() || LoadHandle != nullptr; }

 private:
  void StartLoad(const FSoftObjectPath& Path);
  void OnItemLoaded(const FSoftObjectPath& Path);
  void CancelPendingWork();

  FSoftObjectPath CurrentPath;
  std::shared_ptr<FStreamableHandle> LoadHandle;
  FDelegateHandle StartHandle;
};
