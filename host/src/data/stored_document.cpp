/*
 * Turns stored or sent document text into a StoredDocument without building a tree of the whole
 * document, and writes it back out. read walks the top-level object by hand: value_end finds where
 * each value ends, and parse_slice parses only that slice. A task that StoredForm confirms is
 * already in the written form (four-space start, two-space steps, sorted keys, whole numbers) is
 * kept as its bytes. Any other task is parsed and rewritten by dump_at. Members live in members_
 * and tasks as shared text pieces; apply_changes splices those pieces, and write emits everything
 * in key order.
 */
#include "data/stored_document.h"

#include "data/document_text.h"
#include "data/json_reading.h"

namespace ondaro::data {

namespace {

using nlohmann::json;

// `value` as the stored text writes it when it starts `indent` spaces in.
std::string dump_at(const json& value, unsigned indent) {
  std::string out;
  // The library's serializer is used directly because the plain dump call cannot start at a given
  // indent. Nested lines go to indent + 2, the closing bracket goes to `indent`, and the first
  // line gets no leading spaces. The strict handler throws on invalid UTF-8.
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
      // Skipping two bytes steps over the escaped byte, so \" never ends the string.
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
        // Moves back one because the loop's ++i moves past the closing quote.
        --i;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        // Bracket kinds are not matched against each other; the slice is checked when it is
        // parsed.
        if (--depth == 0) return i + 1;
      }
    }
    return std::string_view::npos;
  }
  // A scalar ends at white space, a comma or a closer. For example, `true,` ends at offset 4.
  std::size_t i = at;
  while (i < text.size() && !is_space(text[i]) && text[i] != ',' && text[i] != ']' && text[i] != '}') ++i;
  return i;
}

// Checks that text[at..] holds a value exactly as the stored text writes it
// when it starts `indent` spaces in, and moves `at` past it; false at the
// first byte that differs from that form (or is not JSON at all). The stored
// file is written in this form, so its tasks are taken as they are, without
// being read into values and written again. Anything else (numbers with a
// fraction or an exponent, escapes written otherwise, members out of order)
// is left to the full reading.
class StoredForm {
 public:
  explicit StoredForm(std::string_view text) : text_(text) {}

  // Each call either advances `at` past a whole value or returns false; a failed call may leave
  // `at` part-way through.
  bool value(std::size_t& at, unsigned indent) const {
    if (at >= text_.size()) return false;
    switch (text_[at]) {
      case '{': return object(at, indent);
      case '[': return array(at, indent);
      case '"': return string(at, nullptr);
      case 't': return word(at, "true");
      case 'f': return word(at, "false");
      case 'n': return word(at, "null");
      default: return number(at);
    }
  }

 private:
  bool word(std::size_t& at, std::string_view w) const {
    if (text_.substr(at, w.size()) != w) return false;
    at += w.size();
    return true;
  }

  // "\n" and `indent` spaces.
  bool line(std::size_t& at, unsigned indent) const {
    if (at >= text_.size() || text_[at] != '\n') return false;
    ++at;
    // The remaining length is compared rather than at + indent, so the test cannot overflow.
    if (text_.size() - at < indent) return false;
    for (unsigned i = 0; i < indent; ++i) {
      if (text_[at + i] != ' ') return false;
    }
    at += indent;
    return true;
  }

  template <typename Member>
  bool items(std::size_t& at, unsigned indent, char close, Member member) const {
    ++at;  // the opening bracket
    if (at < text_.size() && text_[at] == close) {
      ++at;
      return true;
    }
    // After each member there must be a comma or the end. The end must be a newline at the outer
    // indent followed by the closer. At indent 4, `[\n      1,\n      2\n    ]` passes.
    for (bool first = true;; first = false) {
      if (!first) {
        if (at >= text_.size() || text_[at] != ',') break;
        ++at;
      }
      if (!line(at, indent + 2) || !member(at)) return false;
    }
    return line(at, indent) && at < text_.size() && text_[at++] == close;
  }

  bool object(std::size_t& at, unsigned indent) const {
    std::string previous, key;
    bool first = true;
    return items(at, indent, '}', [&](std::size_t& p) {
      key.clear();
      if (!string(p, &key)) return false;
      // Members in ascending byte order, each once.
      if (!first && !(previous < key)) return false;
      first = false;
      previous.swap(key);
      if (text_.substr(p, 2) != ": ") return false;
      p += 2;
      return value(p, indent + 2);
    });
  }

  bool array(std::size_t& at, unsigned indent) const {
    return items(at, indent, ']', [&](std::size_t& p) { return value(p, indent + 2); });
  }

