/*
 * Checks how log lines are stamped, how log files are named, rotated and protected, and what the
 * filtered console prints. Time and frame come from a fixed source instead of the clock, so whole
 * lines can be compared as text. The file tests work in a temporary directory: they open an
 * output, write lines through Serialize and then look at the names and contents left on disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Core/LogOutput.h"
#include "Testing/TemporaryDirectory.h"

namespace {
// The frame is captured by value, so the returned source stays valid after this call ends.
FLogStampSource FixedStamps(uint64 Frame = 42) {
  return {[] { return FDateTime(2026, 12, 28, 8, 50, 44, 123); }, [Frame] { return Frame; }};
}

// Lines at the default level are printed without a level name; other levels put theirs before the
// message.
FLogLine MakeLine(const char* Message, ELogVerbosity::Type Verbosity = ELogVerbosity::Log) {
  return {FName("LogTest"), Verbosity, FString(Message)};
}

// A file that cannot be opened gives an empty string, so finding a run's text in the result also
// shows that the file exists.
std::string ReadAll(const std::filesystem::path& Path) {
  std::ifstream In(Path);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}
}  // namespace

TEST(LogOutputTest, EveryLineCarriesTheTimeAndTheFrame) {
  EXPECT_EQ(FormatStampedLogLine(MakeLine("plain"), FDateTime(2026, 12, 28, 8, 50, 44, 123), 42),
            "[2026.12.28-08.50.44.123][frame 42] LogTest: plain\n");
  // Date and time fields are padded, the milliseconds to three digits, so 6 becomes 006; the frame
  // number is not.
  EXPECT_EQ(FormatStampedLogLine(MakeLine("careful", ELogVerbosity::Warning), FDateTime(2026, 1, 2, 3, 4, 5, 6), 0),
            "[2026.01.02-03.04.05.006][frame 0] LogTest: Warning: careful\n");
  // A message of several lines leaves no line unstamped; its own last line break adds none.
  EXPECT_EQ(FormatStampedLogLine(MakeLine("one\ntwo\n"), FDateTime(2026, 12, 28, 8, 50, 44, 123), 7),
            "[2026.12.28-08.50.44.123][frame 7] LogTest: one\n[2026.12.28-08.50.44.123][frame 7] LogTest: two\n");
}

TEST(LogOutputTest, EachRunKeepsTheEarlierRunsAsBoundedBackups) {
  FTemporaryDirectory Temp;
  const std::filesystem::path Logs = std::string(Temp.GetPath() + "Saved/Logs");
  // Two runs more than the current file and its backups can hold, so runs 0 and 1 must be gone at
  // the end.
  for (int32 Run = 0; Run < FLogFileOutput::MaxBackups + 3; ++Run) {
    FString Error;
    // File is released at the end of each pass. If it were still held, the next run would find the
    // name in use and take another one.
    auto File = FLogFileOutput::Open(FString(Logs.string()), "Game", FixedStamps(Run), &Error);
    ASSERT_TRUE(File) << Error;
    EXPECT_EQ(File->GetPath(), FString((Logs / "Game.log").string()));
    File->Serialize(MakeLine(FString::Printf("run %d", Run).c_str()));
  }
  const int32 Last = FLogFileOutput::MaxBackups + 2;
  EXPECT_EQ(ReadAll(Logs / "Game.log"), FString::Printf("[2026.12.28-08.50.44.123][frame %d] LogTest: run %d\n", Last, Last));
  EXPECT_NE(ReadAll(Logs / "Game-1.log").find(FString::Printf("run %d", Last - 1)), std::string::npos);
  // The oldest backup holds run Last - MaxBackups, which is always run 2. With 5 backups, for
  // example, Last is 7 and Game-5.log holds run 2.
  EXPECT_NE(ReadAll(Logs / FString::Printf("Game-%d.log", FLogFileOutput::MaxBackups).c_str())
                .find(FString::Printf("run %d", Last - FLogFileOutput::MaxBackups)),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Logs / FString::Printf("Game-%d.log", FLogFileOutput::MaxBackups + 1).c_str()));
}

TEST(LogOutputTest, AFileInUseIsLeftToItsRunAndAGrownFileMovesAside) {
  FTemporaryDirectory Temp;
  const FString Logs = Temp.GetPath() + "Logs";
  auto First = FLogFileOutput::Open(Logs, "Game", FixedStamps(), nullptr, /*MaxFileBytes=*/200);
  // First is still open, so this run gets a numbered name of its own instead of rotating a file
  // that is being written.
  auto Second = FLogFileOutput::Open(Logs, "Game", FixedStamps());
  ASSERT_TRUE(First && Second);
  EXPECT_EQ(Second->GetPath(), Logs + "/Game_2.log");
  Second->Serialize(MakeLine("second run"));
  // Each line takes 69 bytes: two make 138, a third would make 207 and pass the limit of 200.
  // Forty lines therefore move the file aside many times.
  for (int32 Line = 0; Line < 40; ++Line) First->Serialize(MakeLine("a line of the first run"));
  // The file never grows past its limit by more than one line, and the backups stay bounded.
  EXPECT_LE(std::filesystem::file_size(std::string(Logs + "/Game.log")), 200u);
  EXPECT_TRUE(std::filesystem::exists(std::string(Logs + "/Game-1.log")));
  EXPECT_FALSE(std::filesystem::exists(std::string(Logs + FString::Printf("/Game-%d.log", FLogFileOutput::MaxBackups + 1))));
  // The rotation of the first run must not touch the file of the second.
  EXPECT_NE(ReadAll(std::string(Logs + "/Game_2.log")).find("second run"), std::string::npos);
}

