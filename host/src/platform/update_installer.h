#pragma once
// Puts a verified release of the program in place of the running one and
// starts it. The updater decides what to install; this does the installing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ondaro {

// Why this copy of the program must not replace itself.
struct InstallRefusal {
  enum class Kind {
    PackageManaged,  // the system's package manager owns the file and updates it
    ReadOnly,        // this user cannot write the program's folder
    Other,           // the program's file cannot be found, say
  };
  Kind kind;
  std::string text;
};

// A release being downloaded: written beside the program as it arrives, read
// back for the signature check, and only then put in place.
class StagedRelease {
 public:
  using Take = std::function<void(std::string_view bytes)>;
  // Removes what was written unless it was put in place.
  virtual ~StagedRelease() = default;
  // Adds the next piece; the system's error text when it cannot.
  virtual std::optional<std::string> append(std::string_view piece) = 0;
  virtual std::uint64_t size() const = 0;
  // Read back what was written: a piece at a time, or all at once.
  virtual std::optional<std::string> read_pieces(const Take& take) = 0;
  virtual std::optional<std::string> read_whole(const Take& take) = 0;
  // Makes what was written the program; the system's error text when it
  // cannot, with the program left as it was.
  virtual std::optional<std::string> put_in_place() = 0;
};

class UpdateInstaller {
 public:
  struct Staging {
    std::unique_ptr<StagedRelease> release;
    std::string error;  // when there is no release
  };

  virtual ~UpdateInstaller() = default;
  virtual std::optional<InstallRefusal> refusal() = 0;
  // An empty release to download into.
  virtual Staging stage() = 0;
  // Asks the event loop to end and the program to start again with the same
  // arguments. Called from a worker thread.
  virtual void restart() = 0;
};

}  // namespace ondaro
