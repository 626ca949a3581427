#pragma once
// The console's state summary: one chip per state entry ("L a.b.<name> = value") plus one for
// the state status. The view calls UpdateSummary every frame; chips are rebuilt only when the
// states, the width, the height limit or the scale changed, and reused by their markup.

#include "Core/CoreMinimal.h"
#include "QD_ConsoleState.h"
#include "UI/PanelWidget.h"

class UQD_ConsoleSubsystem;
class URichTextBlock;

class UQD_ConsoleStateWidget : public UContentWidget {
  QD_CLASS(UQD_ConsoleStateWidget, UContentWidget)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // The height used; 0 when hidden.
  float UpdateSummary(UQD_ConsoleSubsystem* Console, float Width, float MaximumHeight, float LayoutScale);
  void ReleaseSlateResources(bool bReleaseChildren = true) override;

  // The chip markup and tooltip of an entry.
  static FString EntryMarkup(const FQD_ConsoleStateEntry& Entry);
  static FString EntryTooltip(const FQD_ConsoleStateEntry& Entry);
  // Entry indices in chip order: by the id's part before its last ".", then by id (both ignoring
  // case), local before server, then as listed.
  static TArray<int32> SortedEntries(const TArray<FQD_ConsoleStateEntry>& Entries);

  // The chips in order, with their tooltips (tests and tools).
  TArray<UBorder*> GetChips() const;
  bool IsScrollBarVisible() const { return bScrollBarVisible; }
  int32 GetRebuildCount() const { return RebuildCount; }

 private:
  UBorder* AddChip(const FString& Markup, const FString& Tooltip, TMap<FString, UBorder*>& NewCache);
  void Build();

  USizeBox* RootBox = nullptr;
  UVerticalBox* ChipBox = nullptr;
  TMap<FString, UBorder*> ChipCache;
  TOptional<float> CachedOpacity;
  TOptional<int32> CachedRevision;
  TOptional<float> CachedWidth;
  TOptional<float> CachedHeightLimit;
  TOptional<float> CachedScale;
  float ResultHeight = 0.f;
  bool bScrollBarVisible = false;
  int32 RebuildCount = 0;
};
