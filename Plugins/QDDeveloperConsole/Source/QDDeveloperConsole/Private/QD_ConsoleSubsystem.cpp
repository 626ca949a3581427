#include "QD_ConsoleSubsystem.h"

#include <algorithm>

#include "Core/DateTime.h"
#include "Core/Guid.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "QDDeveloperConsole.h"
#include "QD_ConsoleSchema.h"
#include "QD_ConsoleTransport.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_ConsoleRecord, QDDeveloperConsole) {
  R.Property("Id", &FQD_ConsoleRecord::Id);
  R.Property("Command", &FQD_ConsoleRecord::Command);
  R.Property("ResolvedCommand", &FQD_ConsoleRecord::ResolvedCommand);
  R.Property("Time", &FQD_ConsoleRecord::Time);
  R.Property("Context", &FQD_ConsoleRecord::Context);
  R.Property("Route", &FQD_ConsoleRecord::Route);
  R.Property("Source", &FQD_ConsoleRecord::Source);
  R.Property("State", &FQD_ConsoleRecord::State);
  R.Property("Output", &FQD_ConsoleRecord::Output);
}

QD_IMPLEMENT_CLASS(UQD_ConsoleSubsystem, QDDeveloperConsole) {
  R.Property("History", &UQD_ConsoleSubsystem::History);
  R.Property("LatestCommandOutput", &UQD_ConsoleSubsystem::LatestCommandOutput);
  R.Property("HistoryRevision", &UQD_ConsoleSubsystem::HistoryRevision);
  R.Property("OutputRevision", &UQD_ConsoleSubsystem::OutputRevision);
  R.Property("Input", &UQD_ConsoleSubsystem::Input);
  R.Property("Hint", &UQD_ConsoleSubsystem::Hint);
  R.Property("bHintError", &UQD_ConsoleSubsystem::bHintError);
  R.Property("bVisible", &UQD_ConsoleSubsystem::bVisible);
}

namespace {
FString NetModeWord(const UWorld* World) {
  if (!World) return "NO WORLD";
  switch (World->GetNetMode()) {
    case NM_DedicatedServer:
    case NM_ListenServer: return "SERVER";
    case NM_Client: return "CLIENT";
    default: return "STANDALONE";
  }
}
}  // namespace

bool UQD_ConsoleSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  return FQDDeveloperConsoleModule::IsInteractiveConsoleEnabled();
}

UQD_ConsoleSubsystem* UQD_ConsoleSubsystem::ForPlayer(const APlayerController* Player) {
  if (!FQDDeveloperConsoleModule::IsInteractiveConsoleEnabled() || !IsValid(Player) || !Player->IsLocalController())
    return nullptr;
  UWorld* World = Player->GetWorld();
  UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
  ULocalPlayer* LocalPlayer = GameInstance ? GameInstance->GetFirstGamePlayer() : nullptr;
  return LocalPlayer ? LocalPlayer->GetSubsystem<UQD_ConsoleSubsystem>() : nullptr;
}

APlayerController* UQD_ConsoleSubsystem::GetPlayerController() const {
  ULocalPlayer* Player = GetLocalPlayer();
  return Player ? GetFirstLocalPlayerController(Player->GetWorld()) : nullptr;
}

FString UQD_ConsoleSubsystem::GetContext() const {
  ULocalPlayer* Player = GetLocalPlayer();
  return NetModeWord(Player ? Player->GetWorld() : nullptr);
}

const FQD_ConsoleRecord* UQD_ConsoleSubsystem::FindRecord(const FString& Id) const {
  for (const FQD_ConsoleRecord& Record : History) {
    if (QD::Ascii::Equals(Record.Id, Id)) return &Record;
  }
  return nullptr;
}

FString UQD_ConsoleSubsystem::Describe(const FString& Command) const {
  APlayerController* Player = GetPlayerController();
  if (!FindTransport(Player)) return "Unavailable | no execution transport";
  return DescribeRoute(Player, Command);
}

