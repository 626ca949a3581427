#include "UI/NavigationConfig.h"

FSlateApplication& FSlateApplication::Get() {
  static FSlateApplication Application;
  return Application;
}

void FSlateApplication::SetNavigationConfig(std::shared_ptr<FNavigationConfig> InConfig) {
  // None puts the default back, so there is always a configuration to read.
  NavigationConfig = InConfig ? std::move(InConfig) : std::make_shared<FNavigationConfig>();
}
