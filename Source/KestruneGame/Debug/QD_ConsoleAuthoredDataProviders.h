#pragma once
// Console providers of authored data: character spawn definitions named by tags below
// "Character", and the local save slots. The character preview works on the asset the console
// has loaded; neither provider loads anything itself.

#include "QD_ConsoleValueProvider.h"

class UQD_ConsoleCharacterProvider : public UQD_ConsolePreviewProvider {
  QD_CLASS(UQD_ConsoleCharacterProvider, UQD_ConsolePreviewProvider)
  UQD_ConsoleCharacterProvider();
  TArray<FQD_ConsoleOption> Complete(const FQD_ConsoleValueContext& Query) const override;
  void BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option, UObject* Asset) override;
  FString CompactDetail(const FQD_ConsoleOption& Option) const override;
};

// The lore entries of the lore type the previous argument chose.
class UQD_ConsoleLoreProvider : public UQD_ConsolePreviewProvider {
  QD_CLASS(UQD_ConsoleLoreProvider, UQD_ConsolePreviewProvider)
  UQD_ConsoleLoreProvider();
  TArray<FQD_ConsoleOption> Complete(const FQD_ConsoleValueContext& Query) const override;
  void BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option, UObject* Asset) override;
  FString CompactDetail(const FQD_ConsoleOption& Option) const override;
};

// The lore types of the compendium settings.
class UQD_ConsoleLoreTypeProvider : public UQD_ConsolePreviewProvider {
  QD_CLASS(UQD_ConsoleLoreTypeProvider, UQD_ConsolePreviewProvider)
  UQD_ConsoleLoreTypeProvider();
  TArray<FQD_ConsoleOption> Complete(const FQD_ConsoleValueContext& Query) const override;
  void BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option, UObject* Asset) override;
};

class UQD_ConsoleSaveProvider : public UQD_ConsolePreviewProvider {
  QD_CLASS(UQD_ConsoleSaveProvider, UQD_ConsolePreviewProvider)
  UQD_ConsoleSaveProvider();
  TArray<FQD_ConsoleOption> Complete(const FQD_ConsoleValueContext& Query) const override;
  void BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option, UObject* Asset) override;
  FString CompactDetail(const FQD_ConsoleOption& Option) const override;
};
