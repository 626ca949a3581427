/*
 * Turns collision channel and profile lines into a table that is looked up by name. Each line is
 * first read into a tree of words and lists; the channel lines are then applied before the profile
 * lines, because a profile copies the channels' default responses and may use their given names.
 * One shared mutex guards the table: lookups hold it shared, changes hold it exclusively, and the
 * methods ending in Locked expect their caller to hold it. Applying config lines starts again from
 * the built-ins, so profiles put in through AddProfile before that are dropped.
 */
#include "Physics/CollisionProfile.h"

#include <memory>
#include <mutex>

#include "Core/Config.h"
#include "Core/Logging.h"

DEFINE_LOG_CATEGORY_STATIC(LogCollisionProfile, Log, All);

namespace {

bool IEquals(std::string_view A, std::string_view B) { return FString(A).Equals(B, ESearchCase::IgnoreCase); }

// A parsed config value: a bare or quoted word, or a parenthesised list whose items may carry
// keys ("(A=1,B=(..))" or "((..),(..))").
struct FConfigValue {
  // Stays empty for a list. A quoted value may be empty too, so code that needs a name checks for
  // that itself.
  FString Word;
  bool bList = false;
  // The key is empty for an item that opens with a parenthesis or a quote. Values sit behind
  // pointers because the struct cannot contain itself directly.
  TArray<std::pair<FString, std::unique_ptr<FConfigValue>>> Items;

  // The first match wins when a key is repeated, and case is ignored. The result belongs to this
  // value and dies with it; a plain word has no items and so gives null.
  const FConfigValue* Find(std::string_view Key) const {
    for (const auto& [ItemKey, Value] : Items) {
      if (IEquals(ItemKey, Key)) return Value.get();
    }
    return nullptr;
  }
};

// Nesting deeper than any profile line needs is malformed, which bounds the recursion.
constexpr int32 MaxDepth = 6;

// A recursive descent over one line. It keeps a view of the text, so the line must outlive the
// parser.
class FValueParser {
 public:
  explicit FValueParser(std::string_view InText) : Text(InText) {}

  // Text left over after the value makes the line malformed: "(A=1) x" stops at the x and fails.
  bool ParseWhole(FConfigValue& Out) {
    if (!Parse(Out, 0)) return false;
    SkipBlanks();
    return Pos == Text.size();
  }

 private:
  void SkipBlanks() {
    while (Pos < Text.size() && (Text[Pos] == ' ' || Text[Pos] == '\t')) ++Pos;
  }

  // Reads one value and leaves Pos just behind it. Depth is the number of lists already open
  // around the value.
  bool Parse(FConfigValue& Out, int32 Depth) {
    SkipBlanks();
    if (Pos >= Text.size()) return false;
    if (Text[Pos] == '(') return ParseList(Out, Depth);
    if (Text[Pos] == '"') {
      // Everything up to the next quote is taken as it stands, commas and parentheses included.
      // There is no escape character, and a missing closing quote fails.
      ++Pos;
      while (Pos < Text.size() && Text[Pos] != '"') Out.Word.push_back(Text[Pos++]);
      if (Pos >= Text.size()) return false;
      ++Pos;
      return true;
    }
    // Stopping at '=' makes "(A=B=C)" fail: the value ends after B, and ParseList then finds
    // neither a comma nor a closing parenthesis.
    while (Pos < Text.size() && Text[Pos] != ',' && Text[Pos] != ')' && Text[Pos] != '(' && Text[Pos] != '=') {
      Out.Word.push_back(Text[Pos++]);
    }
    while (!Out.Word.empty() && (Out.Word.back() == ' ' || Out.Word.back() == '\t')) Out.Word.pop_back();
    return !Out.Word.empty();
  }

