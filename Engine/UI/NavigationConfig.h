#pragma once
// How focus moves without a pointer: Tab / Shift+Tab (tab navigation) and the arrow keys (key
// navigation) move the keyboard focus to the next or previous focusable widget on the screen,
// in paint order, when the focused widget does not take the key itself. One configuration for
// the process, held by the Slate application stand-in; games replace it (their HUD does).

#include <memory>

#include "Core/CoreMinimal.h"

struct FNavigationConfig {
  virtual ~FNavigationConfig() = default;
  bool bTabNavigation = true;
  bool bKeyNavigation = true;
  bool bAnalogNavigation = true;
  // Stick deflection that counts as a navigation step, and the wait before it repeats.
  float AnalogNavigationHorizontalThreshold = 0.50f;
  float AnalogNavigationVerticalThreshold = 0.50f;
};

class FSlateApplication {
 public:
  static FSlateApplication& Get();
  static bool IsInitialized() { return true; }

  void SetNavigationConfig(std::shared_ptr<FNavigationConfig> InConfig);
  const std::shared_ptr<FNavigationConfig>& GetNavigationConfig() const { return NavigationConfig; }

 private:
  std::shared_ptr<FNavigationConfig> NavigationConfig = std::make_shared<FNavigationConfig>();
};