TEST(LogOutputTest, LinksFifosAndHardLinksAreNeverWrittenThrough) {
  FTemporaryDirectory Temp;
  const std::filesystem::path Root = std::string(Temp.GetPath());
  std::filesystem::create_directories(Root / "Elsewhere");
  {
    // The unnamed stream closes at the end of the statement, so the text is on disk before any
    // link to it is made.
    std::ofstream(Root / "Elsewhere" / "Target.txt") << "keep";
    std::ofstream(Root / "Elsewhere" / "Empty.txt");
  }
  // A log folder that is a link is refused.
  std::filesystem::create_directory_symlink(Root / "Elsewhere", Root / "LinkedLogs");
  FString Error;
  EXPECT_FALSE(FLogFileOutput::Open(FString((Root / "LinkedLogs").string()), "Game", FixedStamps(), &Error));
  EXPECT_NE(Error.find("link"), std::string::npos) << Error;
  // A log file that is a link, a FIFO (which would block the open for ever) or a hard link to
  // an outside file loses its name to a fresh file; what it named is left as it was.
  std::filesystem::create_directories(Root / "Logs");
  std::filesystem::create_symlink(Root / "Elsewhere" / "Target.txt", Root / "Logs" / "Link.log");
  ASSERT_EQ(::mkfifo((Root / "Logs" / "Fifo.log").c_str(), 0644), 0);
  // Both names share one file, so a write through Hard.log would show up in Empty.txt.
  std::filesystem::create_hard_link(Root / "Elsewhere" / "Empty.txt", Root / "Logs" / "Hard.log");
  for (const char* Name : {"Link", "Fifo", "Hard"}) {
    auto File = FLogFileOutput::Open(FString((Root / "Logs").string()), Name, FixedStamps());
    ASSERT_TRUE(File) << Name;
    File->Serialize(MakeLine("text"));
    EXPECT_EQ(File->GetPath(), FString((Root / "Logs" / (std::string(Name) + ".log")).string()));
    // symlink_status looks at the name itself. A check that follows links would accept Link.log
    // even if it still pointed to the target.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Root / "Logs" / (std::string(Name) + ".log"))));
    EXPECT_NE(ReadAll(Root / "Logs" / (std::string(Name) + ".log")).find("text"), std::string::npos) << Name;
  }
  EXPECT_EQ(ReadAll(Root / "Elsewhere" / "Target.txt"), "keep");
  EXPECT_EQ(ReadAll(Root / "Elsewhere" / "Empty.txt"), "");
}

TEST(LogOutputTest, TheConsolePrinterShowsWhatItsFilterPasses) {
  std::FILE* Stream = std::tmpfile();
  ASSERT_NE(Stream, nullptr);
  // Smaller verbosity values are more severe, so this passes warnings and errors and drops the
  // ordinary line.
  FFilteredConsoleOutput Console([](const FLogLine& Line) { return Line.Verbosity <= ELogVerbosity::Warning; },
                                 FixedStamps(3), Stream);
  Console.Serialize(MakeLine("quiet"));
  Console.Serialize(MakeLine("loud", ELogVerbosity::Error));
  // The same stream was just written to; going back to the start is also what allows switching to
  // reading.
  std::rewind(Stream);
  char Buffer[256] = {};
  const std::size_t Count = std::fread(Buffer, 1, sizeof(Buffer) - 1, Stream);
  std::fclose(Stream);
  EXPECT_EQ(std::string(Buffer, Count), "[2026.12.28-08.50.44.123][frame 3] LogTest: Error: loud\n");
}
