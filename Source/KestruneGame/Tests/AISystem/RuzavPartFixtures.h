#pragma once
// Hand-made grid-tile parts published into a world grid controller, as the grid task would
// publish them, for the path tests.

#include <memory>
#include <type_traits>

#include "KestruneGame/AISystem/KestruneNavGrid.h"

namespace RuzavPartFixtures {

template <typename TKey, typename TPart>
TKey KeyOf(const std::shared_ptr<TPart>& Part) {
  if constexpr (std::is_convertible_v<TPart*, TKey>) {
    return Part.get();
  } else {
    return TKey(Part);
  }
}

template <typename TMembers, typename TPartPtr>
void AddMember(TMembers& Members, const TPartPtr& Part) {
  if constexpr (requires { Members.push_back(Part); }) {
    Members.push_back(Part);
  } else {
    Members.insert(typename TMembers::value_type(Part));
  }
}

// A walks into B and B into A.
template <typename TPart>
void LinkForWalking(const std::shared_ptr<TPart>& A, const std::shared_ptr<TPart>& B) {
  if constexpr (requires { A->PublishedWalkLinks; }) {
    using FKey = typename std::remove_cvref_t<decltype(A->PublishedWalkLinks)>::key_type;
    A->PublishedWalkLinks[FKey(B)];
    B->PublishedWalkLinks[FKey(A)];
  } else {
    A->PublishedLinks.push_back({FKestruneTile(), FKestruneTile(), B});
    B->PublishedLinks.push_back({FKestruneTile(), FKestruneTile(), A});
  }
}

// Each part under its grid tile, on its world island.
template <typename TPart>
void Publish(UQD_WorldGridController& Controller, const TArray<std::pair<std::shared_ptr<TPart>, int32>>& Parts) {
  using FIslands = FWorldFlowFieldData::FPartIslands;
  using FSets = FWorldFlowFieldData::FIslandParts;
  auto Map = std::make_shared<FWorldFlowFieldData::FPartsByGridTile>();
  auto Islands = std::make_shared<FIslands>();
  auto Sets = std::make_shared<FSets>();
  for (const auto& Entry : Parts) {
    const std::shared_ptr<TPart>& Part = Entry.first;
    const int32 Island = Entry.second;
    (*Map)[Part->GridTile].push_back(Part);
    (*Islands)[KeyOf<typename FIslands::key_type>(Part)] = Island;
    AddMember((*Sets)[Island], Part);
  }
  Controller.PartsByGridTile = Map;
  Controller.PartIslands = Islands;
  Controller.IslandParts = Sets;
}

}  // namespace RuzavPartFixtures
