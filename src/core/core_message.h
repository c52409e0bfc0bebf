// A message of the core as an id with named arguments: the core never writes a sentence; the
// catalogue above it (one whole sentence per id, with the same placeholders) gives the text.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct CoreMessage {
  std::string id;
  // Placeholder name and its value, already written as text (numbers as the program writes them).
  std::vector<std::pair<std::string, std::string>> arguments;
  // Messages listed inside this one (its placeholder {items}), such as the reasons of a refusal.
  std::vector<CoreMessage> items;

  bool operator==(const CoreMessage& other) const {
    return id == other.id && arguments == other.arguments && items == other.items;
  }
};

// A message with its arguments: Say("check.supersample_even", {{"count", "4"}}).
inline CoreMessage Say(std::string id, std::vector<std::pair<std::string, std::string>> arguments = {}) {
  return CoreMessage{std::move(id), std::move(arguments), {}};
}
