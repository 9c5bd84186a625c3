#include "core/picture_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "picture_fixture.h"

namespace qdr {
namespace {

using namespace std::chrono_literals;

// Collects the worker's news as the window would: `notify` only counts, Take is called here.
class WorkerTest : public ::testing::Test {
protected:
    std::mutex mutex;
    std::condition_variable changed;
    int notified = 0;

    PictureWorker::Notify Notify() {
        return [this] {
            std::lock_guard<std::mutex> lock(mutex);
            ++notified;
            changed.notify_all();
        };
    }
    // Takes updates until `done` holds for the one taken, or fails after a deadline.
    template <typename Done>
    PictureUpdate WaitFor(PictureWorker& worker, Done done) {
        PictureUpdate latest;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        for (;;) {
            PictureUpdate u;
            if (worker.Take(u)) {
                if (u.readFinished) {
                    latest.readFinished = true;
                    latest.sourceError = u.sourceError;
                    latest.sourceWidth = u.sourceWidth;
                    latest.sourceHeight = u.sourceHeight;
                    latest.thumbnail = u.thumbnail;
                }
                if (u.hasResult) {
                    latest.hasResult = true;
                    latest.request = u.request;
                    latest.code = u.code;
                    latest.result = u.result;
                }
                if (done(latest)) return latest;
            }
            std::unique_lock<std::mutex> lock(mutex);
            if (!changed.wait_until(lock, deadline, [&] { return notified > 0; })) {
                ADD_FAILURE() << "no news from the worker";
                return latest;
            }
            notified = 0;
        }
    }
};

PictureWorker::Loader Loads(const BgraPicture& picture) {
    return [picture](BgraPicture& out, std::u16string&, const CancelFlag&) {
        out = picture;
        return true;
    };
}

TEST_F(WorkerTest, ReadsOnceThenAnswersTheNewestRequest) {
    const BgraPicture photo = test::Grey(400, 300, std::vector<uint8_t>(400 * 300, 100));
    PictureWorker worker(Loads(photo), &kLogoLimits, 100, 100, Notify());
    PictureUpdate first = WaitFor(worker, [](const PictureUpdate& u) { return u.readFinished; });
    EXPECT_EQ(first.sourceError, u"");
    EXPECT_EQ(first.sourceWidth, 400);
    EXPECT_EQ(first.thumbnail.width, 100);
    EXPECT_EQ(first.thumbnail.height, 75);

    PictureOptions o;
    o.width = 384;
    worker.Request(o);
    o.width = 40;
    const uint64_t last = worker.Request(o);
    const PictureUpdate done =
        WaitFor(worker, [&](const PictureUpdate& u) { return u.hasResult && u.request == last; });
    EXPECT_EQ(done.code, kPictureOk);
    EXPECT_EQ(done.result.width, 40);
    EXPECT_EQ(done.result.height, 30);
    EXPECT_EQ(done.result.askedWidth, 40);

    // Fitted to the logo's 48 rows; then only the method changes, on the same grey picture.
    o.width = 576;
    uint64_t n = worker.Request(o);
    PictureUpdate fitted = WaitFor(worker, [&](const PictureUpdate& u) { return u.hasResult && u.request == n; });
    EXPECT_EQ(fitted.result.width, 64);
    EXPECT_EQ(fitted.result.askedWidth, 576);
    o.method = DitherMethod::kThreshold;
    o.threshold = 101;
    n = worker.Request(o);
    PictureUpdate all = WaitFor(worker, [&](const PictureUpdate& u) { return u.hasResult && u.request == n; });
    EXPECT_EQ(all.result.dots.raster, std::vector<uint8_t>(all.result.dots.raster.size(), 0xFF));

    o.width = 0;
    n = worker.Request(o);
    EXPECT_EQ(WaitFor(worker, [&](const PictureUpdate& u) { return u.hasResult && u.request == n; }).code,
              kPictureBadOptions);
}

TEST_F(WorkerTest, APictureThatCannotBeReadIsReportedOnce) {
    PictureWorker worker(
        [](BgraPicture&, std::u16string& error, const CancelFlag&) {
            error = u"图片文件已损坏";
            return false;
        },
        nullptr, 10, 10, Notify());
    worker.Request(PictureOptions{});
    const PictureUpdate u = WaitFor(worker, [](const PictureUpdate& u) { return u.readFinished; });
    EXPECT_EQ(u.sourceError, u"图片文件已损坏");
    EXPECT_FALSE(u.hasResult);
}

// Stopping while the picture is being read: the reader is asked to give up, the thread ends,
// and nothing is announced afterwards.
TEST_F(WorkerTest, StopDuringTheReadEndsTheThread) {
    std::atomic<bool> reading{false};
    auto worker = std::make_unique<PictureWorker>(
        [&](BgraPicture&, std::u16string&, const CancelFlag& cancel) {
            reading = true;
            while (!cancel) std::this_thread::sleep_for(1ms);
            return false;
        },
        nullptr, 10, 10, Notify());
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!reading && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(reading);
    worker->Request(PictureOptions{});  // a request does not stop the read
    worker.reset();
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(notified, 0);
}

// A large picture: a newer request cuts the older one's scaling short; the newer one is
// answered, the older never.
TEST_F(WorkerTest, ANewerRequestReplacesTheOlder) {
    const BgraPicture big = test::Grey(1200, 1200, std::vector<uint8_t>(1200 * 1200, 50));
    PictureWorker worker(Loads(big), nullptr, 10, 10, Notify());
    PictureOptions o;
    std::vector<uint64_t> asked;
    for (int32_t width : {1100, 1000, 900, 800, 100}) {
        o.width = width;
        asked.push_back(worker.Request(o));
    }
    std::vector<uint64_t> answered;
    const PictureUpdate done = WaitFor(worker, [&](const PictureUpdate& u) {
        if (u.hasResult && (answered.empty() || answered.back() != u.request)) answered.push_back(u.request);
        return u.hasResult && u.request == asked.back();
    });
    EXPECT_EQ(done.result.width, 100);
    for (size_t i = 1; i < answered.size(); ++i) EXPECT_GT(answered[i], answered[i - 1]);
}

// A request made while an older one is being converted (past the scaling, where nothing is
// cancelled) makes the older one's result old: it is never announced, only the newer one.
TEST_F(WorkerTest, AResultFinishedAfterANewerRequestIsNeverAnnounced) {
    std::mutex gate;
    std::condition_variable opened;
    bool converting = false, open = false;
    std::vector<uint64_t> announced;
    std::atomic<PictureWorker*> self{nullptr};
    const BgraPicture photo = test::Grey(40, 30, std::vector<uint8_t>(40 * 30, 100));
    PictureWorker worker(
        Loads(photo), nullptr, 10, 10,
        [&] {
            // Takes at once, on the worker's thread, so that no announcement is missed.
            PictureUpdate u;
            PictureWorker* w = self;
            if (w && w->Take(u) && u.hasResult) {
                std::lock_guard<std::mutex> lock(mutex);
                announced.push_back(u.request);
                ++notified;
                changed.notify_all();
            }
        },
        [&](const uint8_t* grey, int32_t width, int32_t height, const PictureOptions& options, PictureResult& result) {
            std::unique_lock<std::mutex> lock(gate);
            if (!open) {
                converting = true;
                opened.notify_all();
                opened.wait(lock, [&] { return open; });
            }
            return ConvertGrey(grey, width, height, options, result);
        });
    self = &worker;
    PictureOptions o;
    o.width = 40;
    const uint64_t older = worker.Request(o);
    {
        std::unique_lock<std::mutex> lock(gate);
        ASSERT_TRUE(opened.wait_for(lock, 30s, [&] { return converting; }));
    }
    o.method = DitherMethod::kThreshold;  // the same width: no scaling, nothing to cancel
    const uint64_t newer = worker.Request(o);
    {
        std::lock_guard<std::mutex> lock(gate);
        open = true;
        opened.notify_all();
    }
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(
        lock, 30s, [&] { return std::find(announced.begin(), announced.end(), newer) != announced.end(); }));
    EXPECT_EQ(std::count(announced.begin(), announced.end(), older), 0) << "the older request was answered";
    lock.unlock();
    self = nullptr;
}

// A conversion that runs out of memory is that request's answer, with its code; the picture
// stays read, and the next change of an option converts again.
TEST_F(WorkerTest, AFailedConversionIsAnsweredAndTheNextConvertsAgain) {
    std::atomic<int> calls{0};
    const BgraPicture photo = test::Grey(40, 30, std::vector<uint8_t>(40 * 30, 100));
    PictureWorker worker(
        Loads(photo), nullptr, 10, 10, Notify(),
        [&](const uint8_t* grey, int32_t width, int32_t height, const PictureOptions& options, PictureResult& result) {
            if (calls++ == 0) throw std::bad_alloc();
            return ConvertGrey(grey, width, height, options, result);
        });
    PictureOptions o;
    o.width = 40;
    uint64_t n = worker.Request(o);
    const PictureUpdate failed = WaitFor(worker, [&](const PictureUpdate& u) { return u.hasResult && u.request == n; });
    EXPECT_EQ(failed.code, kPictureNoMemory);
    EXPECT_EQ(failed.sourceError, u"") << "the picture was read; its conversion failed";
    EXPECT_EQ(PictureResultText(failed.code), u"内存不足，无法转换这张图片");
    o.darkness = 10;
    n = worker.Request(o);
    const PictureUpdate again = WaitFor(worker, [&](const PictureUpdate& u) { return u.hasResult && u.request == n; });
    EXPECT_EQ(again.code, kPictureOk);
    EXPECT_EQ(again.result.width, 40);
}

TEST(FitInBox, KeepsTheAspect) {
    int32_t w = 0, h = 0;
    FitInBox(4000, 3000, 200, 200, w, h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    FitInBox(100, 400, 200, 200, w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 200);
    FitInBox(16, 16, 200, 100, w, h);  // small pictures grow
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
    FitInBox(16384, 1, 100, 100, w, h);
    EXPECT_EQ(h, 1);
}

}  // namespace
}  // namespace qdr
