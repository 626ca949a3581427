/*
 * Builds the parts of a subcommand's command line that CLI11 works with: shared options, checks of
 * typed values, a guess at a misspelt name and a rewrite of the raw arguments. The rewrite turns
 * argv into a list fit for parsing; the validators then run while CLI11 parses. Each validator
 * returns an empty string to accept the text or the message to show when refusing it, and typed
 * text passes through EscapeForLog before it enters a message. Nothing here keeps state between
 * calls.
 */
#include "CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "KestruneGame/World/QD_WorldLifecycleSubsystem.h"
#include "QD_SaveTypes.h"

namespace QD::CommandLine {
namespace {
// Words the limits for the messages of WholeNumber and Number: 1 and 10 give "from 1 to 10", while
// 0 and the largest int32 give "0 or more".
FString DescribeRange(double Min, double Max, bool bWhole) {
  const auto Text = [bWhole](double Value) {
    return bWhole ? FString::Printf("%lld", static_cast<long long>(Value)) : FString::Printf("%g", Value);
  };
  // Only the wording depends on this threshold; the validators still compare against the exact Max
  // they were given.
  const bool bUnbounded = Max >= (bWhole ? static_cast<double>(std::numeric_limits<int32>::max())
                                         : std::numeric_limits<double>::max());
  return bUnbounded ? Text(Min) + " or more" : "from " + Text(Min) + " to " + Text(Max);
}
}  // namespace

std::string SavedFolderHelp() {
  return "Saves are named <slot> or <world>/<slot>. <world>/<slot> is the slot <slot> of the world <world>,\n"
         "kept in SaveGames/<world>/<slot>/ of the saved folder (a new world's name creates the world); a plain\n"
         "<slot> is kept in SaveGames/<slot>/. The saved folder is Saved/ when run from the source tree, else\n"
         "$XDG_DATA_HOME/SkarnvikDruvels/ (~/.local/share/SkarnvikDruvels/); --saved-dir (or -saveddir=) wins\n"
         "over both. Each run's log is Logs/SkarnvikDruvels.log in the saved folder.";
}

// CLI11 keeps references to the two fields and fills them during parsing, so Common must outlive
// Command's parse. An option that is not given leaves its field as it was.
void AddCommonOptions(CLI::App& Command, FCommonOptions& Common) {
  Command.footer(SavedFolderHelp());
  Command.add_option("--saved-dir", Common.SavedDir, "Folder for saved games, configuration and logs");
  Command.add_flag("--verbose", Common.bVerbose, "Show every log line on standard error, not only warnings and errors");
}

CLI::Validator WholeNumber(int64 Min, int64 Max) {
  return CLI::Validator(
      [Min, Max](std::string& Text) -> std::string {
        int64 Value = 0;
        const char* End = Text.data() + Text.size();
        const auto [Stop, Error] = std::from_chars(Text.data(), End, Value);
        // from_chars stops at the first character it cannot use, so "12abc" leaves Stop before End
        // and is refused rather than read as 12. Leading spaces and a plus sign are refused too.
        if (Text.empty() || Stop != End || Error == std::errc::invalid_argument) {
          return "'" + EscapeForLog(Text) + "' is not a whole number";
        }
        // On overflow from_chars leaves Value at 0, which may lie inside the range, so the error
        // code has to be tested as well as the limits.
        if (Error == std::errc::result_out_of_range || Value < Min || Value > Max) {
          return EscapeForLog(Text) + " is out of range: expected a whole number " +
                 DescribeRange(static_cast<double>(Min), static_cast<double>(Max), true);
        }
        return std::string();
      },
      "NUMBER");
}

CLI::Validator Number(double Min, double Max) {
  return CLI::Validator(
      [Min, Max](std::string& Text) -> std::string {
        double Value = 0.0;
        const char* End = Text.data() + Text.size();
        const auto [Stop, Error] = std::from_chars(Text.data(), End, Value);
        // from_chars also reads "inf" and "nan" as doubles; isfinite turns them away, and a NaN
        // would otherwise slip past both range comparisons.
        if (Text.empty() || Stop != End || Error == std::errc::invalid_argument || !std::isfinite(Value)) {
          return "'" + EscapeForLog(Text) + "' is not a number";
        }
        if (Error == std::errc::result_out_of_range || Value < Min || Value > Max) {
          return EscapeForLog(Text) + " is out of range: expected a number " + DescribeRange(Min, Max, false);
        }
        return std::string();
      },
      "NUMBER");
}

CLI::Validator SaveName() {
  return CLI::Validator(
      [](std::string& Text) -> std::string {
        const FString Name(Text);
        const std::size_t Slash = Name.find('/');
        FString Reason;
        bool bValid = false;
        // Tested before the split, because a leading slash would give an empty world name.
        if (Name.StartsWith("/")) {
          Reason = "a save name is no path";
        } else if (Slash == std::string::npos) {
          bValid = QD_SaveLoad::IsValidSaveName(Name, /*bAllowSubfolders=*/false, &Reason);
        } else {
          // Only the first slash splits: "a/b/c" gives world "a" and slot "b/c", and the slot is
          // then checked with subfolders disallowed. The slot is checked only once the world
          // passes, so Reason tells of the first part that failed.
          const FString World = Name.Left(static_cast<int32>(Slash));
          const FString Slot = Name.Mid(static_cast<int32>(Slash) + 1);
          bValid = QD_WorldLifecycle::IsValidWorldFolderName(World, &Reason) &&
                   QD_SaveLoad::IsValidSaveName(Slot, /*bAllowSubfolders=*/false, &Reason);
        }
        if (bValid) return std::string();
        return "'" + EscapeForLog(Text) + "' is not a save name (" + Reason +
               "); a save is named <slot> or <world>/<slot>, each a plain folder name";
      },
      "SAVE");
}

FString SuggestName(const FString& Typed, const TArray<FString>& Names) {
  // Levenshtein distance with adjacent swaps counted as one edit, ignoring ASCII case.
  const auto Distance = [](const FString& A, const FString& B) {
    const std::size_t N = A.size(), M = B.size();
    std::vector<std::vector<std::size_t>> D(N + 1, std::vector<std::size_t>(M + 1));
    for (std::size_t I = 0; I <= N; ++I) D[I][0] = I;
    for (std::size_t J = 0; J <= M; ++J) D[0][J] = J;
    for (std::size_t I = 1; I <= N; ++I) {
      for (std::size_t J = 1; J <= M; ++J) {
        const bool bSame = QD::Ascii::ToLower(A[I - 1]) == QD::Ascii::ToLower(B[J - 1]);
        D[I][J] = std::min({D[I - 1][J] + 1, D[I][J - 1] + 1, D[I - 1][J - 1] + (bSame ? 0 : 1)});
        // For "hsot" against "host" the swapped pair at I = J = 3 costs D[1][1] + 1 = 1, where two
        // replacements would cost 2.
        if (I > 1 && J > 1 && QD::Ascii::ToLower(A[I - 1]) == QD::Ascii::ToLower(B[J - 2]) &&
            QD::Ascii::ToLower(A[I - 2]) == QD::Ascii::ToLower(B[J - 1])) {
          D[I][J] = std::min(D[I][J], D[I - 2][J - 2] + 1);
        }
      }
    }
    return D[N][M];
  };
  // Longer input than any name could be is nothing to compare.
  if (Typed.size() > 64) return FString();
  FString Best;
  // One more than the largest distance accepted. The strict comparison below also means that the
  // earlier of two equally close names wins.
  std::size_t BestDistance = 3;
  for (const FString& Name : Names) {
    const std::size_t Edits = Distance(Typed, Name);
    if (Edits < BestDistance) {
      BestDistance = Edits;
      Best = Name;
    }
  }
  return Best;
}

TArray<std::string> TranslateEngineArguments(int Argc, char** Argv) {
  TArray<std::string> Arguments;
  for (int Index = 1; Index < Argc; ++Index) {
    const std::string_view Argument = Argv[Index];
    constexpr std::string_view EngineSavedDir = "-saveddir=";
    // The strict size test lets a bare "-saveddir=" through unchanged. With a folder,
    // "-saveddir=/tmp/x" becomes two elements, since CLI11 would take the single dash for a short
    // option.
    if (Argument.size() > EngineSavedDir.size() && QD::Ascii::Equals(Argument.substr(0, EngineSavedDir.size()), EngineSavedDir)) {
      Arguments.emplace_back("--saved-dir");
      Arguments.emplace_back(Argument.substr(EngineSavedDir.size()));
    } else {
      Arguments.emplace_back(Argument);
    }
  }
  return Arguments;
}
}  // namespace QD::CommandLine
