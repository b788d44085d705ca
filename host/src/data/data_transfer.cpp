/*
 * Turns the stored JSON document into exports and checks files brought back in.
 * completed_tasks_csv picks the tasks whose status is "completed", orders them by completion time
 * and writes one CRLF-ended row each, passing free text through csv_text_field. write_export_file
 * and set_aside_before_import both write through write_file_durably; the export then renames a
 * ".part" file into place. read_import_file checks bytes, then JSON, then version, then shape, so
 * a newer format is reported before the usable-document rule refuses it. local_date_text gives the
 * date that set_aside_before_import puts into the copy's name.
 */
#include "data/data_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <vector>

#include "data/document_text.h"
#include "data/file_io.h"

namespace ondaro::data {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::string_view kCrLf = "\r\n";

// A member as text: strings as they are, numbers written out, else empty.
std::string text_of(const json& object, const char* key) {
  // A non-object, a missing member, or a value that is neither string nor number gives empty text;
  // the number 3 gives "3".
  if (!object.is_object()) return {};
  auto it = object.find(key);
  if (it == object.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return {};
}

// A non-finite value counts as absent, so it sorts as 0 and prints as an empty cell or "0".
std::optional<double> number_of(const json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  const double value = it->get<double>();
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::string local_time_text(std::optional<double> instant_ms) {
  // Zero or negative instants count as unset and leave the cell empty; 1500 ms floors to second 1.
  if (!instant_ms || *instant_ms <= 0) return {};
  const std::time_t seconds = static_cast<std::time_t>(std::floor(*instant_ms / 1000));
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return {};
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

std::string whole_number(std::optional<double> value) {
  if (!value) return "0";
  // Rounded to the nearest whole number, halves away from zero: 2.5 gives "3", and an absent value
  // gives "0".
  return std::to_string(static_cast<long long>(std::llround(*value)));
}

std::string focus_minutes(std::optional<double> ms) {
  char text[32];
  // 90000 ms gives "1.5"; absent or non-positive gives "0.0".
  std::snprintf(text, sizeof text, "%.1f", ms && *ms > 0 ? *ms / 60000.0 : 0.0);
  return text;
}

bool needs_quotes(std::string_view text) { return text.find_first_of(",\"\r\n") != std::string_view::npos; }

}  // namespace

std::string csv_text_field(std::string_view text) {
  std::string value;
  // The apostrophe goes in before the quoting check, so "=1" becomes "'=1" and "-a,b" becomes
  // "\"'-a,b\"".
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) value = "'";
  value += text;
  if (!needs_quotes(value)) return value;
  std::string quoted = "\"";
  for (char c : value) {
    // Each inner quote is doubled: a"b is written as "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string completed_tasks_csv(const json& document) {
  std::string csv =
      "Title,Project,First step,Created,Started,Completed,Focus minutes,Postpones,Keep-goings" + std::string(kCrLf);
  if (!document.is_object()) return csv;
  const json* categories = document.contains("categories") ? &document["categories"] : nullptr;
  auto project_name = [&](const json& task) -> std::string {
    // A missing or non-string categoryId means no project, as does a missing or non-array
    // "categories".
    const std::string id = task.contains("categoryId") && task["categoryId"].is_string() ? task["categoryId"].get<std::string>() : "";
    if (id.empty() || !categories || !categories->is_array()) return {};
    for (const auto& project : *categories)
      if (project.is_object() && project.contains("id") && project["id"] == id) return text_of(project, "name");
    return {};  // a project deleted since counts as none
  };
  auto tasks = document.find("tasks");
  if (tasks == document.end() || !tasks->is_array()) return csv;
  std::vector<const json*> completed;
  for (const auto& task : *tasks)
    if (task.is_object() && task.contains("status") && task["status"] == "completed") completed.push_back(&task);
  // Stable, so tasks with equal or missing completedAt keep document order; a missing completedAt
  // counts as 0 and sorts first.
  std::stable_sort(completed.begin(), completed.end(), [](const json* a, const json* b) {
    return number_of(*a, "completedAt").value_or(0) < number_of(*b, "completedAt").value_or(0);
  });
  for (const json* task : completed) {
    const std::string fields[] = {
        csv_text_field(text_of(*task, "title")),
        csv_text_field(project_name(*task)),
        csv_text_field(text_of(*task, "firstStep")),
        local_time_text(number_of(*task, "createdAt")),
        local_time_text(number_of(*task, "acceptedAt")),
        local_time_text(number_of(*task, "completedAt")),
        focus_minutes(number_of(*task, "activeWorkMs")),
        whole_number(number_of(*task, "postponeCount")),
        whole_number(number_of(*task, "keepGoingCount")),
    };
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      if (i > 0) csv += ',';
      csv += fields[i];
    }
    csv += kCrLf;
  }
  return csv;
}

std::optional<std::string> write_export_file(const fs::path& path, const std::string& text) {
  fs::path temp = path;
  // The temporary sits beside the target, so the rename stays within one folder.
  temp += ".part";
  if (auto error = write_file_durably(temp, text, 0644)) return error;
  if (auto error = replace_file(temp, path)) {
    std::error_code ignored;
    // The leftover part file is removed; a failure there is ignored so the rename's error is what
    // returns.
    fs::remove(temp, ignored);
    return error;
  }
  return std::nullopt;
}

std::variant<json, std::string> read_import_file(const fs::path& path) {
  FileReading reading = read_regular_file(path);
  if (!reading.bytes) return "Could not read the file: " + reading.error;
  std::string_view text = *reading.bytes;
  // Another program may have saved it with a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto value = parse_document_text(text);
  if (!value) return std::string("This file is not JSON, so it is not an Ondaro data file.");
  const json& doc = *value;
  const std::string not_ours = "This JSON file is not an Ondaro data file.";
  if (!doc.is_object() || !doc.contains("version")) return not_ours;
  // A later format may be shaped differently: its version alone says so.
  const json& version = doc["version"];
  // Only an integer above 1 counts as newer: version 2 gets the update message, while 1.0 or "2"
  // goes on and is refused as not ours.
  const bool newer = version.is_number_unsigned() ? version.get<unsigned long long>() > 1
                     : version.is_number_integer() ? version.get<long long>() > 1
                                                   : false;
  if (newer)
    return "This file was made by a newer version of Ondaro (data format " + version.dump() +
           "). Update Ondaro to import it.";
  if (!is_usable_document(doc)) return not_ours;
  // is_usable_document does not look at "categories", so its shape is checked here.
  if (doc.contains("categories") && !doc["categories"].is_array()) return not_ours;
  return doc;
}

SetAside set_aside_before_import(const fs::path& main_file, std::string_view date) {
  FileReading reading = read_regular_file(main_file);
  if (!reading.bytes) {
    std::error_code error;
    // No file to read means there is nothing to keep: an empty optional, not an error.
    if (!fs::exists(main_file, error)) return std::optional<fs::path>();  // nothing saved yet
    return "Could not read the current data file: " + reading.error;
  }
  const std::string stem = "ondaro-data.before-import-" + std::string(date);
  // The first copy has no suffix, later ones "-2" up to "-999"; past that the set-aside fails.
  for (int n = 1; n < 1000; ++n) {
    const fs::path copy = main_file.parent_path() / (stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".json");
    std::error_code error;
    // symlink_status makes a link, even a broken one, count as taken; write_file_durably would
    // otherwise unlink it.
    if (fs::exists(fs::symlink_status(copy, error))) continue;
    if (auto failed = write_file_durably(copy, *reading.bytes)) return "Could not keep a copy of the current data: " + *failed;
    return std::optional<fs::path>(copy);
  }
  return std::string("Could not keep a copy of the current data: too many copies from today");
}

std::string local_date_text(std::int64_t now_ms) {
  const std::time_t seconds = static_cast<std::time_t>(now_ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace ondaro::data
