/*
 * Gives debug-menu sources the means to fill an FDebugData and to register themselves. The button
 * builders share one append step and then set the flag for their kind, while paragraphs go to the
 * last text block. Registration looks up the subsystem through the context object's world and its
 * game instance.
 */
#include "KestruneGame/Core/DebugMenu/KestruneDebugMenuFunctionLibrary.h"

#include <cmath>

#include "KestruneGame/Core/DebugMenu/KestruneDebugMenuSubsystem.h"
#include "Object/Reflection.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneDebugMenuFunctionLibrary, KestruneGame) {}

namespace {
// The Id is the array size before the append, so the first button gets 0. The reference holds
// until the next append, which may move the array; the public builders therefore finish with it at
// once and return a copy.
FDebugButtonData& AppendButton(FDebugData& Data, const FText& Name) {
  FDebugButtonData Button;
  Button.ButtonName = Name;
  Button.Id = static_cast<int32>(Data.DebugButtons.size());
  return Data.DebugButtons.emplace_back(std::move(Button));
}

// Tests every link from object to subsystem, so a caller has a single pointer to check.
UKestruneDebugMenuSubsystem* SubsystemOf(const UObject* WorldContextObject) {
  if (!IsValid(WorldContextObject)) return nullptr;
  const UWorld* World = WorldContextObject->GetWorld();
  if (!IsValid(World)) return nullptr;
  UKestruneDebugMenuSubsystem* Subsystem = UKestruneDebugMenuSubsystem::Get(World->GetGameInstance());
  return IsValid(Subsystem) ? Subsystem : nullptr;
}
}  // namespace

// A negative minimum counts as 0. Infinity and NaN print without a fraction and are returned
// untrimmed.
FString KestruneSanitizeFloat(double Value, int32 MinFractionalDigits) {
  if (Value == 0.0) Value = 0.0;  // no "-0"
  FString Text = FString::Printf("%f", Value);
  const std::size_t Dot = Text.find('.');
  if (!std::isfinite(Value) || Dot == FString::npos) return Text;
  const std::size_t MinDigits = static_cast<std::size_t>(std::max(0, MinFractionalDigits));
  std::size_t End = Text.size();
  while (End > Dot + 1 + MinDigits && Text[End - 1] == '0') --End;
  // Reached when the minimum is 0 and the whole fraction was zeros: 2 prints as "2.000000", is cut
  // to "2." and ends as "2". With a minimum of 2 it stays "2.00", and 1.5 with a minimum of 0
  // becomes "1.5".
  if (End == Dot + 1) End = Dot;
  Text.resize(End);
  // %f gives six digits; a larger minimum pads with zeros.
  if (MinDigits > 6) Text.append(MinDigits - 6, '0');
  return Text;
}

FDebugButtonData UKestruneDebugMenuFunctionLibrary::AddButtonAsVoid(FDebugData& InDebugData, const FText& ButtonName) {
  FDebugButtonData& Button = AppendButton(InDebugData, ButtonName);
  Button.bIsVoid = true;
  return Button;
}

FDebugButtonData UKestruneDebugMenuFunctionLibrary::AddButtonAsToggle(FDebugData& InDebugData, const FText& InText,
                                                                      bool StartValue) {
  FDebugButtonData& Button = AppendButton(InDebugData, InText);
  Button.bIsToggle = true;
  // Replaces the default of true, so the toggle opens in the state the source reports.
  Button.bValue = StartValue;
  return Button;
}

FDebugButtonData UKestruneDebugMenuFunctionLibrary::AddButtonAsInt(FDebugData& InDebugData, const FText& InText) {
  FDebugButtonData& Button = AppendButton(InDebugData, InText);
  // IValue keeps its default of -1 here, as there is no start value to pass.
  Button.bIsInt = true;
  return Button;
}

FDebugButtonData UKestruneDebugMenuFunctionLibrary::AddButtonAsFloat(FDebugData& InDebugData, const FText& InText) {
  FDebugButtonData& Button = AppendButton(InDebugData, InText);
  // FValue likewise stays at -1.
  Button.bIsFloat = true;
  return Button;
}

FDebugButtonData UKestruneDebugMenuFunctionLibrary::AddButtonAsGameplayTag(FDebugData& InDebugData,
                                                                           const FText& InText,
                                                                           FGameplayTag InTagCategory) {
  FDebugButtonData& Button = AppendButton(InDebugData, InText);
  Button.bIsGameplayTag = true;
  Button.TagCategory = InTagCategory;
  return Button;
}

void UKestruneDebugMenuFunctionLibrary::AddParagraph(FDebugData& InDebugData, const FText& InParagraph) {
  // Calling back() on an empty array is undefined, so a block must exist first.
  if (InDebugData.TitlesWithParagraphs.empty()) InDebugData.TitlesWithParagraphs.emplace_back();
  InDebugData.TitlesWithParagraphs.back().Paragraphs.push_back(InParagraph);
}

void UKestruneDebugMenuFunctionLibrary::AddTitleWithParagraph(FDebugData& InDebugData,
                                                              const FTitleWithParagraph& InTitleWithParagraph) {
  // Stores a copy, so later changes to the caller's block don't reach the data. The copy is now
  // the last block, and AddParagraph calls that follow add to it.
  InDebugData.TitlesWithParagraphs.push_back(InTitleWithParagraph);
}

// The block belongs to no FDebugData until it is passed to AddTitleWithParagraph, so its
// paragraphs should be filled in before that.
FTitleWithParagraph UKestruneDebugMenuFunctionLibrary::GetTitleWithParagraph(const FText& InOptionalTitleText) {
  FTitleWithParagraph Block;
  Block.Title = InOptionalTitleText;
  return Block;
}

FText UKestruneDebugMenuFunctionLibrary::SanitizeFloatToText(float InFloat, int32 InMinFractionalUnits) {
  // The float is widened to double and printed with six decimals, which can show its rounding: 0.1
  // gives "0.1", but 1234.567 gives "1234.567017".
  return FText::FromString(KestruneSanitizeFloat(InFloat, InMinFractionalUnits));
}

void UKestruneDebugMenuFunctionLibrary::AddDebugContext(TScriptInterface<IKestruneDebugMenu> DebugMenu,
                                                        const UObject* WorldContextObject) {
  if (UKestruneDebugMenuSubsystem* Subsystem = SubsystemOf(WorldContextObject)) {
    Subsystem->AddDebugMenuInterface(DebugMenu);
  }
}

void UKestruneDebugMenuFunctionLibrary::RemoveDebugContext(TScriptInterface<IKestruneDebugMenu> DebugMenu,
                                                           const UObject* WorldContextObject) {
  if (UKestruneDebugMenuSubsystem* Subsystem = SubsystemOf(WorldContextObject)) {
    Subsystem->RemoveDebugMenuInterface(DebugMenu);
  }
}
