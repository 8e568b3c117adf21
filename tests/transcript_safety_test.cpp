// The transcript is created as a new file only: an existing file or a planted
// symbolic link of the typed name is never written through.
#include <unistd.h>

#include <string>

#include "support/test_support.h"

namespace quorvan::testing {
namespace {

TEST(TranscriptSafety, NeverFollowsAPlantedLink) {
  for (const bool target_exists : {false, true}) {
    const std::string dir = make_temp_dir();
    const std::string target = dir + "/elsewhere";
    if (target_exists) write_file(target, "precious\n");
    ASSERT_EQ(::symlink(target.c_str(), (dir + "/transcript.txt").c_str()), 0);

    const RunResult run = run_quorvan("y\ntranscript.txt\n7\n", dir);

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("quorvan: cannot create the transcript transcript.txt"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("This program operates"), std::string::npos) << "a round started";
    if (target_exists) {
      EXPECT_EQ(read_file(target), "precious\n");
    } else {
      EXPECT_FALSE(file_exists(target));
    }
  }
}

TEST(TranscriptSafety, UnwritableDirectoryEndsBeforeAnyRound) {
  const RunResult run = run_quorvan("y\n/nonexistent-directory/transcript.txt\n", make_temp_dir());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("No such file or directory"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace quorvan::testing