void UQD_ConsoleSubsystem::Execute(const FString& Command, const FString& Source, bool bKeepOpen) {
  APlayerController* Player = GetPlayerController();
  if (!Player || (Command.Len() <= QD_ConsoleLimits::MaxLineLength && Command.TrimStartAndEnd().IsEmpty())) return;
  UQD_ConsoleTransport* Transport = FindTransport(Player);
  UWorld* World = Player->GetWorld();
  FQD_ConsoleRecord Record;
  Record.Id = FGuid::NewGuid().ToString();
  Record.Command = Command.Left(QD_ConsoleLimits::MaxLineLength);
  Record.Time = FDateTime::UtcNow().ToString("%Y-%m-%dT%H:%M:%S.%sZ");
  Record.Context = NetModeWord(World) + " | " + (World ? World->GetName() : FString());
  Record.Route = Transport ? DescribeRoute(Player, Command) : FString("Unavailable | no execution transport");
  Record.Source = Source;
  Record.State = "Dispatching";
  const FQD_ConsoleParseResult Parsed = ParseCommandLine(Player, Command);
  Record.ResolvedCommand = Parsed.ResolvedLine;
  const FString Id = Record.Id;
  const FString Route = Record.Route;
  History.insert(History.begin(), Record);
  if (Num(History) > MaxHistoryRecords) History.resize(MaxHistoryRecords);
  ++HistoryRevision;
  if (!Parsed.bSuccess) {
    if (Source == "Console") {
      Input = Command.Left(QD_ConsoleLimits::MaxLineLength);
      Hint = Parsed.Message;
      bHintError = true;
    }
    AppendRecordOutput(Id, {FQD_ConsoleOutputMessage{Parsed.Message, EQD_ConsoleOutputLevel::Error, FString()}},
                       "Validation failed");
    return;
  }
  if (!Transport) {
    AppendRecordOutput(Id,
                       {FQD_ConsoleOutputMessage{"This player has no console execution transport.",
                                                 EQD_ConsoleOutputLevel::Error, Route}},
                       "Unavailable");
    return;
  }
  if (Source == "Console") Input.Empty();
  DispatchParsedLine(Player, Parsed, Id);
}

void UQD_ConsoleSubsystem::AppendRecordOutput(const FString& Id, const TArray<FQD_ConsoleOutputMessage>& Messages,
                                              const FString& State, bool bEcho) {
  if (bShuttingDown) return;
  auto It = std::find_if(History.begin(), History.end(),
                         [&Id](const FQD_ConsoleRecord& Record) { return QD::Ascii::Equals(Record.Id, Id); });
  if (It == History.end()) return;
  if (!Messages.empty()) LatestCommandOutput.clear();
  for (const FQD_ConsoleOutputMessage& Message : Messages) {
    FQD_ConsoleOutputMessage Entry = Message;
    Entry.Text = Entry.Text.Left(QD_ConsoleLimits::MaxOutputCharacters);
    if (Entry.Text.IsEmpty()) continue;
    if (!State.IsEmpty() && !Entry.Text.EndsWith("\n")) Entry.Text += "\n";
    It->Output.push_back(Entry);
    while (!ConsoleLog.empty() &&
           (Num(ConsoleLog) >= MaxLogEntries || ConsoleLogCharacters + Entry.Text.Len() > MaxLogCharacters)) {
      ConsoleLogCharacters -= ConsoleLog.front().Text.Len();
      ConsoleLog.erase(ConsoleLog.begin());
    }
    ConsoleLog.push_back(Entry);
    ConsoleLogCharacters += Entry.Text.Len();
    ++LogRevision;
    FQD_ConsoleOutputMessage Latest = Entry;
    Latest.Text = Latest.Text.Right(MaxLatestOutputCharacters);
    LatestCommandOutput.push_back(Latest);
    int32 Total = 0;
    for (const FQD_ConsoleOutputMessage& Kept : LatestCommandOutput) Total += Kept.Text.Len();
    while (Total > MaxLatestOutputCharacters && !LatestCommandOutput.empty()) {
      FString& Front = LatestCommandOutput.front().Text;
      const int32 Cut = std::min(Front.Len(), Total - MaxLatestOutputCharacters);
      Front = Front.Mid(Cut);
      Total -= Cut;
      if (Front.IsEmpty()) LatestCommandOutput.erase(LatestCommandOutput.begin());
    }
    ++OutputRevision;
  }
  if (!State.IsEmpty()) It->State = State;
  ++HistoryRevision;
}

void UQD_ConsoleSubsystem::Deinitialize() {
  bShuttingDown = true;
  for (FQD_ConsoleRecord& Record : History) {
    if (Record.State == "Pending output" || Record.State == "Dispatching")
      Record.State = "Interrupted - player session ended";
  }
  Super::Deinitialize();
}
