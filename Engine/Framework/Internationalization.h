#pragma once
// The current culture ("en", "de-DE", ...) and the event raised when it changes. Cultures the
// game offers are "[Internationalization] AvailableCultures" of the "Game" config ("en" without
// any); setting any other is refused.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"

DECLARE_MULTICAST_DELEGATE(FOnCultureChanged);

class FInternationalization {
 public:
  static FInternationalization& Get();

  FString GetCurrentCulture() const { return CurrentCulture.IsEmpty() ? GetDefaultCulture() : CurrentCulture; }
  // The system's culture.
  FString GetDefaultCulture() const { return "en"; }
  // False, changing nothing, for a culture that is not available.
  bool SetCurrentCulture(const FString& Name);
  bool IsCultureAvailable(const FString& Name) const;

  FOnCultureChanged OnCultureChanged;

  // Back to the default culture without raising the event (test isolation).
  void Reset() { CurrentCulture.Empty(); }

 private:
  FString CurrentCulture;
};
