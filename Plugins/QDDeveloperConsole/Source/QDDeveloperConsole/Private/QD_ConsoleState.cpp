/*
 * Describes console states and turns their values into text. A factory creates a builder with a
 * fixed kind and a starting baseline, and chained setters then refine it. The context takes a
 * boolean, number, text or failure reason and stores it as a string with an availability flag,
 * each later call replacing the earlier value. The macro blocks register the types and their
 * fields for reflection under string names.
 */
#include "QD_ConsoleState.h"

#include <cmath>

#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleSchema.h"

// The numbers are written out by hand, so reordering the enum's declaration does not change them
// here; both places have to agree.
QD_IMPLEMENT_ENUM(EQD_ConsoleStateKind, QDDeveloperConsole) {
  E.Value("Boolean", 0);
  E.Value("Number", 1);
  E.Value("Text", 2);
  E.Value("CVar", 3);
  E.Value("Unavailable", 4);
}

QD_IMPLEMENT_ENUM(EQD_ConsoleStateCategory, QDDeveloperConsole) {
  E.Value("Gameplay", 0);
  E.Value("DebugTools", 1);
  E.Value("Rendering", 2);
  E.Value("Scalability", 3);
  E.Value("Audio", 4);
  E.Value("Networking", 5);
  E.Value("Other", 6);
}

QD_IMPLEMENT_ENUM(EQD_ConsoleStateScope, QDDeveloperConsole) {
  E.Value("Inherit", 0);
  E.Value("Local", 1);
  E.Value("Server", 2);
}

QD_IMPLEMENT_CLASS(UQD_ConsoleStateBuilder, QDDeveloperConsole) {
  R.Property("Id", &UQD_ConsoleStateBuilder::Id);
  R.Property("DisplayLabel", &UQD_ConsoleStateBuilder::DisplayLabel);
  R.Property("Baseline", &UQD_ConsoleStateBuilder::Baseline);
  R.Property("Kind", &UQD_ConsoleStateBuilder::Kind);
  R.Property("StateCategory", &UQD_ConsoleStateBuilder::StateCategory);
  R.Property("bStoredArgument", &UQD_ConsoleStateBuilder::bStoredArgument);
  R.Property("Reader", &UQD_ConsoleStateBuilder::Reader);
  R.Property("ReaderClass", &UQD_ConsoleStateBuilder::ReaderClass);
  R.Property("NativeReaderClass", &UQD_ConsoleStateBuilder::NativeReaderClass);
  R.Property("Scope", &UQD_ConsoleStateBuilder::Scope);
  R.Property("bValid", &UQD_ConsoleStateBuilder::bValid);
  R.Property("ActorClass", &UQD_ConsoleStateBuilder::ActorClass);
}

QD_IMPLEMENT_CLASS(UQD_ConsoleState, QDDeveloperConsole) {}

// Player and Actor are the inputs registered here. The results that the methods below write, such
// as Value and bAvailable, are not registered.
QD_IMPLEMENT_CLASS(UQD_ConsoleStateContext, QDDeveloperConsole) {
  R.Property("Player", &UQD_ConsoleStateContext::Player);
  R.Property("Actor", &UQD_ConsoleStateContext::Actor);
}

QD_IMPLEMENT_STRUCT(FQD_ConsoleStateEntry, QDDeveloperConsole) {
  R.Property("Id", &FQD_ConsoleStateEntry::Id);
  R.Property("Label", &FQD_ConsoleStateEntry::Label);
  R.Property("Value", &FQD_ConsoleStateEntry::Value);
  R.Property("DefaultValue", &FQD_ConsoleStateEntry::DefaultValue);
  R.Property("Detail", &FQD_ConsoleStateEntry::Detail);
  R.Property("Origin", &FQD_ConsoleStateEntry::Origin);
  R.Property("bServer", &FQD_ConsoleStateEntry::bServer);
  R.Property("bAvailable", &FQD_ConsoleStateEntry::bAvailable);
}

QD_IMPLEMENT_STRUCT(FQD_ConsoleStateCategories, QDDeveloperConsole) {
  R.Property("Gameplay", &FQD_ConsoleStateCategories::Gameplay);
  R.Property("DebugTools", &FQD_ConsoleStateCategories::DebugTools);
  R.Property("Rendering", &FQD_ConsoleStateCategories::Rendering);
  R.Property("Scalability", &FQD_ConsoleStateCategories::Scalability);
  R.Property("Audio", &FQD_ConsoleStateCategories::Audio);
  R.Property("Networking", &FQD_ConsoleStateCategories::Networking);
  R.Property("Other", &FQD_ConsoleStateCategories::Other);
}

FQD_ConsoleStateCategories FQD_ConsoleStateCategories::All() {
  FQD_ConsoleStateCategories Set;
  // Gameplay is not part of this chain and keeps the default from its declaration.
  Set.DebugTools = Set.Rendering = Set.Scalability = Set.Audio = Set.Networking = Set.Other = true;
  return Set;
}

