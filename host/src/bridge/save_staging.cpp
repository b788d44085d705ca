/*
 * Turns the data store's staging results into the save queue's Prepared values. A refusal becomes
 * an Answered failure that writes nothing. A successful staging becomes Staged, holding the reply
 * text to send once the write is done. Whole values are answered "null"; text and changes are
 * answered with the new generation as {"base": n}.
 */
#include "bridge/save_staging.h"

#include <string>

namespace ondaro::bridge {

namespace {

SaveQueue::Prepared refused(std::string text) { return SaveQueue::Answered{{false, std::move(text)}}; }

std::string base_result(const data::Staged& staged) {
  // e.g. generation 7 gives {"base":7}.
  return "{\"base\":" + std::to_string(staged.generation) + "}";
}

}  // namespace

SaveQueue::Prepared stage_document(const data::DataStore& store, const nlohmann::json& document) {
  auto staged = store.stage_value(document);
  if (auto* refusal = std::get_if<std::string>(&staged)) return refused(std::move(*refusal));
  return SaveQueue::Staged{"null"};
}

SaveQueue::Prepared stage_document_text(const data::DataStore& store, std::string_view text) {
  auto staged = store.stage_text(text);
  if (auto* problem = std::get_if<data::ReadProblem>(&staged)) {
    switch (problem->kind) {
      // Parse failures get fixed texts; only an unusable document passes on the store's own text,
      // which stage_text has already prefixed.
      case data::ReadProblem::kNotJson: return refused("bridge message is not valid JSON");
      case data::ReadProblem::kTooDeep: return refused("bridge message is nested too deeply");
      case data::ReadProblem::kUnusable: break;
    }
    return refused(std::move(problem->text));
  }
  return SaveQueue::Staged{base_result(std::get<data::Staged>(staged))};
}

SaveQueue::Prepared stage_changes(const data::DataStore& store, const nlohmann::json& args) {
  const auto base = args.find("base");
  if (base == args.end()) return refused("save_changes: missing argument \"base\"");
  // Only a non-negative whole number passes; a negative or fractional base is refused.
  if (!base->is_number_unsigned()) return refused("save_changes: argument \"base\" must be a whole number");
  auto staged = store.stage_changes(base->get<std::uint64_t>(), args);
  // Being out of step is not a failure: the page gets ok with {"whole":true}, and nothing reaches
  // the write.
  if (std::holds_alternative<data::OutOfStep>(staged)) return SaveQueue::Answered{{true, "{\"whole\":true}"}};
  if (auto* error = std::get_if<std::string>(&staged)) return refused("save_changes: " + *error);
  return SaveQueue::Staged{base_result(std::get<data::Staged>(staged))};
}

}  // namespace ondaro::bridge
