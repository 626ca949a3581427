// Tokens, quoting, argument values and the parser's messages.

#include <gtest/gtest.h>

#include "Core/Console.h"
#include "QD_ConsoleArgumentBuilder.h"
#include "QD_ConsoleSchema.h"

namespace {

TEST(ConsoleParsing, ParseMessagesForMalformedLines) {
  // Eight prefixes are one more than the seven that the next test still accepts, so this row meets
  // the nesting limit exactly at its edge.
  FString Nested8;
  for (int32 Index = 0; Index < 8; ++Index) Nested8 += "ServerExec ";
  const struct {
    FString Line;
    const char* Message;
  } Cases[] = {
      {"", "Enter a command."},
      {"   \t ", "Enter a command."},
      {"\"bad", "Close the quoted command name before executing."},
      {"qd.test.unknown \"open argument", "Close the quoted argument before executing."},
      {FString(4097, 'a'), "Enter one command of at most 4096 characters."},
      {"stat\nfps", "Enter one command of at most 4096 characters."},
      {"stat\rfps", "Enter one command of at most 4096 characters."},
      {Nested8 + "stat fps", "Too many nested forwarding commands."},
      {"ServerExec", "ServerExec requires a command."},
  };
  // Only the first 40 characters go into a failure text, because one of the rows is 4097
  // characters long.
  for (const auto& Case : Cases) {
    const FQD_ConsoleParseResult Result = ParseCommandLine(nullptr, Case.Line);
    EXPECT_FALSE(Result.bSuccess) << Case.Line.Left(40);
    EXPECT_EQ(Result.Message, Case.Message) << Case.Line.Left(40);
  }
}

TEST(ConsoleParsing, LongestLineAndDeepestForwardingStillParse) {
  // 4096 is the last accepted length; the table above rejects 4097. The line names no known
  // command and still parses, so success here does not mean that a command was found.
  EXPECT_TRUE(ParseCommandLine(nullptr, FString(4096, 'a')).bSuccess);
  FString Nested7;
  // The prefix is in lower case here and in mixed case above, so both spellings have to count as
  // forwarding.
  for (int32 Index = 0; Index < 7; ++Index) Nested7 += "serverexec ";
  const FQD_ConsoleParseResult Result = ParseCommandLine(nullptr, Nested7 + "stat fps");
  EXPECT_TRUE(Result.bSuccess) << Result.Message;
  EXPECT_TRUE(Result.bRunOnServer);
  // All seven prefixes are gone from the resolved line. That the command was forwarded survives
  // only in bRunOnServer.
  EXPECT_EQ(Result.ResolvedLine, "stat fps");
  // The nesting counter is back to zero after the failures above.
  EXPECT_TRUE(ParseCommandLine(nullptr, Nested7 + "stat fps").bSuccess);
}

TEST(ConsoleParsing, TokensKeepPositionsQuotesAndEscapes) {
  // End is exclusive: "god" takes bytes 2 to 4, so End is 5. The trailing spaces must not produce
  // an empty second token.
  const TArray<FQD_ConsoleToken> Spaced = TokenizeCommandLine("  god  ");
  ASSERT_EQ(Num(Spaced), 1);
  EXPECT_EQ(Spaced[0].Start, 2);
  EXPECT_EQ(Spaced[0].End, 5);

  // Once C++ has read its own escapes, the line is ab"c d"e "q\"\\\n" x\"y z. Quotes in the middle
  // of a word join the quoted part to its neighbours instead of starting a new token.
  const TArray<FQD_ConsoleToken> Joined = TokenizeCommandLine("ab\"c d\"e \"q\\\"\\\\\\n\" x\\\"y z");
  ASSERT_EQ(Num(Joined), 3);
  EXPECT_EQ(Joined[0].Text, "abc de");
  EXPECT_EQ(Joined[1].Text, "q\"\\\\n");
  // Outside quotes a backslash escapes nothing: it is kept, and the quote after it opens a quoted
  // stretch that takes in the space.
  EXPECT_EQ(Joined[2].Text, "x\\y z");
  EXPECT_FALSE(Joined[2].bClosed) << "the quote opened after the backslash runs to the end";
  EXPECT_TRUE(Joined[0].bClosed);
}

TEST(ConsoleParsing, WideWhiteSpaceSplitsTokensAndMultiByteCharactersStayWhole) {
  // U+3000 ideographic space and U+2003 em space separate; U+00A0 (no-break) does not, and the
  // bytes of "é" (C3 A9) and of U+3042 never split a token.
  const TArray<FQD_ConsoleToken> Tokens =
      TokenizeCommandLine("give\xE3\x80\x80" "caf\xC3\xA9\xE2\x80\x83" "a\xC2\xA0" "b \xE3\x81\x82");
  ASSERT_EQ(Num(Tokens), 4);
  EXPECT_EQ(Tokens[0].Text, "give");
  // "give" fills bytes 0 to 3 and the ideographic space bytes 4 to 6, which is why the next token
  // starts at 7.
  EXPECT_EQ(Tokens[0].End, 4);
  EXPECT_EQ(Tokens[1].Text, "caf\xC3\xA9");
  EXPECT_EQ(Tokens[1].Start, 7) << "positions count bytes";
  // The literal is split before the b because b is a hex digit and would otherwise be read as part
  // of the \xA0 escape.
  EXPECT_EQ(Tokens[2].Text, "a\xC2\xA0" "b");
  EXPECT_EQ(Tokens[3].Text, "\xE3\x81\x82");
  // A quoted stretch keeps wide spaces; a broken sequence is an ordinary character.
  const TArray<FQD_ConsoleToken> Quoted = TokenizeCommandLine("\"a\xE3\x80\x80" "b\" \xE3\x80 x");
  ASSERT_EQ(Num(Quoted), 3);
  EXPECT_EQ(Quoted[0].Text, "a\xE3\x80\x80" "b");
  // E3 80 is the start of U+3000 without its last byte. The two bytes stay as a token, and the
  // ordinary space after them ends it.
  EXPECT_EQ(Quoted[1].Text, "\xE3\x80");
  // Quoting keeps such a value one token.
  EXPECT_EQ(TokenizeCommandLine(QuoteArgument(Quoted[0].Text))[0].Text, Quoted[0].Text);
  // No quotes are added, since bytes above 127 alone are no reason to quote a value.
  EXPECT_EQ(QuoteArgument("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(ConsoleParsing, QuotedArgumentsReadBackUnchanged) {
  // Unquoted, the empty string and the tab would vanish and "a b" would split. The path ends in a
  // backslash, which would escape a closing quote if it were quoted without being doubled.
  for (const FString& Value : {FString(), FString("\t"), FString("say \"hi\""), FString("C:\\dir\\"),
                               FString("plain"), FString("a b")}) {
    const FString Quoted = QuoteArgument(Value);
    const TArray<FQD_ConsoleToken> Tokens = TokenizeCommandLine(Quoted);
    // This has to stop the test, because the lines below read Tokens[0].
    ASSERT_EQ(Num(Tokens), 1) << Quoted;
    EXPECT_EQ(Tokens[0].Text, Value) << Quoted;
    EXPECT_TRUE(Tokens[0].bClosed);
  }
  // An empty value needs visible quotes, or the argument would disappear from the line and later
  // ones would move up.
  EXPECT_EQ(QuoteArgument(""), "\"\"");
  EXPECT_EQ(QuoteArgument("plain"), "plain");
}

// Builds an argument as a registry would hand it to validation. The name "V" is what the expected
// messages start with, and a null Spec leaves only the checks that follow from the type.
FQD_ConsoleArgumentInfo MakeArgument(const char* Type, UQD_ConsoleArgumentBuilder* Spec = nullptr) {
  FQD_ConsoleArgumentInfo Argument;
  Argument.Name = "V";
  Argument.Type = Type;
  // Every type other than bool and FString counts as numeric, so a new non-numeric type in the
  // table needs its own exception here.
  Argument.bNumeric = FString(Type) != "bool" && FString(Type) != "FString";
  Argument.Declaration = Spec;
  return Argument;
}

TEST(ConsoleParsing, ArgumentValuesAreCheckedAndNormalised) {
  // The range includes its ends: the table accepts 10 and rejects 10.5.
  UQD_ConsoleFloatArgumentBuilder* Ranged = UQD_ConsoleArgs::Float()->Range(0, 10);
  // Choices match without regard to case, and the result takes the declared spelling: "alpha"
  // becomes "Alpha".
  UQD_ConsoleStringArgumentBuilder* Letters = UQD_ConsoleArgs::String()->Choice("Alpha")->Choice("Beta");
  UQD_ConsoleIntArgumentBuilder* Fives = UQD_ConsoleArgs::Int()->Choice(5);
  // With a declared choice, "1" is rewritten to that choice, "true". The row without a declaration
  // leaves "TRUE" as typed.
  UQD_ConsoleBoolArgumentBuilder* Truth = UQD_ConsoleArgs::Bool()->Choice(true);
  const struct {
    FQD_ConsoleArgumentInfo Argument;
    const char* Input;
    bool bValid;
    const char* Expected;  // the normalised value, or the message
  } Cases[] = {
      {MakeArgument("int32"), "007", true, "7"},
      {MakeArgument("int32"), "-0", true, "0"},
      {MakeArgument("int32"), "2147483647", true, "2147483647"},
      {MakeArgument("int32"), "-2147483648", true, "-2147483648"},
      {MakeArgument("int32"), "2147483648", false, "V requires a decimal integer within the range of int32."},
      {MakeArgument("uint8"), "+255", true, "255"},
      {MakeArgument("uint8"), "256", false, "V requires a decimal integer within the range of uint8."},
      {MakeArgument("uint8"), "-1", false, "V requires a decimal integer within the range of uint8."},
      {MakeArgument("float"), "1e39", false, "V requires a finite number."},
      {MakeArgument("double"), "1e39", true, "1e39"},
      {MakeArgument("double", Ranged), "10.5", false, "V must be between 0 and 10."},
      {MakeArgument("double", Ranged), "10", true, "10"},
      {MakeArgument("bool"), "TRUE", true, "TRUE"},
      {MakeArgument("bool"), "yes", false, "V requires true, false, 0 or 1."},
      {MakeArgument("FString", Letters), "alpha", true, "Alpha"},
      {MakeArgument("FString", Letters), "gamma", false, "V requires one of: Alpha, Beta"},
      {MakeArgument("int32", Fives), "05", true, "5"},
      {MakeArgument("bool", Truth), "1", true, "true"},
  };
  for (const auto& Case : Cases) {
    // Value goes in as the typed text and comes back normalised, so it must be a fresh copy for
    // each row.
    FString Value = Case.Input;
    FString Message;
    const bool bValid = ValidateArgumentValue(Case.Argument, FQD_ConsoleValueContext(), Value, Message, true);
    EXPECT_EQ(bValid, Case.bValid) << Case.Argument.Type << " " << Case.Input;
    EXPECT_EQ(Case.bValid ? Value : Message, Case.Expected) << Case.Argument.Type << " " << Case.Input;
  }
}

TEST(ConsoleParsing, PlainNamesRejectPathsAndParents) {
  for (const char* Good : {"World1", "my save_2", "a.b-c"}) EXPECT_TRUE(IsPlainFileName(Good)) << Good;
  // The rows cover the empty name, parent steps, both separators, a drive colon, a leading dot, a
  // double dot and a control character. Single dots inside a name are fine, as "a.b-c" shows.
  for (const char* Bad : {"", "..", "../x", "a/b", "a\\b", "/abs", "C:x", ".hidden", "a..b", "nul\x01"}) {
    EXPECT_FALSE(IsPlainFileName(Bad)) << Bad;
  }
}

TEST(ConsoleParsing, ConsoleVariablesResolveToAssignmentsOrQueries) {
  // The variable is registered under this name while it lives, so the parser can find it and take
  // the value type int32 from it.
  TAutoConsoleVariable<int32> Variable("qd.Test.ConsoleParsing.Int", 3, "test variable");
  // A plain value is checked, normalised and quoted, so 012 becomes "12". The forms with = and ?
  // and the bare name pass through as typed, and the name keeps the case the user gave it.
  const struct {
    const char* Line;
    const char* Resolved;
  } Cases[] = {
      {"qd.test.consoleparsing.int", "qd.test.consoleparsing.int"},
      {"qd.Test.ConsoleParsing.Int =12", "qd.Test.ConsoleParsing.Int =12"},
      {"qd.Test.ConsoleParsing.Int 012", "qd.Test.ConsoleParsing.Int \"12\""},
      {"qd.Test.ConsoleParsing.Int ?", "qd.Test.ConsoleParsing.Int ?"},
  };
  for (const auto& Case : Cases) {
    const FQD_ConsoleParseResult Result = ParseCommandLine(nullptr, Case.Line);
    EXPECT_TRUE(Result.bSuccess) << Case.Line << ": " << Result.Message;
    EXPECT_EQ(Result.ResolvedLine, Case.Resolved) << Case.Line;
  }
  // The parameter of a console variable is called Value, which is why the message starts with that
  // word.
  const FQD_ConsoleParseResult Bad = ParseCommandLine(nullptr, "qd.Test.ConsoleParsing.Int many");
  EXPECT_EQ(Bad.Message, "Value requires a decimal integer within the range of int32.");
}

}  // namespace
