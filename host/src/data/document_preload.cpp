#include "data/document_preload.h"

#include "data/document_text.h"

namespace ondaro::data {

DocumentPreload::DocumentPreload(Read read, Ready ready)
    : thread_([this, read = std::move(read), ready = std::move(ready)] {
        LoadedDocument document;
        try {
          document = read();
        } catch (const std::exception&) {
          // A read that fails is an unusable file: start from the default
          // (numbered 0, which no kept document has).
          document = LoadedDocument{default_document().dump(), 0, std::nullopt};
        }
        // Told first, so whoever waits for the document finds it told.
        if (ready) ready(document);
        {
          std::lock_guard lock(mutex_);
          document_ = std::move(document);
        }
        done_.notify_all();
      }) {}

DocumentPreload::~DocumentPreload() { thread_.join(); }

LoadedDocument DocumentPreload::take_or(const Read& read_again) {
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return document_.has_value(); });
    if (!taken_) {
      taken_ = true;
      return std::move(*document_);
    }
  }
  return read_again();
}

}  // namespace ondaro::data
