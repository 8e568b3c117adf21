// Writing a file whole or not at all: the content goes to a temporary file in
// the target's folder, reaches the disk, and only then takes the target's
// name. A reader never sees a half-written target, and a failure leaves the
// folder as it was.
#pragma once

#include <stdexcept>
#include <string>

namespace quorvan {

// A failed write_file_atomically. what() is one line naming the path and the
// reason, fit to show the user as it is.
class FileWriteError : public std::runtime_error {
 public:
  enum class Reason {
    exists,  // the target exists and was not to be replaced
    other,   // any other reason, told by the message
  };
  FileWriteError(Reason reason, const std::string& message) : std::runtime_error(message), reason_(reason) {}
  Reason reason() const noexcept { return reason_; }

 private:
  Reason reason_;
};

// Writes `content` to the file at `path`. The bytes go to a temporary file
// ".NAME.XXXXXX" made by mkstemp beside the target (its mode 0666 less the
// umask), are flushed with fsync, and then take the target's name: by
// rename() when `overwrite` (replacing an existing file in one step), else by
// link() and removal of the temporary name, which fails if the target
// appeared meanwhile. The folder is then flushed too, as far as it can be.
//
// Fails with FileWriteError, after removing the temporary file, when:
// - the target exists and `overwrite` is false (Reason::exists:
//   "NAME already exists (use --force to replace it)");
// - the target is a folder or not a regular file, its folder does not exist
//   or is not a folder, or the path ends in "/";
// - creating, writing, flushing or naming the file fails ("cannot write NAME:
//   " and the system's reason, e.g. "Permission denied", "No space left on
//   device").
// A temporary file can remain only if the process ends during the call.
void write_file_atomically(const std::string& path, const std::string& content, bool overwrite);

// The checks write_file_atomically makes before it creates anything, and
// whether the folder may be written to, with the same failures: for a
// caller that would rather fail before a long computation than after it.
// The write itself still decides, as the folder may change in between.
void check_file_target(const std::string& path, bool overwrite);

}  // namespace quorvan