FString MakeConsoleStateNumberText(double Value) {
  // NaN and infinity return early because the trimming below expects digits with a decimal point.
  if (std::isnan(Value)) return "nan";
  if (std::isinf(Value)) return Value > 0 ? "inf" : "-inf";
  // Six fixed decimals are printed, then trailing zeros are cut while one digit stays after the
  // point: 1.5 goes from "1.500000" to "1.5", and 2 ends as "2.0".
  FString Text = FString::Printf("%.6f", Value);
  while (Text.EndsWith("0") && !Text.EndsWith(".0")) Text.pop_back();
  // Tiny negative values round to a negative zero: -0.0000001 prints as "-0.000000" and trims to
  // "-0.0". Dropping the sign gives every zero the same text.
  if (Text == "-0.0") Text = "0.0";
  return Text;
}


// ---- Builder --------------------------------------------------------------------------------

UQD_ConsoleStateBuilder* UQD_ConsoleStateBuilder::Label(const FString& Value) {
  // Like the other setters, this changes the builder in place and returns it, so calls can be
  // chained in any order. Repeating a setter overwrites the earlier value.
  DisplayLabel = Value;
  return this;
}
UQD_ConsoleStateBuilder* UQD_ConsoleStateBuilder::Default(const FString& Value) {
  // Replaces the baseline that the factory chose. The text is stored as given and is not checked
  // against Kind.
  Baseline = Value;
  return this;
}
UQD_ConsoleStateBuilder* UQD_ConsoleStateBuilder::Category(EQD_ConsoleStateCategory Value) {
  StateCategory = Value;
  return this;
}
UQD_ConsoleStateBuilder* UQD_ConsoleStateBuilder::Local() {
  // Local and OnServer write the same field, so the last one called decides the scope.
  Scope = EQD_ConsoleStateScope::Local;
  return this;
}
UQD_ConsoleStateBuilder* UQD_ConsoleStateBuilder::OnServer() {
  Scope = EQD_ConsoleStateScope::Server;
  return this;
}
UQD_ConsoleStateBuilder* UQD_ConsoleStateBuilder::ReadByName(FName Function) {
  Reader = Function;
  return this;
}
UQD_ConsoleStateBuilder* UQD_ConsoleStateBuilder::StoredArgument() {
  bStoredArgument = true;
  return this;
}
UQD_ConsoleStateBuilder* UQD_ConsoleStateBuilder::Actors(UClass* Class) {
  ActorClass = Class;
  return this;
}

// ---- Factories ------------------------------------------------------------------------------

namespace {
// Shared by all four factories. The outer is the transient package, so a builder does not become
// part of a saved asset.
UQD_ConsoleStateBuilder* MakeState(FName Id, EQD_ConsoleStateKind Kind, TOptional<FString> Baseline) {
  auto* State = NewObject<UQD_ConsoleStateBuilder>(GetTransientPackage());
  State->Id = Id;
  State->Kind = Kind;
  State->Baseline = std::move(Baseline);
  return State;
}
}  // namespace

UQD_ConsoleStateBuilder* UQD_ConsoleState::Boolean(FName Id) {
  return MakeState(Id, EQD_ConsoleStateKind::Boolean, FString("false"));
}
UQD_ConsoleStateBuilder* UQD_ConsoleState::Number(FName Id) {
  return MakeState(Id, EQD_ConsoleStateKind::Number, FString("0"));
}
UQD_ConsoleStateBuilder* UQD_ConsoleState::Text(FName Id) {
  // The baseline is set but empty, which differs from the unset baseline that CVar passes.
  return MakeState(Id, EQD_ConsoleStateKind::Text, FString());
}
// A CVar state starts with no id and no baseline, as neither is known at this point.
UQD_ConsoleStateBuilder* UQD_ConsoleState::CVar() { return MakeState(NAME_None, EQD_ConsoleStateKind::CVar, {}); }

// ---- Context --------------------------------------------------------------------------------

void UQD_ConsoleStateContext::Boolean(bool bValue) {
  Value = bValue ? "true" : "false";
  bAvailable = true;
  Kind = EQD_ConsoleStateKind::Boolean;
}

void UQD_ConsoleStateContext::Number(double InValue) {
  // The text is stored even for a non-finite input, so NaN leaves "nan" in Value while bAvailable
  // becomes false.
  Value = MakeConsoleStateNumberText(InValue);
  Kind = EQD_ConsoleStateKind::Number;
  bAvailable = std::isfinite(InValue);
}

void UQD_ConsoleStateContext::DefaultNumber(double InValue) {
  if (std::isfinite(InValue)) {
    DefaultValue = MakeConsoleStateNumberText(InValue);
  } else {
    // A non-finite default clears any default set earlier, so no stale number remains.
    DefaultValue.reset();
  }
}

void UQD_ConsoleStateContext::Text(const FString& InValue) {
  // Caps the stored text at MaxValueCharacters, so a long string cannot grow the entry without
  // bound.
  Value = LeftOnCharacterBoundary(InValue, MaxValueCharacters);
  bAvailable = true;
  Kind = EQD_ConsoleStateKind::Text;
}

void UQD_ConsoleStateContext::Unavailable(const FString& Reason) {
  // The reason takes the place of the value, under the same length cap. Kind keeps whatever an
  // earlier call set.
  Value = LeftOnCharacterBoundary(Reason, MaxValueCharacters);
  bAvailable = false;
}

UWorld* UQD_ConsoleStateContext::GetWorld() const {
  // Player is resolved on each call, and without a controller the result is null, so callers must
  // check it.
  APlayerController* Controller = Player.Get();
  return Controller ? Controller->GetWorld() : nullptr;
}
