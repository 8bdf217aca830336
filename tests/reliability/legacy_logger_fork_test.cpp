// The legacy logger in a child of fork: the parent's worker thread does not exist there, so the
// child must log without it rather than block once the queue is full.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/legacy_logger.h"

namespace {

TEST(LegacyLoggerFork, AChildLogsFarMoreThanTheQueueHoldsAndExits) {
  OZ_ERROR("parent: the worker runs from here on");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    for (int i = 0; i < 20000; ++i) OZ_ERROR("child line %d", i);
    ::_exit(0);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  pid_t done = 0;
  while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the child blocked in the logger";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The parent's logger still works.
  OZ_ERROR("parent: still logging");
}

}  // namespace