  bool ParseList(FConfigValue& Out, int32 Depth) {
    // The outermost list has depth 0, so six nested lists are accepted and a seventh is refused.
    if (Depth >= MaxDepth) return false;
    Out.bList = true;
    ++Pos;  // '('
    SkipBlanks();
    if (Pos < Text.size() && Text[Pos] == ')') {
      ++Pos;
      return true;
    }
    while (true) {
      SkipBlanks();
      FString Key;
      auto Value = std::make_unique<FConfigValue>();
      // A bare word cannot stand alone in a list: "(A,B)" fails at its first comma. A trailing
      // comma as in "(A=1,)" fails here as well, because the key before ')' is empty.
      if (Pos < Text.size() && Text[Pos] != '(' && Text[Pos] != '"') {
        // A keyed item: Key=Value.
        while (Pos < Text.size() && Text[Pos] != '=' && Text[Pos] != ',' && Text[Pos] != ')') Key.push_back(Text[Pos++]);
        while (!Key.empty() && (Key.back() == ' ' || Key.back() == '\t')) Key.pop_back();
        if (Pos >= Text.size() || Text[Pos] != '=' || Key.empty()) return false;
        ++Pos;
      }
      if (!Parse(*Value, Depth + 1)) return false;
      Out.Items.emplace_back(std::move(Key), std::move(Value));
      SkipBlanks();
      if (Pos >= Text.size()) return false;
      if (Text[Pos] == ')') {
        ++Pos;
        return true;
      }
      if (Text[Pos] != ',') return false;
      ++Pos;
    }
  }

  std::string_view Text;
  std::size_t Pos = 0;
};

// Out keeps its value when the word is unknown. The prefix must match in case, the rest need not.
bool ParseResponse(std::string_view Word, ECollisionResponse& Out) {
  if (Word.starts_with("ECR_")) Word.remove_prefix(4);
  if (IEquals(Word, "Ignore")) Out = ECR_Ignore;
  else if (IEquals(Word, "Overlap")) Out = ECR_Overlap;
  else if (IEquals(Word, "Block")) Out = ECR_Block;
  else return false;
  return true;
}

bool ParseCollisionEnabled(std::string_view Word, ECollisionEnabled::Type& Out) {
  // 19 is the length of the prefix just matched.
  if (Word.starts_with("ECollisionEnabled::")) Word.remove_prefix(19);
  static constexpr std::pair<const char*, ECollisionEnabled::Type> Names[] = {
      {"NoCollision", ECollisionEnabled::NoCollision},         {"QueryOnly", ECollisionEnabled::QueryOnly},
      {"PhysicsOnly", ECollisionEnabled::PhysicsOnly},         {"QueryAndPhysics", ECollisionEnabled::QueryAndPhysics},
      {"ProbeOnly", ECollisionEnabled::ProbeOnly},             {"QueryAndProbe", ECollisionEnabled::QueryAndProbe},
  };
  for (const auto& [Name, Value] : Names) {
    if (IEquals(Word, Name)) {
      Out = Value;
      return true;
    }
  }
  return false;
}

// Channels that are neither listed here nor game channels keep an empty name, which
// FindChannelLocked passes over.
constexpr std::pair<const char*, ECollisionChannel> BuiltInChannels[] = {
    {"WorldStatic", ECC_WorldStatic}, {"WorldDynamic", ECC_WorldDynamic}, {"Pawn", ECC_Pawn},
    {"Visibility", ECC_Visibility},   {"Camera", ECC_Camera},             {"PhysicsBody", ECC_PhysicsBody},
    {"Vehicle", ECC_Vehicle},         {"Destructible", ECC_Destructible},
};

}  // namespace

// The table is built on the first call, and C++ makes that safe between threads. The constructor
// reads GConfig, so the config has to exist by then.
UCollisionProfile* UCollisionProfile::Get() {
  static UCollisionProfile Table;
  return &Table;
}

UCollisionProfile::UCollisionProfile() { ReloadConfig(); }

// Runs under the exclusive lock that ApplyConfigLines holds.
void UCollisionProfile::ResetToBuiltIns() {
  for (int32 C = 0; C < ECC_MAX; ++C) {
    ChannelNames[C] = FName();
    DefaultResponses[C] = ECR_Block;
  }
  for (const auto& [Name, Channel] : BuiltInChannels) ChannelNames[Channel] = Name;
  // Every channel from ECC_GameTraceChannel1 up to ECC_MAX is treated as a game channel, here and
  // in the lookups. Names count from one, so the third such channel is GameTraceChannel3.
  for (int32 C = ECC_GameTraceChannel1; C < ECC_MAX; ++C) {
    ChannelNames[C] = FName(fmt::format("GameTraceChannel{}", C - ECC_GameTraceChannel1 + 1));
  }
  Profiles.clear();
  auto Make = [](const char* Name, ECollisionEnabled::Type Enabled, ECollisionChannel Type,
                 ECollisionResponse All) {
    FCollisionProfileTemplate P;
    P.Name = Name;
    P.CollisionEnabled = Enabled;
    P.ObjectType = Type;
    P.Responses.SetAllChannels(All);
    return P;
  };
  Profiles.push_back(Make("NoCollision", ECollisionEnabled::NoCollision, ECC_WorldStatic, ECR_Ignore));
  Profiles.push_back(Make("BlockAll", ECollisionEnabled::QueryAndPhysics, ECC_WorldStatic, ECR_Block));
  Profiles.push_back(Make("BlockAllDynamic", ECollisionEnabled::QueryAndPhysics, ECC_WorldDynamic, ECR_Block));
  Profiles.push_back(Make("OverlapAll", ECollisionEnabled::QueryOnly, ECC_WorldStatic, ECR_Overlap));
  FCollisionProfileTemplate Pawn = Make("Pawn", ECollisionEnabled::QueryAndPhysics, ECC_Pawn, ECR_Block);
  // Traces on the visibility channel pass through pawns, while everything else is blocked.
  Pawn.Responses.SetResponse(ECC_Visibility, ECR_Ignore);
  Profiles.push_back(Pawn);
}

