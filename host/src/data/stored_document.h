#pragma once
// The document as the host keeps it between saves: every top-level member
// but "tasks" as a value, and each task as the text it has in the stored
// file. A change from the page then costs only the tasks it touched, and
// writing the file copies the kept texts instead of building and writing the
// whole document again. The text written is exactly to_document_text of the
// same document.
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ondaro::data {

// Receives a text in order, one piece at a time.
using TextSink = std::function<void(std::string_view piece)>;

// Why a text is not a usable document.
struct ReadProblem {
  enum Kind { kNotJson, kTooDeep, kUnusable } kind;
  std::string text;  // for kUnusable, what keeps it from being usable
};

class StoredDocument {
 public:
  // Reads a whole document's JSON text, stored or sent: the same bounds as
  // for any JSON from outside (the whole text, no NUL byte, no byte-order
  // mark, nesting limited, a lone surrogate escape read as U+FFFD), and it
  // must be a usable document. Tasks are read one at a time, so that no tree
  // of the whole document is ever built.
  static std::variant<StoredDocument, ReadProblem> read(std::string_view text);

  // From a parsed value; fails with the reason when it is not usable.
  static std::variant<StoredDocument, std::string> from_value(const nlohmann::json& document);

  // Every top-level member but "tasks".
  const nlohmann::json& members() const { return members_; }
  std::size_t task_count() const { return tasks_.size(); }

  // Replaces the member "settings" (removes it when `settings` is nullopt).
  void set_settings(const std::optional<nlohmann::json>& settings);
  std::optional<nlohmann::json> settings() const;

  // Applies a list of changes made against this document:
  //   {"tasks": [{"from": i, "count": n} | {"task": record}, ...],
  //    "count": number of tasks after the change,
  //    "members": {every top-level member but "tasks"}}
  // The new task list is the old tasks from..from+count for each range and
  // the given records, in the order listed. "settings" is the host's and
  // stays as it is. Fails with the reason, leaving the document unchanged.
  std::optional<std::string> apply_changes(const nlohmann::json& changes);

  // The stored text, in pieces.
  void write(const TextSink& sink) const;
  std::string text() const;
  // The stored text's size in bytes.
  std::size_t text_size() const;

 private:
  using Piece = std::shared_ptr<const std::string>;
  nlohmann::json members_ = nlohmann::json::object();
  std::vector<Piece> tasks_;  // each as in the file: indented, without the separating comma

  static Piece task_piece(const nlohmann::json& task);
};

// JSON text without the white space between its tokens, in place.
void compact_json_text(std::string& text);

}  // namespace ondaro::data
