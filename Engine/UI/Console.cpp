/*
 * Turns viewport keys and characters into a typed line, and runs that line through a local player
 * controller. ConsoleState decides whether input is taken at all: InputKey and InputChar edit
 * TypedStr while it is set, and Enter hands the line to ConsoleCommand. Echo and answer both go
 * through OutputText, which keeps the scrollback within its limit.
 */
#include "UI/Console.h"

#include <algorithm>

#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "UI/SlateTypes.h"
#include "World/ActorIterator.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UConsole, Engine) {
  QD_PROPERTY(R, Scrollback, CPF_Transient);
  QD_PROPERTY(R, HistoryBuffer, CPF_Transient);
  QD_PROPERTY(R, TypedStr, CPF_Transient);
}

namespace {
const FName TypingState("Typing");
const FName OpenState("Open");
}  // namespace

ULocalPlayer* UConsole::GetTargetPlayer() const {
  if (ULocalPlayer* Player = ConsoleTargetPlayer.Get()) return Player;
  for (const UObject* O = GetOuter(); O; O = O->GetOuter()) {
    // The nearest game instance settles the search, even if it has no player to give.
    if (const UGameInstance* GameInstance = Cast<UGameInstance>(O)) return GameInstance->GetFirstGamePlayer();
  }
  return nullptr;
}

void UConsole::ConsoleCommand(const FString& Command) {
  // Dropping an earlier copy moves a repeated line to the newest place. The list then grows by one
  // at most, so erasing a single entry is enough to hold the limit.
  HistoryBuffer.erase(std::remove(HistoryBuffer.begin(), HistoryBuffer.end(), Command), HistoryBuffer.end());
  HistoryBuffer.push_back(Command);
  if (Num(HistoryBuffer) > MaxHistoryEntries) HistoryBuffer.erase(HistoryBuffer.begin());
  // The leading line feed puts an empty entry before the echo.
  OutputText("\n>>> " + Command + " <<<");
  ULocalPlayer* Player = GetTargetPlayer();
  UWorld* World = Player ? Player->GetWorld() : nullptr;
  if (!World) return;
  // Only the first valid local controller runs the line; the return below ends the search.
  for (APlayerController* Controller : TActorRange<APlayerController>(World)) {
    if (!IsValid(Controller) || !Controller->IsLocalController()) continue;
    const FString Answer = Controller->ConsoleCommand(Command, false);
    if (!Answer.IsEmpty()) OutputText(Answer);
    return;
  }
}

void UConsole::OutputText(const FString& Text) {
  // A line feed ends a line; the last line needs none.
  for (std::size_t Start = 0; Start < Text.size();) {
    std::size_t End = Text.find('\n', Start);
    if (End == FString::npos) End = Text.size();
    Scrollback.push_back(Text.substr(Start, End - Start));
    // Steps over the line feed. "a\n" gives End 1 and Start 2, which equals the size, so no empty
    // entry follows; "a\n\nb" gives "a", "" and "b".
    Start = End + 1;
  }
  if (Num(Scrollback) > MaxScrollbackSize)
    Scrollback.erase(Scrollback.begin(), Scrollback.begin() + (Num(Scrollback) - MaxScrollbackSize));
}

void UConsole::FakeGotoState(FName NextStateName) {
  // Any other name closes the console. Closing drops the half-typed line, while moving between the
  // two open states keeps it.
  ConsoleState = NextStateName == TypingState || NextStateName == OpenState ? NextStateName : FName();
  if (ConsoleState.IsNone()) TypedStr.Empty();
}

bool UConsole::InputKey(const FKey& Key) {
  // Tested before IsOpen, since this key must also work while the console is closed.
  if (std::find(ConsoleKeys.begin(), ConsoleKeys.end(), Key) != ConsoleKeys.end()) {
    FakeGotoState(IsOpen() ? FName() : TypingState);
    return true;
  }
  if (!IsOpen()) return false;
  if (Key == EKeys::Escape) {
    FakeGotoState(FName());
  } else if (Key == EKeys::BackSpace) {
    TypedStr = TypedStr.Left(QD::UI::PreviousCharacterBoundary(TypedStr, TypedStr.Len()));
  } else if (Key == EKeys::Enter && !TypedStr.TrimStartAndEnd().IsEmpty()) {
    // The line is copied, cleared and the state settled before the command runs, so a command that
    // changes the console's state has the last word.
    const FString Command = TypedStr;
    TypedStr.Empty();
    // The input line alone closes once it has run its line; the full console stays.
    if (ConsoleState == TypingState) FakeGotoState(FName());
    ConsoleCommand(Command);
  }
  return true;
}

bool UConsole::InputChar(uint32 Character) {
  if (!IsOpen()) return false;
  // The console key's own characters open and close it; control characters come as keys.
  if (Character < 32 || Character == 127 || Character == '`' || Character == '~') return true;
  // The limit counts characters, not bytes. A character beyond it is dropped but still reported as
  // taken.
  if (QD::UI::CountCharacters(TypedStr) < MaxTypedCharacters) TypedStr += QD::UI::EncodeCharacter(Character);
  return true;
}