int32 UCollisionProfile::ReloadConfig() {
  TArray<FString> ChannelLines;
  TArray<FString> ProfileLines;
  // Both arrays are read before the lock is taken; ApplyConfigLines takes it, and the mutex cannot
  // be locked twice by one thread.
  GConfig->GetArray(ConfigSection, "DefaultChannelResponses", ChannelLines, GEngineIni);
  GConfig->GetArray(ConfigSection, "Profiles", ProfileLines, GEngineIni);
  return ApplyConfigLines(ChannelLines, ProfileLines);
}

int32 UCollisionProfile::ApplyConfigLines(const TArray<FString>& ChannelLines, const TArray<FString>& ProfileLines) {
  // Held over the reset and all the lines, so a reader sees the old table or the new one and no
  // half-filled state.
  std::unique_lock Guard(Lock);
  ResetToBuiltIns();
  int32 Skipped = 0;
  for (const FString& Line : ChannelLines) {
    if (!ParseChannelLine(Line)) {
      UE_LOG(LogCollisionProfile, Warning, "Skipping malformed collision channel line: %s", Line.c_str());
      ++Skipped;
    }
  }
  for (const FString& Line : ProfileLines) {
    FCollisionProfileTemplate Profile;
    if (!ParseProfileLine(Line, Profile)) {
      UE_LOG(LogCollisionProfile, Warning, "Skipping malformed collision profile line: %s", Line.c_str());
      ++Skipped;
      continue;
    }
    // A later line with the same name replaces the earlier one. AddProfile would deadlock here,
    // since it takes the lock again.
    AddProfileLocked(Profile);
  }
  return Skipped;
}

// Nothing is written until the last check has passed, so a rejected line leaves the channel as it
// was.
bool UCollisionProfile::ParseChannelLine(std::string_view Line) {
  FConfigValue Value;
  if (!FValueParser(Line).ParseWhole(Value) || !Value.bList) return false;
  const FConfigValue* Channel = Value.Find("Channel");
  if (!Channel || Channel->bList) return false;
  std::string_view ChannelWord = Channel->Word;
  if (ChannelWord.starts_with("ECC_")) ChannelWord.remove_prefix(4);
  // Only the game's own channels take names; built-in names stay.
  int32 Index = -1;
  for (int32 C = ECC_GameTraceChannel1; C < ECC_MAX; ++C) {
    if (IEquals(ChannelWord, fmt::format("GameTraceChannel{}", C - ECC_GameTraceChannel1 + 1))) {
      Index = C;
    }
  }
  if (Index < 0) return false;
  // Without a DefaultResponse key the channel blocks, even if an earlier line for the same channel
  // had set something else.
  ECollisionResponse Response = ECR_Block;
  if (const FConfigValue* Default = Value.Find("DefaultResponse")) {
    if (Default->bList || !ParseResponse(Default->Word, Response)) return false;
  }
  if (const FConfigValue* Name = Value.Find("Name")) {
    if (Name->bList || Name->Word.empty()) return false;
    ChannelNames[Index] = FName(Name->Word);
  }
  DefaultResponses[Index] = Response;
  return true;
}