  // A string with only the escapes the stored text writes; its bytes go to
  // `decoded` when given.
  bool string(std::size_t& at, std::string* decoded) const {
    std::size_t i = at + 1;
    for (;;) {
      if (i >= text_.size()) return false;
      const auto c = static_cast<unsigned char>(text_[i]);
      if (c == '"') break;
      if (c < 0x20) return false;
      if (c == '\\') {
        if (i + 1 >= text_.size()) return false;
        char plain;
        switch (text_[i + 1]) {
          case '"': plain = '"'; break;
          case '\\': plain = '\\'; break;
          case 'b': plain = '\b'; break;
          case 't': plain = '\t'; break;
          case 'n': plain = '\n'; break;
          case 'f': plain = '\f'; break;
          case 'r': plain = '\r'; break;
          case 'u': {
            // Only the other control characters, as \u00 and two lower-case hex digits.
            if (text_.substr(i + 2, 2) != "00" || i + 6 > text_.size()) return false;
            const auto hex = [](char h) { return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1; };
            const int high = hex(text_[i + 4]), low = hex(text_[i + 5]);
            if (high < 0 || high > 1 || low < 0) return false;
            plain = static_cast<char>(high * 16 + low);
            if (plain == '\b' || plain == '\t' || plain == '\n' || plain == '\f' || plain == '\r') return false;
            if (decoded) decoded->push_back(plain);
            i += 6;
            continue;
          }
          default: return false;
        }
        if (decoded) decoded->push_back(plain);
        i += 2;
        continue;
      }
      if (c < 0x80) {
        if (decoded) decoded->push_back(static_cast<char>(c));
        ++i;
        continue;
      }
      const std::size_t run = utf8_run(i);
      if (run == 0) return false;
      if (decoded) decoded->append(text_.substr(i, run));
      i += run;
    }
    at = i + 1;
    return true;
  }

  // Length of the UTF-8 sequence at text_[i] (its first byte 0x80 or more), 0 when it is none.
  std::size_t utf8_run(std::size_t i) const {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text_[k]); };
    const unsigned char c = byte(i);
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    // Only well-formed UTF-8 passes. C0 and C1 are overlong starts. An E0 start needs A0 or more
    // and an F0 start needs 90 or more, which excludes overlong forms. ED is capped at 9F, which
    // excludes surrogates. F4 is capped at 8F, which keeps code points at or below U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else return 0;
    // The length is checked before any continuation byte is read.
    if (i + len > text_.size() || byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < len; ++k) {
      if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return len;
  }

  // Whole numbers only, as written back: no "-0", no leading zero, within
  // 64 bits (else they are read as fractions).
  bool number(std::size_t& at) const {
    std::size_t i = at;
    const bool negative = text_[i] == '-';
    if (negative) ++i;
    const std::size_t digits_from = i;
    while (i < text_.size() && text_[i] >= '0' && text_[i] <= '9') ++i;
    const std::string_view digits = text_.substr(digits_from, i - digits_from);
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return false;
    if (i < text_.size() && (text_[i] == '.' || text_[i] == 'e' || text_[i] == 'E')) return false;
    if (negative && digits == "0") return false;
    const std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
    // At equal length, comparing the digit strings orders them the same way as comparing their
    // numbers. 18446744073709551616 has 20 digits and sorts above the limit, so it is refused.
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) return false;
    at = i;
    return true;
  }

  std::string_view text_;
};

std::optional<json> parse_slice(std::string_view text) {
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

ReadProblem not_json() { return {ReadProblem::kNotJson, "it is not valid JSON"}; }
ReadProblem unusable(std::string why) { return {ReadProblem::kUnusable, std::move(why)}; }

// An empty "tasks" is added so that document_problem judges the members alone. Both callers make
// sure the members hold no "tasks" of their own.
std::optional<std::string> members_problem(const json& members) {
  json probe = members;
  probe["tasks"] = json::array();
  return document_problem(probe);
}

}  // namespace

// Tasks sit four spaces in. dump_at does not indent the first line, so the spaces are added here.
// That gives a piece the same shape as the bytes read kept.
StoredDocument::Piece StoredDocument::task_piece(const json& task) {
  return std::make_shared<const std::string>("    " + dump_at(task, 4));
}

