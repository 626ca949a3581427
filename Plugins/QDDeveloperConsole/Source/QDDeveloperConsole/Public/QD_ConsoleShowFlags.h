#pragma once
// Show-flag suggestions: one auto-complete entry per rendering show flag ("Show " + name) so
// that the "Show" command's flags can be found, completed and described. The built-in flags
// come in the engine's declaration order, followed by the custom flags registered at run time.

#include "Core/CoreMinimal.h"
#include <functional>

#include "Core/Math/Color.h"

// One auto-complete record: a command line and its description.
struct FAutoCompleteCommand {
  FString Command;
  FString Desc;
  FColor Color = FColor(180, 180, 180, 255);
};

void AddShowFlagSuggestions(TArray<FAutoCompleteCommand>& List);
// The flag's display text (the built-in table, ignoring case, then the custom flags); false and
// the name itself when unknown.
bool GetShowFlagDisplayName(const FString& Name, FText& OutText);

// The show flags, built-in first; Visitor returns whether to go on.
void IterateAllShowFlags(const std::function<bool(int32 Index, const FString& Name)>& Visitor);
// A custom show flag (index 229 on, in registration order); an empty display name leaves the
// flag without one. Returns its index, or the existing one for a known name.
int32 RegisterCustomShowFlag(const FString& Name, const FString& DisplayName = FString());
void ResetCustomShowFlagsForTesting();
