// The calculation pool with real grids and the built-in formula: every
// assigned HomeWork completes exactly once with one 0x501 and the grid of the
// direct counts, through random stops and restarts; stops return promptly in
// every state; idle workers stay asleep; shutdown joins busy workers. Also run
// under ThreadSanitizer.
#include "engine/CalcThreadPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "PoolTestDocument.h"
#include "TestSettingsStore.h"
#include "engine/VariousSettings.h"

namespace engine {

namespace {

using pooltest::PoolTestDocument;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Only catches a hang: on a loaded machine, with sanitizers, a worker at the
// lowest priority may wait seconds for a processor.
constexpr double kHangSeconds = 30.0;

// Waits until `condition` holds, at most `seconds`.
template <typename Condition>
bool WaitUntil(Condition condition, double seconds = 60) {
  const auto start = Clock::now();
  while (!condition()) {
    if (SecondsSince(start) > seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class CalcThreadPoolConcurrentTest : public ::testing::Test {
 protected:
  CalcThreadPoolConcurrentTest()
      : store_(
            "KVREG 1\n[Software\\VarlowSoftware\\Kelvane\\ProjectSettings]\n"
            "\"Guessing\"=\"false\"\n") {
    ProgramSettings() = VariousSettings{};
  }

  // Waits until the view heard 0x501, at most `seconds`.
  static bool WaitForDone(const PoolTestDocument& document, double seconds = 60) {
    return WaitUntil([&] { return document.view.calculationsDone.load() != 0; }, seconds);
  }

  // Waits until a worker has painted part of the document's grid.
  static bool WaitForProgress(const PoolTestDocument& document) {
    return WaitUntil([&] { return document.view.invalidations.load() != 0; });
  }

  TestSettingsStore store_;
};

TEST_F(CalcThreadPoolConcurrentTest, EveryHomeWorkCompletesOnceThroughStopsAndRestarts) {
  const struct {
    int threads, documents;
  } cases[] = {{1, 1}, {1, 6}, {2, 1}, {2, 17}, {16, 3}, {16, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.threads << " workers, " << c.documents << " documents");
    CalcThreadPool pool(c.threads);
    ASSERT_TRUE(pool.StartThreads());
    ASSERT_EQ(pool.ThreadCount(), c.threads);
    std::vector<std::unique_ptr<PoolTestDocument>> documents;
    // Whether each document's HomeWork was assigned since its last stop, as
    // a document's calculating flag says.
    std::vector<bool> calculating(c.documents, true);
    for (int i = 0; i < c.documents; ++i) {
      documents.push_back(std::make_unique<PoolTestDocument>(20 + i % 7, 15 + i % 5, 150));
      documents.back()->SetWorkerCount(c.threads);
      pool.AssignHomeWork(&documents.back()->work, false, 1.0);
    }
    // Stop and restart documents at random moments, some while busy, some
    // pending, some already finished.
    std::mt19937 random(c.threads * 100 + c.documents);
    for (int round = 0; round < 3 * c.documents; ++round) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
      const size_t i = random() % documents.size();
      PoolTestDocument& document = *documents[i];
      if (calculating[i]) {
        const auto start = Clock::now();
        pool.StopHomeWork(&document.work);
        EXPECT_LT(SecondsSince(start), kHangSeconds);
        EXPECT_FALSE(document.work.IsLinked());
        calculating[i] = false;
        // Exactly one 0x501 for each completion.
        EXPECT_EQ(document.view.calculationsDone.exchange(0), document.Complete() ? 1 : 0);
      }
      if (document.Complete() && random() % 2) document.Restart();
      if (!document.Complete()) {
        pool.AssignHomeWork(&document.work, random() % 2, 1.0);
        calculating[i] = true;
      }
    }
    for (size_t i = 0; i < documents.size(); ++i) {
      PoolTestDocument* document = documents[i].get();
      const int messages = calculating[i] ? 1 : 0;  // the others were counted at their stop
      if (calculating[i]) {
        ASSERT_TRUE(WaitForDone(*document));
        pool.StopHomeWork(&document->work);
      }
      EXPECT_TRUE(document->Complete());
      EXPECT_EQ(document->view.calculationsDone.load(), messages);
      EXPECT_GT(document->view.invalidations.load(), 0);
      EXPECT_TRUE(document->EqualsDirectCounts());
      EXPECT_TRUE(document->BitmapShowsEveryCell());
      EXPECT_GT(document->work.GetElapsed(), 0.0);
    }
    // Nothing pending: once the last retiring worker has withdrawn its
    // permits (just after the last stop), none is left to wake a worker. A
    // leaked permit keeps the workers looking every millisecond, so the count
    // never rests; a resting count seen once is all that a slow machine can
    // promise, as a starved worker may rest it for a while too.
    int64_t calls = pool.AcquireCalls();
    const bool settled = WaitUntil(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          const int64_t before = std::exchange(calls, pool.AcquireCalls());
          return before == calls;
        },
        kHangSeconds);
    EXPECT_TRUE(settled) << "workers still looking for work: a permit leaked";
  }
}

// Documents with guessing, large enough for their blocks to be shared, on
// more workers than processors and pending together, stopped and restarted
// at random: each completes once, with its guesses checked by the last phase
// and every cell shown, though a finer pass begins where the coarser one is
// done while its last blocks are still out.
TEST_F(CalcThreadPoolConcurrentTest, GuessingDocumentsShareBlocksAndSingleCells) {
  TestSettingsStore guessing(
      "KVREG 1\n[Software\\VarlowSoftware\\Kelvane\\ProjectSettings]\n"
      "\"Guessing\"=\"true\"\n");
  for (const int threads : {3, 8}) {
    SCOPED_TRACE(::testing::Message() << threads << " workers");
    CalcThreadPool pool(threads);
    ASSERT_TRUE(pool.StartThreads());
    std::vector<std::unique_ptr<PoolTestDocument>> documents;
    for (int i = 0; i < 3; ++i) {
      documents.push_back(std::make_unique<PoolTestDocument>(120 + 7 * i, 90, 300));
      // One in rings, whose passes end on their outermost blocks.
      if (i == 2) {
        documents.back()->holder.Current()->SetPrecision(20, 0, true, false);
        documents.back()->Restart();
        ASSERT_EQ(documents.back()->holder.ShortGrid()->OrderKind(), 2);
      }
      documents.back()->SetWorkerCount(threads);
      pool.AssignHomeWork(&documents.back()->work, false, 1.0);
    }
    std::mt19937 random(threads);
    for (int round = 0; round < 12; ++round) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
      PoolTestDocument& document = *documents[random() % documents.size()];
      pool.StopHomeWork(&document.work);
      document.view.calculationsDone = 0;
      if (document.Complete()) document.Restart();
      pool.AssignHomeWork(&document.work, random() % 2, 1.0);
    }
    for (auto& document : documents) {
      ASSERT_TRUE(WaitForDone(*document));
      pool.StopHomeWork(&document->work);
      EXPECT_TRUE(document->Complete());
      EXPECT_EQ(document->view.calculationsDone.load(), 1);
      EXPECT_TRUE(document->GuessesHold());
      EXPECT_TRUE(document->BitmapShowsEveryCell());
    }
  }
}

TEST_F(CalcThreadPoolConcurrentTest, StopReturnsPromptlyInEveryState) {
  CalcThreadPool pool(1);
  ASSERT_TRUE(pool.StartThreads());
  // Slow enough that the one worker is inside it for whole turns.
  PoolTestDocument busy(400, 300, 500000, -0.5);
  pool.AssignHomeWork(&busy.work, false, 1.0);
  ASSERT_TRUE(WaitForProgress(busy));

  // Pending, not yet taken: retired at once, silently while incomplete...
  // Whether a started worker takes it first is up to the scheduler, so a
  // pool whose worker never started holds it pending for certain.
  {
    CalcThreadPool unstarted(1);
    PoolTestDocument waiting(20, 15, 100);
    unstarted.AssignHomeWork(&waiting.work, false, 1.0);
    unstarted.StopHomeWork(&waiting.work);
    EXPECT_EQ(waiting.view.calculationsDone.load(), 0);
    EXPECT_FALSE(waiting.work.IsLinked());
    // ...and with 0x501 when its grid is complete already.
    unstarted.AssignHomeWork(&waiting.work, false, 1.0);
    waiting.holder.Current()->MarkComplete();
    unstarted.StopHomeWork(&waiting.work);
    EXPECT_EQ(waiting.view.calculationsDone.load(), 1);
    EXPECT_FALSE(waiting.work.IsLinked());
  }

  // Busy: the worker leaves after its block; the grid stays incomplete.
  auto start = Clock::now();
  pool.StopHomeWork(&busy.work);
  EXPECT_LT(SecondsSince(start), kHangSeconds);
  EXPECT_FALSE(busy.Complete());
  EXPECT_EQ(busy.view.calculationsDone.load(), 0);
  const double elapsed = busy.work.GetElapsed();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(busy.work.GetElapsed(), elapsed);  // frozen while idle

  // Retired: finished and not taken back yet.
  PoolTestDocument small(16, 12, 100);
  pool.AssignHomeWork(&small.work, false, 1.0);
  ASSERT_TRUE(WaitForDone(small));
  EXPECT_TRUE(small.work.IsLinked());
  pool.StopHomeWork(&small.work);
  EXPECT_FALSE(small.work.IsLinked());
  EXPECT_TRUE(small.EqualsDirectCounts());

  // A restart with resume keeps the calculation time, scaled.
  start = Clock::now();
  pool.AssignHomeWork(&busy.work, true, 0.25);
  pool.StopHomeWork(&busy.work);
  const double running = SecondsSince(start);
  EXPECT_GE(busy.work.GetElapsed(), elapsed * 0.25);
  EXPECT_LE(busy.work.GetElapsed(), elapsed * 0.25 + running);
}

TEST_F(CalcThreadPoolConcurrentTest, OneWorkerAlternatesBetweenDocuments) {
  CalcThreadPool pool(1);
  ASSERT_TRUE(pool.StartThreads());
  PoolTestDocument first(300, 200, 500000, -0.5), second(300, 200, 500000, -0.5);
  pool.AssignHomeWork(&first.work, false, 1.0);
  pool.AssignHomeWork(&second.work, false, 1.0);
  // Both see progress while neither is complete: the worker took turns.
  EXPECT_TRUE(WaitForProgress(first));
  EXPECT_TRUE(WaitForProgress(second));
  pool.StopHomeWork(&first.work);
  pool.StopHomeWork(&second.work);
  for (PoolTestDocument* document : {&first, &second}) {
    double sum = 0;
    int calculated = 0, guessed = 0;
    document->holder.Current()->Statistics(&sum, &calculated, &guessed);
    EXPECT_GT(calculated, 0);
    EXPECT_FALSE(document->Complete());
  }
}

TEST_F(CalcThreadPoolConcurrentTest, ShutdownWhileBusyJoinsEveryWorker) {
  PoolTestDocument busy(400, 300, 500000, -0.5);
  Clock::time_point start;
  {
    CalcThreadPool pool(4);
    ASSERT_TRUE(pool.StartThreads());
    EXPECT_EQ(gCalcThreadCount.load(), 4);
    pool.AssignHomeWork(&busy.work, false, 1.0);
    ASSERT_TRUE(WaitForProgress(busy));
    start = Clock::now();
  }
  EXPECT_LT(SecondsSince(start), kHangSeconds);
  EXPECT_FALSE(busy.work.IsLinked());
  EXPECT_FALSE(busy.Complete());
  // Joined: no worker paints any more.
  const int invalidations = busy.view.invalidations.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(busy.view.invalidations.load(), invalidations);
}

TEST_F(CalcThreadPoolConcurrentTest, WorkersRunLoweredOnLargeStacks) {
  CalcThreadPool pool(0);
  ASSERT_TRUE(pool.StartThreads());
  EXPECT_EQ(pool.ThreadCount(), platform::UsableProcessorCount());
  int nice = -100;
  size_t stack = 0;
  std::atomic<bool> seen{false};
  platform::Thread probe;
  // A thread made the way the workers are shows what they get.
  ASSERT_TRUE(probe.Start(
      [&] {
        platform::LowerCurrentThreadPriority();
        nice = platform::CurrentThreadNice();
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        seen = true;
      },
      CalcThreadPool::kWorkerStackBytes, "Calc Thread"));
  probe.Join();
  ASSERT_TRUE(seen);
  EXPECT_EQ(nice, platform::kLowestThreadNice);
  EXPECT_GE(stack, CalcThreadPool::kWorkerStackBytes);
  EXPECT_EQ(platform::CurrentThreadNice(), 0);  // the caller is untouched
}

}  // namespace

}  // namespace engine