// On failure OutProfile may be partly filled; ApplyConfigLines throws it away. The caller holds
// the lock.
bool UCollisionProfile::ParseProfileLine(std::string_view Line, FCollisionProfileTemplate& OutProfile) const {
  FConfigValue Value;
  if (!FValueParser(Line).ParseWhole(Value) || !Value.bList) return false;
  const FConfigValue* Name = Value.Find("Name");
  if (!Name || Name->bList || Name->Word.empty()) return false;
  OutProfile.Name = FName(Name->Word);
  // The defaults go in first so that the custom responses below can override single channels.
  for (int32 C = 0; C < ECC_MAX; ++C) OutProfile.Responses.Responses[C] = DefaultResponses[C];
  if (const FConfigValue* Enabled = Value.Find("CollisionEnabled")) {
    if (Enabled->bList || !ParseCollisionEnabled(Enabled->Word, OutProfile.CollisionEnabled)) return false;
  }
  // ObjectTypeName wins when both keys are present. With neither, the template's own object type
  // stays.
  const FConfigValue* Type = Value.Find("ObjectTypeName");
  if (!Type) Type = Value.Find("ObjectType");
  if (Type && (Type->bList || !FindChannelLocked(Type->Word, OutProfile.ObjectType))) return false;
  if (const FConfigValue* Custom = Value.Find("CustomResponses")) {
    if (!Custom->bList) return false;
    // Each item must be an unkeyed list such as (Channel="Pawn",Response=ECR_Ignore). A missing
    // Response means Block, and the last item for a channel decides.
    for (const auto& [Key, Item] : Custom->Items) {
      if (!Key.empty() || !Item->bList) return false;
      const FConfigValue* Channel = Item->Find("Channel");
      const FConfigValue* Response = Item->Find("Response");
      ECollisionChannel C = ECC_MAX;
      ECollisionResponse R = ECR_Block;
      if (!Channel || Channel->bList || !FindChannelLocked(Channel->Word, C)) return false;
      if (Response && (Response->bList || !ParseResponse(Response->Word, R))) return false;
      OutProfile.Responses.SetResponse(C, R);
    }
  }
  return true;
}

bool UCollisionProfile::FindChannel(std::string_view ChannelName, ECollisionChannel& OutChannel) const {
  std::shared_lock Guard(Lock);
  return FindChannelLocked(ChannelName, OutChannel);
}

bool UCollisionProfile::FindChannelLocked(std::string_view ChannelName, ECollisionChannel& OutChannel) const {
  if (ChannelName.starts_with("ECC_")) ChannelName.remove_prefix(4);
  // Catches a bare "ECC_" as well as empty input, so that neither becomes an empty name.
  if (ChannelName.empty()) return false;
  const FName Wanted(ChannelName);
  for (int32 C = 0; C < ECC_MAX; ++C) {
    // Config names are tried first, in channel order, so if two channels share a name the lower
    // one is returned.
    if (!ChannelNames[C].IsNone() && ChannelNames[C] == Wanted) {
      OutChannel = static_cast<ECollisionChannel>(C);
      return true;
    }
  }
  // A game channel keeps its plain name beside the one the config gives it.
  for (int32 C = ECC_GameTraceChannel1; C < ECC_MAX; ++C) {
    if (Wanted == FName(fmt::format("GameTraceChannel{}", C - ECC_GameTraceChannel1 + 1))) {
      OutChannel = static_cast<ECollisionChannel>(C);
      return true;
    }
  }
  return false;
}

FName UCollisionProfile::GetChannelName(ECollisionChannel Channel) const {
  std::shared_lock Guard(Lock);
  return Channel < ECC_MAX ? ChannelNames[Channel] : FName();
}

bool UCollisionProfile::GetProfileTemplate(FName ProfileName, FCollisionProfileTemplate& OutTemplate) const {
  std::shared_lock Guard(Lock);
  for (const FCollisionProfileTemplate& P : Profiles) {
    if (P.Name == ProfileName) {
      // A copy is handed out, so it stays valid when the table changes after the lock is released.
      OutTemplate = P;
      return true;
    }
  }
  return false;
}

TArray<FName> UCollisionProfile::GetProfileNames() const {
  std::shared_lock Guard(Lock);
  TArray<FName> Names;
  for (const FCollisionProfileTemplate& P : Profiles) Names.push_back(P.Name);
  return Names;
}

void UCollisionProfile::AddProfile(const FCollisionProfileTemplate& Profile) {
  std::unique_lock Guard(Lock);
  AddProfileLocked(Profile);
}

void UCollisionProfile::AddProfileLocked(const FCollisionProfileTemplate& Profile) {
  for (FCollisionProfileTemplate& P : Profiles) {
    if (P.Name == Profile.Name) {
      // Replacing in place keeps the profile's position in GetProfileNames and keeps names unique.
      P = Profile;
      return;
    }
  }
  Profiles.push_back(Profile);
}
