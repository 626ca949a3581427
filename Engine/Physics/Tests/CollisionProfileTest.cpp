// The collision profile table: built-in profiles, the config's profiles over them, malformed
// lines skipped with a warning.

#include <gtest/gtest.h>

#include "Core/Logging.h"
#include "Physics/CollisionProfile.h"

namespace {

// Checks how config lines turn into collision profiles and channel names, and what the table does
// with lines it cannot read. Two of the tests push their own lines through ApplyConfigLines, which
// returns how many it skipped, then look results up by profile name or channel. The other reads
// the table as the config left it. The table is shared by the whole process and ApplyConfigLines
// replaces the config's profiles, so TearDown reloads the config, or a later test would find the
// wrong entries.
class CollisionProfileTest : public ::testing::Test {
 protected:
  // The table is process-wide: every test leaves it as the config gives it.
  void TearDown() override { UCollisionProfile::Get()->ReloadConfig(); }
};

TEST_F(CollisionProfileTest, ConfigProfilesSitBesideTheBuiltIns) {
  FCollisionProfileTemplate P;
  ASSERT_TRUE(UCollisionProfile::Get()->GetProfileTemplate("BlockAll", P));
  ASSERT_TRUE(UCollisionProfile::Get()->GetProfileTemplate("Druvel", P));
  EXPECT_EQ(P.ObjectType, ECC_Pawn);
  EXPECT_EQ(P.CollisionEnabled, ECollisionEnabled::QueryAndPhysics);
  EXPECT_EQ(P.Responses.GetResponse(ECC_Pawn), ECR_Ignore);
  EXPECT_EQ(P.Responses.GetResponse(ECC_WorldStatic), ECR_Block);
  ASSERT_TRUE(UCollisionProfile::Get()->GetProfileTemplate("Nav_SmallCharacter", P));
  EXPECT_EQ(P.Responses.GetResponse(ECC_Pawn), ECR_Ignore);
  EXPECT_EQ(P.Responses.GetResponse(ECC_WorldDynamic), ECR_Block);
}

TEST_F(CollisionProfileTest, NamedChannelsAndReplacedBuiltIns) {
  // Channel lines come first and profile lines second. Both profiles refer to a channel by the
  // name "Foliage" that the first list gives it, so the names must be known before the profiles
  // are resolved.
  const int32 Skipped = UCollisionProfile::Get()->ApplyConfigLines(
      {"(Channel=ECC_GameTraceChannel2,DefaultResponse=ECR_Ignore,bTraceType=True,Name=\"Foliage\")"},
      {"(Name=\"BlockAll\",CollisionEnabled=QueryOnly,ObjectTypeName=\"Foliage\")",
       " ( Name = \"Spaced\" , ObjectType = ECC_WorldDynamic , CustomResponses = ( ( Channel = \"Foliage\" , "
       "Response = ECR_Overlap ) ) ) "});
  EXPECT_EQ(Skipped, 0);
  FCollisionProfileTemplate P;
  ASSERT_TRUE(UCollisionProfile::Get()->GetProfileTemplate("BlockAll", P));
  EXPECT_EQ(P.ObjectType, ECC_GameTraceChannel2);
  EXPECT_EQ(P.CollisionEnabled, ECollisionEnabled::QueryOnly);
  // The channel's default response is where a profile starts.
  EXPECT_EQ(P.Responses.GetResponse(ECC_GameTraceChannel2), ECR_Ignore);
  // Spaces around brackets, equals signs, commas and values must not change the result, and the
  // nested response list still overrides the channel's default, Overlap instead of Ignore.
  ASSERT_TRUE(UCollisionProfile::Get()->GetProfileTemplate("Spaced", P));
  EXPECT_EQ(P.ObjectType, ECC_WorldDynamic);
  EXPECT_EQ(P.Responses.GetResponse(ECC_GameTraceChannel2), ECR_Overlap);
  EXPECT_EQ(UCollisionProfile::Get()->GetChannelName(ECC_GameTraceChannel2), FName("Foliage"));
  // Config tables without the config's profiles lose them until reloaded.
  EXPECT_FALSE(UCollisionProfile::Get()->GetProfileTemplate("Druvel", P));
}

TEST_F(CollisionProfileTest, MalformedLinesWarnAndAreSkipped) {
  // The capture has to exist before the lines are applied, as the warnings are raised during that
  // call.
  FLogCapture Log;
  const TArray<FString> Bad = {
      "Name=\"NoParens\"",
      "(Name=\"Unclosed\"",
      "(Name=\"Quote)",
      "(CollisionEnabled=QueryOnly)",  // no name
      "(Name=\"BadEnabled\",CollisionEnabled=Sometimes)",
      "(Name=\"BadType\",ObjectTypeName=\"NoSuchChannel\")",
      "(Name=\"BadResponse\",CustomResponses=((Channel=\"Pawn\",Response=ECR_Maybe)))",
      "(Name=\"BadChannel\",CustomResponses=((Channel=\"Nowhere\",Response=ECR_Block)))",
      "(Name=\"Trailing\")x",
      "(Name=\"Deep\",A=((((((((1))))))))))",
  };
  const TArray<FString> Good = {"(Name=\"Good\",ObjectTypeName=\"WorldDynamic\")"};
  TArray<FString> Lines = Bad;
  Lines.insert(Lines.end(), Good.begin(), Good.end());
  // The bad lines number 10 and the attempt to rename a built-in channel counts as one more
  // skipped line, so 11 are expected. The good line stands last to show that earlier failures do
  // not stop the parse.
  EXPECT_EQ(UCollisionProfile::Get()->ApplyConfigLines({"(Channel=ECC_Pawn,Name=\"Renamed\")"}, Lines),
            int32(Bad.size()) + 1);
  EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Warning), int32(Bad.size()) + 1);
  FCollisionProfileTemplate P;
  EXPECT_TRUE(UCollisionProfile::Get()->GetProfileTemplate("Good", P));
  // Only entries with a name that can be looked up are checked here. One faulty value drops the
  // whole profile, so no half-filled entry stays under its name.
  for (const char* Name : {"BadEnabled", "BadType", "BadResponse", "BadChannel", "Trailing", "Deep"}) {
    EXPECT_FALSE(UCollisionProfile::Get()->GetProfileTemplate(Name, P)) << Name;
  }
  // A built-in channel keeps its name.
  EXPECT_EQ(UCollisionProfile::Get()->GetChannelName(ECC_Pawn), FName("Pawn"));
}

}  // namespace
