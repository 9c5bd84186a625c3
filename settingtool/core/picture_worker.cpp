#include "core/picture_worker.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "core/texts.h"

namespace qdr {

void FitInBox(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight, int32_t& fitWidth,
              int32_t& fitHeight) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    boxWidth = std::max(boxWidth, 1);
    boxHeight = std::max(boxHeight, 1);
    if (int64_t{height} * boxWidth <= int64_t{boxHeight} * width) {  // the width decides
        fitWidth = boxWidth;
        fitHeight = RowsForWidth(width, height, boxWidth);
    } else {
        fitHeight = boxHeight;
        fitWidth = RowsForWidth(height, width, boxHeight);
    }
    fitWidth = std::clamp(fitWidth, 1, boxWidth);
    fitHeight = std::clamp(fitHeight, 1, boxHeight);
}

PictureWorker::PictureWorker(Loader load, const BitmapLimits* fit, int32_t thumbnailWidth, int32_t thumbnailHeight,
                             Notify notify)
    : load_(std::move(load)), fit_(fit), thumbnailWidth_(thumbnailWidth), thumbnailHeight_(thumbnailHeight),
      notify_(std::move(notify)), thread_([this] { Run(); }) {}

PictureWorker::~PictureWorker() { Stop(); }

uint64_t PictureWorker::Request(const PictureOptions& options) {
    std::lock_guard<std::mutex> lock(mutex_);
    options_ = options;
    ++requested_;
    cancel_ = true;  // whatever is under way is older
    wake_.notify_one();
    return requested_;
}

bool PictureWorker::Take(PictureUpdate& update) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_.hasSource && !pending_.hasResult) return false;
    update = std::move(pending_);
    pending_ = PictureUpdate{};
    return true;
}

void PictureWorker::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        stop_ = true;
        cancel_ = true;
        wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
}

bool PictureWorker::NextRequest(PictureOptions& options, uint64_t& number) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return stopping_ || requested_ > started_; });
    if (stopping_) return false;
    options = options_;
    number = started_ = requested_;
    cancel_ = false;
    return true;
}

void PictureWorker::Run() {
    // Nothing may escape the thread: a failure is reported as a picture that cannot be read.
    std::u16string failure;
    try {
        Work();
        return;
    } catch (const std::bad_alloc&) {
        failure = Tr(CodeText::kPictureNoMemoryConvert);
    } catch (...) {
        failure = Tr(CodeText::kPictureCannotConvert);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        pending_ = PictureUpdate{};
        pending_.hasSource = true;
        pending_.sourceError = failure;
    }
    notify_();
}

void PictureWorker::Work() {
    BgraPicture source;
    std::u16string error;
    const bool loaded = load_(source, error, stop_);
    PictureUpdate first;
    first.hasSource = true;
    if (loaded) {
        first.sourceWidth = source.width;
        first.sourceHeight = source.height;
        int32_t w = 0, h = 0;
        FitInBox(source.width, source.height, thumbnailWidth_, thumbnailHeight_, w, h);
        if (!ScaleOverWhite(source.pixels.data(), source.width, source.height, w, h, first.thumbnail, &stop_)) return;
    } else {
        first.sourceError = error.empty() ? Tr(CodeText::kPictureCannotRead) : error;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        pending_.hasSource = true;
        pending_.sourceError = first.sourceError;
        pending_.sourceWidth = first.sourceWidth;
        pending_.sourceHeight = first.sourceHeight;
        pending_.thumbnail = std::move(first.thumbnail);
    }
    notify_();
    if (!loaded) return;

    // The grey picture of the last width, kept while only the other options change.
    int32_t greyWidth = 0, greyHeight = 0;
    std::vector<uint8_t> grey;
    PictureOptions options;
    uint64_t number = 0;
    while (NextRequest(options, number)) {
        PictureUpdate done;
        done.hasResult = true;
        done.request = number;
        int32_t width = 0, height = 0;
        done.code = ResultSize(source.width, source.height, options.width, fit_, width, height);
        if (done.code == kPictureOk) {
            if (width != greyWidth || height != greyHeight) {
                BgraPicture scaled;
                if (!ScaleOverWhite(source.pixels.data(), source.width, source.height, width, height, scaled, &cancel_))
                    continue;  // a newer request, or the end
                grey = LumaOf(scaled);
                greyWidth = width;
                greyHeight = height;
            }
            done.code = ConvertGrey(grey.data(), width, height, options, done.result);
            done.result.askedWidth = options.width;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            pending_.hasResult = true;
            pending_.request = done.request;
            pending_.code = done.code;
            pending_.result = std::move(done.result);
        }
        notify_();
    }
}

}  // namespace qdr
