#pragma once
// The stored document read once at start, on a thread of its own, so that a
// large file never holds up the window: the page's first load and the host's
// own start-up settings both take this one read.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "data/data_store.h"

namespace ondaro::data {

class DocumentPreload {
 public:
  using Read = std::function<LoadedDocument()>;
  // Starts `read` at once; `ready` runs on the reading thread when it is done,
  // with the document, just before the document is handed out: what the host
  // needs of it is taken there, so the document itself is kept only until the
  // page's first load takes it.
  using Ready = std::function<void(const LoadedDocument& document)>;
  DocumentPreload(Read read, Ready ready);
  DocumentPreload(const DocumentPreload&) = delete;
  DocumentPreload& operator=(const DocumentPreload&) = delete;
  ~DocumentPreload();

  // The first call waits for the read and hands its document over (moved
  // out, not copied); later calls read afresh (the page reloaded, saves came
  // since).
  LoadedDocument take_or(const Read& read_again);

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<LoadedDocument> document_;
  bool taken_ = false;
  std::thread thread_;  // last: started once everything above exists
};

}  // namespace ondaro::data
