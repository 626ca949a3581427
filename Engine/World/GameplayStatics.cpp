/*
 * Answers questions about a running world, such as its actors, clocks, pause state and level name,
 * for callers that hold just some object of it, and reads options strings. Each world query first
 * turns its context object into a world through WorldOf, and gives an empty, zero, false or null
 * answer when there is none. The option readers need no world: they share FindOption, which walks
 * the "?" separated pairs and hands over the first match.
 */
#include "World/GameplayStatics.h"

#include <charconv>

#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/ActorIterator.h"
#include "World/Engine.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UGameplayStatics, Engine) {}

namespace {
// With an engine, a failed lookup is logged and gives null. Without one, the object's own GetWorld
// is asked, so the helpers also work before the engine exists.
UWorld* WorldOf(const UObject* WorldContextObject) {
  if (GEngine) return GEngine->GetWorldFromContextObject(WorldContextObject, EGetWorldErrorMode::LogAndReturnNull);
  return WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
}
}  // namespace

void UGameplayStatics::GetAllActorsOfClass(const UObject* WorldContextObject, TSubclassOf<AActor> ActorClass,
                                           TArray<AActor*>& OutActors) {
  // Emptied before the checks, so a missing world or class leaves no stale actors from an earlier
  // call.
  OutActors.clear();
  const UWorld* World = WorldOf(WorldContextObject);
  if (!World || !ActorClass) return;
  for (TActorIterator<AActor> It(World, ActorClass); It; ++It) OutActors.push_back(*It);
}

void UGameplayStatics::GetAllActorsOfClassWithTag(const UObject* WorldContextObject, TSubclassOf<AActor> ActorClass,
                                                  FName Tag, TArray<AActor*>& OutActors) {
  OutActors.clear();
  const UWorld* World = WorldOf(WorldContextObject);
  if (!World || !ActorClass) return;
  for (TActorIterator<AActor> It(World, ActorClass); It; ++It) {
    if (It->ActorHasTag(Tag)) OutActors.push_back(*It);
  }
}

void UGameplayStatics::GetAllActorsWithTag(const UObject* WorldContextObject, FName Tag, TArray<AActor*>& OutActors) {
  // AActor's own class lets every actor through the class filter, leaving the tag as the sole
  // test.
  GetAllActorsOfClassWithTag(WorldContextObject, AActor::StaticClass(), Tag, OutActors);
}

AActor* UGameplayStatics::GetActorOfClass(const UObject* WorldContextObject, TSubclassOf<AActor> ActorClass) {
  const UWorld* World = WorldOf(WorldContextObject);
  if (!World || !ActorClass) return nullptr;
  // The iterator is not advanced past its first match, so no list of actors is built.
  TActorIterator<AActor> It(World, ActorClass);
  return It ? *It : nullptr;
}

UGameInstance* UGameplayStatics::GetGameInstance(const UObject* WorldContextObject) {
  const UWorld* World = WorldOf(WorldContextObject);
  return World ? World->GetGameInstance() : nullptr;
}

double UGameplayStatics::GetTimeSeconds(const UObject* WorldContextObject) {
  const UWorld* World = WorldOf(WorldContextObject);
  return World ? World->GetTimeSeconds() : 0.0;
}

double UGameplayStatics::GetUnpausedTimeSeconds(const UObject* WorldContextObject) {
  const UWorld* World = WorldOf(WorldContextObject);
  return World ? World->GetUnpausedTimeSeconds() : 0.0;
}

double UGameplayStatics::GetRealTimeSeconds(const UObject* WorldContextObject) {
  const UWorld* World = WorldOf(WorldContextObject);
  return World ? World->GetRealTimeSeconds() : 0.0;
}

float UGameplayStatics::GetWorldDeltaSeconds(const UObject* WorldContextObject) {
  const UWorld* World = WorldOf(WorldContextObject);
  return World ? World->GetDeltaSeconds() : 0.f;
}

bool UGameplayStatics::IsGamePaused(const UObject* WorldContextObject) {
  const UWorld* World = WorldOf(WorldContextObject);
  return World && World->IsPaused();
}

FString UGameplayStatics::GetCurrentLevelName(const UObject* WorldContextObject, bool bRemovePrefixString) {
  const UWorld* World = WorldOf(WorldContextObject);
  if (!World) return FString();
  if (bRemovePrefixString) return World->GetMapName();
  // The full name keeps any play-in-editor prefix: a package "/Game/Maps/UEDPIE_1_Main" gives
  // "UEDPIE_1_Main". A name without a slash is returned whole.
  const UObject* Package = World->GetOutermost();
  const FString LongName = Package ? Package->GetName() : World->GetName();
  const std::size_t Slash = LongName.find_last_of('/');
  return Slash == std::string::npos ? LongName : FString(LongName.substr(Slash + 1));
}

namespace {
// Calls Visit(Key, Value, bHasValue) for each "?Key[=Value]" of the options until it answers true.
template <typename F>
bool FindOption(const FString& Options, const FString& Key, F&& Visit) {
  TArray<FString> Pairs;
  Options.ParseIntoArray(Pairs, "?");
  for (const FString& Pair : Pairs) {
    FString Left, Right;
    const bool bHasValue = Pair.Split("=", &Left, &Right);
    // A pair without "=" is itself the key. In "?listen?game=InGame", "listen" matches with an
    // empty value and "GAME" matches with "InGame". The search stops here, so the first of several
    // equal keys wins.
    if ((bHasValue ? Left : Pair).Equals(Key, ESearchCase::IgnoreCase)) {
      Visit(bHasValue ? Right : FString());
      return true;
    }
  }
  return false;
}
}  // namespace

FString UGameplayStatics::ParseOption(const FString& Options, const FString& Key) {
  FString Result;
  // Result stays empty when no key matches, so callers that must tell an absent key from an empty
  // value need HasOption.
  FindOption(Options, Key, [&Result](const FString& Value) { Result = Value; });
  return Result;
}

bool UGameplayStatics::HasOption(const FString& Options, const FString& Key) {
  return FindOption(Options, Key, [](const FString&) {});
}

int32 UGameplayStatics::GetIntOption(const FString& Options, const FString& Key, int32 DefaultValue) {
  const FString Text = ParseOption(Options, Key);
  int32 Value = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  // The whole text must be the number: "8" gives 8 and "-3" gives -3, but "8x" stops before the
  // "x" and takes the default. So do an empty text, a leading "+" or space, and a number too large
  // for int32.
  return Text.empty() || Error != std::errc() || End != Text.data() + Text.size() ? DefaultValue : Value;
}
