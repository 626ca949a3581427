// The play-through: a first host plays the default world with its client worlds and saves it,
// then a second host loads that save with the same players; the controller's steps run in both
// (RunHost starts them once each world has started up) and the second ends the run.

#include <cstdio>
#include <limits>

#include "HostCommand.h"
#include "KestruneGame/Gauntlet/KestruneGauntletController_PlayThrough.h"

DEFINE_LOG_CATEGORY_STATIC(LogPlayThrough, Log, All)

namespace {
const char* const DefaultSave = "PlayThrough/Session";
}

bool IsHostedGauntlet(const FString& ControllerName) {
  return ControllerName == UKestruneGauntletController_PlayThrough::StaticClass()->GetName();
}

int32 RunPlayThrough(const FHostOptions& Options) {
  const FString Name = Options.GauntletController;
  FHostOptions First = Options;
  // Each host runs until its steps are over; every step bounds its own wait.
  First.Frames = std::numeric_limits<int32>::max();
  First.PlayThroughPhase = 1;
  if (First.SaveSlot.IsEmpty()) First.SaveSlot = DefaultSave;
  First.LoadSlot.Empty();
  UKestruneGauntletController_PlayThrough::GetRecord() = FQD_PlayThroughRecord();
  UE_LOG(LogPlayThrough, Display, "Play-through: the first host plays and saves into %s.", *First.SaveSlot);
  const int32 FirstResult = RunHost(First);

  FHostOptions Second = First;
  Second.PlayThroughPhase = 2;
  Second.LoadSlot = First.SaveSlot;
  Second.SaveSlot.Empty();
  Second.ListenPort = -1;
  Second.Seed = 0;
  int32 SecondResult = 1;
  if (FirstResult == 0 && UKestruneGauntletController_PlayThrough::GetRecord().bRecorded) {
    UE_LOG(LogPlayThrough, Display, "Play-through: the second host loads %s.", *Second.LoadSlot);
    SecondResult = RunHost(Second);
  } else {
    UE_LOG(LogPlayThrough, Error, "Play-through step Save: the first host did not save the world (exit status %d)", FirstResult);
  }
  const FQD_PlayThroughRecord& Record = UKestruneGauntletController_PlayThrough::GetRecord();
  const int32 Failed = Num(Record.Failures) + (SecondResult != 0 && Record.Failures.empty() ? 1 : 0);
  const int32 ExitCode = Failed == 0 && FirstResult == 0 && SecondResult == 0 ? 0 : 1;
  for (const FString& Failure : Record.Failures) std::printf("Play-through step failed: %s\n", *Failure);
  std::printf("Test run %s ended with exit code %d.\n", *Name, ExitCode);
  std::fflush(stdout);
  return ExitCode;
}
