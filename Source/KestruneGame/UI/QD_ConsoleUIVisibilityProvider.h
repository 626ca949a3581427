#pragma once
// A console provider of the UI visibility tags (every tag below "UI"); its preview tells whether
// the first player controller's visible-UI set holds the tag.

#include "QD_ConsoleValueProvider.h"

class UQD_ConsoleUIVisibilityProvider : public UQD_ConsolePreviewProvider {
  QD_CLASS(UQD_ConsoleUIVisibilityProvider, UQD_ConsolePreviewProvider)
  UQD_ConsoleUIVisibilityProvider();
  TArray<FQD_ConsoleOption> Complete(const FQD_ConsoleValueContext& Query) const override;
  void BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option, UObject* Asset) override;
};
