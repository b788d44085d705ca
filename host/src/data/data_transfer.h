#pragma once
// Taking the user's data out and bringing a copy back in: the document as
// an export, the completed tasks as CSV, reading a file to import, and the
// copy of the current file kept aside before an import. Plain file work,
// free of any toolkit, tested directly.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ondaro::data {

// One CSV field as RFC 4180 writes it: quoted (inner quotes doubled) when it
// holds a comma, a quote or a line break. A text field that a spreadsheet
// would take for a formula (starting with =, +, -, @, a tab or a carriage
// return) gets a leading apostrophe, so it shows as text and never runs.
std::string csv_text_field(std::string_view text);

// One row per completed task, oldest completion first, after a header row:
// title, project, first step, created, started, completed (local time,
// "YYYY-MM-DD HH:MM"; started empty when the task never started), focus
// minutes (one decimal), postpones, keep-goings. Lines end in CRLF.
std::string completed_tasks_csv(const nlohmann::json& document);

// Writes `text` to `path` through a temporary file beside it, so that a
// failure never leaves half a file where an earlier export was. Returns the
// operating system's error text on failure.
std::optional<std::string> write_export_file(const std::filesystem::path& path, const std::string& text);

// A file to import: the document, or why it cannot be imported (read
// failure, not JSON, not an Ondaro data file, made by a newer version).
std::variant<nlohmann::json, std::string> read_import_file(const std::filesystem::path& path);

// Before an import: the main file copied beside it as
// "ondaro-data.before-import-YYYY-MM-DD.json" (with "-2", "-3", ... when
// that name is taken). Returns the copy's path, nothing when there is no
// main file to keep, or the error text.
using SetAside = std::variant<std::optional<std::filesystem::path>, std::string>;
SetAside set_aside_before_import(const std::filesystem::path& main_file, std::string_view date);

// Today's local date as "YYYY-MM-DD".
std::string local_date_text(std::int64_t now_ms);

}  // namespace ondaro::data
