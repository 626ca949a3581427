#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Core/CoreMinimal.h"

TEST(Name, CaseInsensitiveWithNumberSuffixAndFirstSpelling) {
  const FName A("ActorThing_3");
  const FName B("actorthing_3");
  EXPECT_EQ(A, B);
  EXPECT_EQ(A.GetNumber(), 4);
  EXPECT_EQ(B.ToString(), "ActorThing_3");
  EXPECT_EQ(A.GetPlainNameString(), "ActorThing");
  EXPECT_NE(FName("ActorThing_4"), A);
  EXPECT_EQ(FName("Thing_01").GetNumber(), 0);
  EXPECT_EQ(FName("Thing_01").ToString(), "Thing_01");
  EXPECT_TRUE(FName().IsNone());
  EXPECT_EQ(FName().ToString(), "None");
  EXPECT_TRUE(FName("none").IsNone());
  EXPECT_TRUE(FName("").IsNone());
  EXPECT_TRUE(FName("NeverSeenBefore_xyz", FNAME_Find).IsNone());
}

// Names are made and printed from several threads at once while the table grows past many
// chunks; each thread reads back what it made and what the main thread made before.
TEST(Name, PrintingWhileOtherThreadsAddNamesReadsStableText) {
  const FName Before("NameBeforeThreads");
  std::vector<std::thread> Threads;
  std::vector<int> Mismatches(4, 0);
  for (int T = 0; T < 4; ++T) {
    Threads.emplace_back([T, Before, &Mismatches] {
      for (int I = 0; I < 5000; ++I) {
        const FString Text = FString::Printf("ThreadName%dx%d", T, I);
        const FName Name(Text);
        if (Name.ToString() != Text || Before.ToString() != "NameBeforeThreads") ++Mismatches[T];
      }
    });
  }
  for (std::thread& Thread : Threads) Thread.join();
  EXPECT_EQ(Mismatches, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(FName("threadname3x4999").ToString(), "ThreadName3x4999") << "the first spelling stays";
}

TEST(Logging, CompileTimeAndRuntimeVerbosity) {
  FLogCapture Capture;
  FLogRouter::SetConsoleOutputEnabled(false);
  UE_LOG(LogTemp, Warning, "printf %d %s", 7, "x");
  UE_LOGFMT(LogTemp, Log, "World seed set to {0}", 42);
  UE_LOG(LogTemp, Verbose, "hidden");
  LogTemp.SetVerbosity(ELogVerbosity::Verbose);
  UE_LOG(LogTemp, Verbose, "shown");
  LogTemp.ResetVerbosity();
  FLogRouter::SetConsoleOutputEnabled(true);
  EXPECT_TRUE(Capture.Contains("printf 7 x"));
  EXPECT_TRUE(Capture.Contains("World seed set to 42"));
  EXPECT_FALSE(Capture.Contains("hidden"));
  EXPECT_TRUE(Capture.Contains("shown"));
}

TEST(Logging, EscapeForLogKeepsOutsideTextOnOneLine) {
  const struct {
    std::string_view In;
    const char* Out;
  } Cases[] = {
      {"plain name", "plain name"},
      {"two\nlines\r\n", "two\\nlines\\r\\n"},
      {"tab\there", "tab\\there"},
      {std::string_view("nul\0end", 7), "nul\\x00end"},
      {"\x1b[31mred\x7f", "\\x1B[31mred\\x7F"},
      {"Dr\xc3\xbcvel", "Dr\xc3\xbcvel"},
      // A C1 control (CSI, U+009B) steers a terminal as ESC [ does; bytes that are not UTF-8
      // (a stray continuation, a cut or overlong sequence, a surrogate) are escaped one by one.
      {"\xc2\x9b" "31m", "\\xC2\\x9B31m"},
      {"a\x9b" "b\xff", "a\\x9Bb\\xFF"},
      {"cut\xe2\x82", "cut\\xE2\\x82"},
      {"\xc0\xaf\xed\xa0\x80", "\\xC0\\xAF\\xED\\xA0\\x80"},
      {"\xe2\x82\xac\xf0\x9f\x98\x80", "\xe2\x82\xac\xf0\x9f\x98\x80"},
  };
  for (const auto& Case : Cases) EXPECT_EQ(EscapeForLog(Case.In), FString(Case.Out)) << Case.Out;
}
