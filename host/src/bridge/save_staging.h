#pragma once
// Turns each kind of save the page sends into a change of the data store's
// kept document, with the answer the page gets once it is written: a whole
// document as a value ("save_data", answered null) or as text sent in parts,
// or a list of changes made against the kept document ("save_changes").
// Text and changes are answered {"base": n}, the number of the kept document
// that the page's next changes are made against; changes made against
// another document are answered {"whole": true} at once, writing nothing:
// the page then sends its whole document.
#include <nlohmann/json.hpp>
#include <string_view>

#include "bridge/save_queue.h"
#include "data/data_store.h"

namespace ondaro::bridge {

SaveQueue::Prepared stage_document(const data::DataStore& store, const nlohmann::json& document);
SaveQueue::Prepared stage_document_text(const data::DataStore& store, std::string_view text);
// `args`: {"base": n, "tasks": [...], "count": n, "members": {...}}.
SaveQueue::Prepared stage_changes(const data::DataStore& store, const nlohmann::json& args);

}  // namespace ondaro::bridge
