#include "quillantra/isolation/runner_process.h"

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quillantra/isolation/runner_location.h"

namespace quillantra {
namespace {

using ::testing::ElementsAre;

RunnerProcess::Settings runnerSettings(std::vector<std::string> extraArguments = {}) {
  RunnerProcess::Settings settings;
  settings.path = findRunner(std::nullopt).value();
  settings.extraArguments = std::move(extraArguments);
  return settings;
}

auto soon() { return RunnerProcess::Clock::now() + std::chrono::seconds(20); }

TEST(RunnerProcess, StartsWithOnlyItsChannelInASessionOfItsOwnTiedToTheHost) {
  auto runner = RunnerProcess::start(runnerSettings()).value();
  const auto report = runner->ready(soon());
  ASSERT_TRUE(report) << report.error().describe();
  EXPECT_THAT(report->openDescriptors, ElementsAre(0, 1, 2, 3))
      << "/dev/null on 0 to 2, the channel on 3, nothing inherited";
  EXPECT_TRUE(report->ownSession);
  EXPECT_TRUE(report->noNewPrivileges);
  EXPECT_EQ(report->parentDeathSignal, SIGKILL);
}

TEST(RunnerProcess, FilterKillsARunnerThatOpensAFile) {
  auto runner = RunnerProcess::start(runnerSettings({"--probe-open-after-filter"})).value();
  const auto report = runner->ready(soon());
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(), (RunnerFailure{RunnerFailure::Kind::stopped,
                                           "killed by signal SIGSYS (31)"}));
}

}  // namespace
}  // namespace quillantra