std::variant<StoredDocument, ReadProblem> StoredDocument::read(std::string_view original) {
  if (original.find('\0') != std::string_view::npos) return not_json();
  if (original.starts_with("\xEF\xBB\xBF")) return not_json();
  // These are the same bounds read_json applies, plus a refusal of a leading UTF-8 byte-order
  // mark.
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
  // `{}` is valid JSON but has no members, so it is reported as lacking "version".
  if (at < text.size() && text[at] == '}') {
    at = skip_space(text, at + 1);
    if (at != text.size()) return not_json();
    return unusable("it has no \"version\"");
  }
  for (;;) {
    if (at >= text.size() || text[at] != '"') return not_json();
    const std::size_t key_end = value_end(text, at);
    if (key_end == std::string_view::npos) return not_json();
    // The key is parsed from its slice so that its escapes are decoded before it is compared with
    // "tasks" or used as a member name.
    auto key = parse_slice(text.substr(at, key_end - at));
    if (!key || !key->is_string()) return not_json();
    at = skip_space(text, key_end);
    if (at >= text.size() || text[at] != ':') return not_json();
    at = skip_space(text, at + 1);
    const std::string& name = key->get_ref<const std::string&>();
    // Only an array value takes the task-by-task path. Any other "tasks" value is read whole below
    // so that it can be reported.
    if (name == "tasks" && at < text.size() && text[at] == '[') {
      // The tasks one at a time: each is parsed, written as stored, and let go.
      saw_tasks = true;
      // A later "tasks" member replaces an earlier one, whether that earlier one was an array or
      // not.
      tasks_other_than_array.reset();
      document.tasks_.clear();
      at = skip_space(text, at + 1);
      if (at < text.size() && text[at] == ']') {
        ++at;
      } else {
        const StoredForm stored_form(text);
        for (;;) {
          std::size_t end = at;
          // `end` is a working copy because a failed check leaves it part-way through. The
          // fallback below then measures from `at` again.
          if (stored_form.value(end, 4)) {
            // Already as the stored text writes it: taken as it is.
            std::string piece;
            piece.reserve(4 + end - at);
            // Kept bytes at indent 4 are exactly what dump_at(task, 4) would produce, so both
            // branches yield pieces of the same shape.
            piece.append(4, ' ').append(text.substr(at, end - at));
            document.tasks_.push_back(std::make_shared<const std::string>(std::move(piece)));
          } else {
            end = value_end(text, at);
            if (end == std::string_view::npos) return not_json();
            // Parsing the slice also rejects anything value_end let through, such as bad scalars
            // or mismatched brackets.
            auto task = parse_slice(text.substr(at, end - at));
            if (!task) return not_json();
            document.tasks_.push_back(task_piece(*task));
          }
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
  // Anything after the closing brace other than white space makes the whole text invalid.
  if (at != text.size()) return not_json();
  // The checks run in this order, so a missing "tasks" is reported before a wrongly typed one, and
  // both before problems in the members.
  if (!saw_tasks) return unusable("it has no \"tasks\"");
  if (tasks_other_than_array) return unusable("\"tasks\" is not an array");
  if (auto problem = members_problem(document.members_)) return unusable(*problem);
  return document;
}

std::variant<StoredDocument, std::string> StoredDocument::from_value(const json& value) {
  // The value is judged before anything is copied.
  if (auto problem = document_problem(value)) return *problem;
  StoredDocument document;
  try {
    for (const auto& [name, member] : value.items()) {
      if (name != "tasks") document.members_[name] = member;
    }
    // `at` throws if "tasks" is absent. The catch turns that, or any failure while dumping a task,
    // into the returned reason.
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
  // The count must be unsigned so that it can be compared with the list that is built.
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
      // Written as n > size - first so that first + n cannot overflow. With 10 tasks, from 8 and
      // count 3 fails because 3 > 2.
      if (first > tasks_.size() || n > tasks_.size() - first) return "a range of kept tasks lies outside the document";
      // Copies only the shared pointers, so kept tasks reuse their existing text.
      tasks.insert(tasks.end(), tasks_.begin() + static_cast<std::ptrdiff_t>(first),
                   tasks_.begin() + static_cast<std::ptrdiff_t>(first + n));
    }
  } catch (const json::exception& error) {
    return std::string(error.what());
  }
  if (tasks.size() != count->get<std::size_t>()) return "the changed tasks do not add up to their count";

  json next = *members;
  // The host's current settings replace whatever the changes sent, and are dropped if the host has
  // none.
  if (auto kept = settings()) next["settings"] = *kept;
  else next.erase("settings");
  if (auto problem = members_problem(next)) return "data is not a usable document: " + *problem;
  try {
    (void)dump_at(next, 0);  // every member can be written
  } catch (const json::exception& error) {
    return std::string(error.what());
  }
  // Both fields are assigned only after every check has passed, which leaves the document
  // unchanged on any failure.
  members_ = std::move(next);
  tasks_ = std::move(tasks);
  return std::nullopt;
}

void StoredDocument::write(const TextSink& sink) const {
  bool first = true;
  const auto name = [&](const std::string& key) {
    // The first member opens the object, and each later one is preceded by a comma.
    sink(first ? "{\n  " : ",\n  ");
    first = false;
    // The key goes through dump_at so that it is escaped the same way as in a full dump.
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
    // The closing bracket sits at indent 2, matching the member lines.
    sink("\n  ]");
  };
  bool tasks_written = false;
  for (const auto& [key, value] : members_.items()) {
    // members_ iterates in key order, so "tasks" is written where it sorts. With "settings" and
    // "version", the tasks come between them, as in a full dump.
    if (!tasks_written && key > std::string_view("tasks")) {
      tasks();
      tasks_written = true;
    }
    name(key);
    sink(dump_at(value, 2));
  }
  // This covers the case where every member sorts before "tasks", including an empty members_.
  if (!tasks_written) tasks();
  sink("\n}");
}

std::string StoredDocument::text() const {
  std::string out;
  // write runs twice, once to measure and once to fill, so the string never reallocates.
  out.reserve(text_size());
  write([&out](std::string_view piece) { out.append(piece); });
  return out;
}

std::size_t StoredDocument::text_size() const {
  std::size_t size = 0;
  write([&size](std::string_view piece) { size += piece.size(); });
  return size;
}

// The write index never passes the read index, so compacting in place is sound. White space is
// dropped only outside strings; escaped quotes keep `in_string` set.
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
