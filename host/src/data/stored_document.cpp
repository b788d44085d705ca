#include "data/stored_document.h"

#include "data/document_text.h"
#include "data/json_reading.h"

namespace ondaro::data {

namespace {

using nlohmann::json;

// `value` as the stored text writes it when it starts `indent` spaces in.
std::string dump_at(const json& value, unsigned indent) {
  std::string out;
  nlohmann::detail::serializer<json> writer(nlohmann::detail::output_adapter<char>(out), ' ',
                                            json::error_handler_t::strict);
  writer.dump(value, /*pretty_print=*/true, /*ensure_ascii=*/false, /*indent_step=*/2, indent);
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::size_t skip_space(std::string_view text, std::size_t at) {
  while (at < text.size() && is_space(text[at])) ++at;
  return at;
}

// Where the JSON value starting at text[at] ends (one past its last byte),
// or npos when it runs past the text. Only finds the end; the value itself
// is checked by parsing it.
std::size_t value_end(std::string_view text, std::size_t at) {
  const auto string_end = [&](std::size_t from) -> std::size_t {  // from: just past the opening quote
    for (;;) {
      from = text.find_first_of("\"\\", from);
      if (from == std::string_view::npos) return from;
      if (text[from] == '"') return from + 1;
      from += 2;  // an escape: the next byte never ends the string
    }
  };
  if (at >= text.size()) return std::string_view::npos;
  const char first = text[at];
  if (first == '"') return string_end(at + 1);
  if (first == '{' || first == '[') {
    std::size_t depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        i = string_end(i + 1);
        if (i == std::string_view::npos) return i;
        --i;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return i + 1;
      }
    }
    return std::string_view::npos;
  }
  std::size_t i = at;
  while (i < text.size() && !is_space(text[i]) && text[i] != ',' && text[i] != ']' && text[i] != '}') ++i;
  return i;
}

std::optional<json> parse_slice(std::string_view text) {
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

ReadProblem not_json() { return {ReadProblem::kNotJson, "it is not valid JSON"}; }
ReadProblem unusable(std::string why) { return {ReadProblem::kUnusable, std::move(why)}; }

std::optional<std::string> members_problem(const json& members) {
  json probe = members;
  probe["tasks"] = json::array();
  return document_problem(probe);
}

}  // namespace

StoredDocument::Piece StoredDocument::task_piece(const json& task) {
  return std::make_shared<const std::string>("    " + dump_at(task, 4));
}

std::variant<StoredDocument, ReadProblem> StoredDocument::read(std::string_view original) {
  if (original.find('\0') != std::string_view::npos) return not_json();
  if (original.starts_with("\xEF\xBB\xBF")) return not_json();
  if (nesting_depth(original, kMaxNestingDepth) > kMaxNestingDepth) return ReadProblem{ReadProblem::kTooDeep, "it is nested too deeply"};
  const auto repaired = replace_lone_surrogate_escapes(original);
  const std::string_view text = repaired ? std::string_view(*repaired) : original;

  StoredDocument document;
  std::optional<json> tasks_other_than_array;  // a "tasks" member that is no array
  bool saw_tasks = false;
  std::size_t at = skip_space(text, 0);
  if (at >= text.size() || text[at] != '{') {
    // Not an object at all: say so when it is JSON.
    if (parse_slice(text)) return unusable("it is not a JSON object");
    return not_json();
  }
  at = skip_space(text, at + 1);
  if (at < text.size() && text[at] == '}') {
    at = skip_space(text, at + 1);
    if (at != text.size()) return not_json();
    return unusable("it has no \"version\"");
  }
  for (;;) {
    if (at >= text.size() || text[at] != '"') return not_json();
    const std::size_t key_end = value_end(text, at);
    if (key_end == std::string_view::npos) return not_json();
    auto key = parse_slice(text.substr(at, key_end - at));
    if (!key || !key->is_string()) return not_json();
    at = skip_space(text, key_end);
    if (at >= text.size() || text[at] != ':') return not_json();
    at = skip_space(text, at + 1);
    const std::string& name = key->get_ref<const std::string&>();
    if (name == "tasks" && at < text.size() && text[at] == '[') {
      // The tasks one at a time: each is parsed, written as stored, and let go.
      saw_tasks = true;
      tasks_other_than_array.reset();
      document.tasks_.clear();
      at = skip_space(text, at + 1);
      if (at < text.size() && text[at] == ']') {
        ++at;
      } else {
        for (;;) {
          const std::size_t end = value_end(text, at);
          if (end == std::string_view::npos) return not_json();
          auto task = parse_slice(text.substr(at, end - at));
          if (!task) return not_json();
          document.tasks_.push_back(task_piece(*task));
          at = skip_space(text, end);
          if (at < text.size() && text[at] == ',') {
            at = skip_space(text, at + 1);
            continue;
          }
          if (at < text.size() && text[at] == ']') {
            ++at;
            break;
          }
          return not_json();
        }
      }
    } else {
      const std::size_t end = value_end(text, at);
      if (end == std::string_view::npos) return not_json();
      auto value = parse_slice(text.substr(at, end - at));
      if (!value) return not_json();
      if (name == "tasks") {
        saw_tasks = true;
        tasks_other_than_array = std::move(*value);
        document.tasks_.clear();
      } else {
        document.members_[name] = std::move(*value);  // a repeated member: the last one counts
      }
      at = end;
    }
    at = skip_space(text, at);
    if (at < text.size() && text[at] == ',') {
      at = skip_space(text, at + 1);
      continue;
    }
    if (at < text.size() && text[at] == '}') {
      at = skip_space(text, at + 1);
      break;
    }
    return not_json();
  }
  if (at != text.size()) return not_json();
  if (!saw_tasks) return unusable("it has no \"tasks\"");
  if (tasks_other_than_array) return unusable("\"tasks\" is not an array");
  if (auto problem = members_problem(document.members_)) return unusable(*problem);
  return document;
}

std::variant<StoredDocument, std::string> StoredDocument::from_value(const json& value) {
  if (auto problem = document_problem(value)) return *problem;
  StoredDocument document;
  try {
    for (const auto& [name, member] : value.items()) {
      if (name != "tasks") document.members_[name] = member;
    }
    const auto& tasks = value.at("tasks");
    document.tasks_.reserve(tasks.size());
    for (const auto& task : tasks) document.tasks_.push_back(task_piece(task));
  } catch (const json::exception& error) {
    return std::string(error.what());
  }
  return document;
}

void StoredDocument::set_settings(const std::optional<json>& settings) {
  if (settings) members_["settings"] = *settings;
  else members_.erase("settings");
}

std::optional<json> StoredDocument::settings() const {
  if (auto found = members_.find("settings"); found != members_.end()) return *found;
  return std::nullopt;
}

std::optional<std::string> StoredDocument::apply_changes(const json& changes) {
  if (!changes.is_object()) return "the changes are not a JSON object";
  const auto list = changes.find("tasks");
  const auto count = changes.find("count");
  const auto members = changes.find("members");
  if (list == changes.end() || !list->is_array()) return "the changes have no list of tasks";
  if (count == changes.end() || !count->is_number_unsigned()) return "the changes have no count of tasks";
  if (members == changes.end() || !members->is_object()) return "the changes have no members";
  if (members->contains("tasks")) return "the changes' members hold \"tasks\"";

  std::vector<Piece> tasks;
  tasks.reserve(count->get<std::size_t>());
  try {
    for (const auto& item : *list) {
      if (!item.is_object()) return "a change is not a JSON object";
      if (auto task = item.find("task"); task != item.end()) {
        tasks.push_back(task_piece(*task));
        continue;
      }
      const auto from = item.find("from");
      const auto length = item.find("count");
      if (from == item.end() || length == item.end() || !from->is_number_unsigned() || !length->is_number_unsigned())
        return "a change is neither a task nor a range of kept tasks";
      const auto first = from->get<std::size_t>(), n = length->get<std::size_t>();
      if (first > tasks_.size() || n > tasks_.size() - first) return "a range of kept tasks lies outside the document";
      tasks.insert(tasks.end(), tasks_.begin() + static_cast<std::ptrdiff_t>(first),
                   tasks_.begin() + static_cast<std::ptrdiff_t>(first + n));
    }
  } catch (const json::exception& error) {
    return std::string(error.what());
  }
  if (tasks.size() != count->get<std::size_t>()) return "the changed tasks do not add up to their count";

  json next = *members;
  if (auto kept = settings()) next["settings"] = *kept;
  else next.erase("settings");
  if (auto problem = members_problem(next)) return "data is not a usable document: " + *problem;
  try {
    (void)dump_at(next, 0);  // every member can be written
  } catch (const json::exception& error) {
    return std::string(error.what());
  }
  members_ = std::move(next);
  tasks_ = std::move(tasks);
  return std::nullopt;
}

void StoredDocument::write(const TextSink& sink) const {
  bool first = true;
  const auto name = [&](const std::string& key) {
    sink(first ? "{\n  " : ",\n  ");
    first = false;
    sink(dump_at(json(key), 0));
    sink(": ");
  };
  const auto tasks = [&] {
    name("tasks");
    if (tasks_.empty()) return sink("[]");
    sink("[\n");
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
      if (i > 0) sink(",\n");
      sink(*tasks_[i]);
    }
    sink("\n  ]");
  };
  bool tasks_written = false;
  for (const auto& [key, value] : members_.items()) {
    if (!tasks_written && key > std::string_view("tasks")) {
      tasks();
      tasks_written = true;
    }
    name(key);
    sink(dump_at(value, 2));
  }
  if (!tasks_written) tasks();
  sink("\n}");
}

std::string StoredDocument::text() const {
  std::string out;
  out.reserve(text_size());
  write([&out](std::string_view piece) { out.append(piece); });
  return out;
}

std::size_t StoredDocument::text_size() const {
  std::size_t size = 0;
  write([&size](std::string_view piece) { size += piece.size(); });
  return size;
}

void compact_json_text(std::string& text) {
  std::size_t out = 0;
  bool in_string = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (is_space(c)) {
      continue;
    } else if (c == '"') {
      in_string = true;
    }
    text[out++] = c;
  }
  text.resize(out);
}

}  // namespace ondaro::data
