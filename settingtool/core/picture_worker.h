// The conversion dialog's worker: a thread that reads the picture once, then answers the
// window's requests (the options of each change) with converted results, off the window's
// thread.
//
// Contract: every Request gets a number, larger than the one before. The worker always works
// on the newest request; a request made while it works on an older one stops that work at its
// next look at the cancel flag (every few rows while scaling), and the older request is never
// answered: a result finished after a newer request came is dropped, not announced. A request
// whose conversion fails (memory runs out) is answered with the failure's code, and the
// worker goes on: the next request converts again. Each finished piece of work (the picture
// read, or a result) is kept for Take and announced by calling `notify` on the worker's
// thread; `notify` must only hand the news on (say, post a window message) and never block on
// the window. The destructor cancels what is under way and returns once the thread has ended;
// `notify` is not called after that.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/picture.h"

namespace qdr {

struct PictureUpdate {
    // The reading of the picture has ended, well or not (sourceError): once, before any result.
    bool readFinished = false;
    std::u16string sourceError;  // empty when it was read
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    BgraPicture thumbnail;  // the picture scaled to fit the thumbnail box

    // The newest result, for request number `request`.
    bool hasResult = false;
    uint64_t request = 0;
    int code = kPictureOk;
    PictureResult result;
};

class PictureWorker {
public:
    // Reads the picture; false with a message for people. Runs on the worker's thread and may
    // give up (returning false) when `cancel` is raised, which the destructor does.
    using Loader = std::function<bool(BgraPicture& picture, std::u16string& error, const CancelFlag& cancel)>;
    using Notify = std::function<void()>;
    // The last step of a request, from the grey picture of the result's size (ConvertGrey;
    // tests put in one that waits or fails).
    using GreyConverter = std::function<int(const uint8_t* grey, int32_t width, int32_t height,
                                            const PictureOptions& options, PictureResult& result)>;

    // `fit`, when given, must outlive the worker. The thumbnail fits a box of `thumbnailWidth`
    // by `thumbnailHeight` pixels, keeping the aspect.
    PictureWorker(Loader load, const BitmapLimits* fit, int32_t thumbnailWidth, int32_t thumbnailHeight, Notify notify,
                  GreyConverter convert = ConvertGrey);
    ~PictureWorker();
    PictureWorker(const PictureWorker&) = delete;
    PictureWorker& operator=(const PictureWorker&) = delete;

    // Asks for the result of `options`; returns the request's number.
    uint64_t Request(const PictureOptions& options);
    // Moves what is new since the last call into `update` (its parts' flags say what); false
    // when nothing is.
    bool Take(PictureUpdate& update);

private:
    void Stop();
    void Run();
    void Work();
    bool NextRequest(PictureOptions& options, uint64_t& number);
    // One request's result; a failure to convert (memory) is its code, never an exception.
    // False when cancelled by a newer request or the end.
    bool Convert(const BgraPicture& source, const PictureOptions& options, std::vector<uint8_t>& grey,
                 int32_t& greyWidth, int32_t& greyHeight, PictureUpdate& done);

    Loader load_;
    const BitmapLimits* fit_;
    int32_t thumbnailWidth_, thumbnailHeight_;
    Notify notify_;
    GreyConverter convert_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    uint64_t requested_ = 0;  // the newest request's number
    uint64_t started_ = 0;    // the request under way or last done
    PictureOptions options_;
    PictureUpdate pending_;     // finished and not yet taken
    CancelFlag cancel_{false};  // raised by a newer request and by the end
    CancelFlag stop_{false};    // raised by the end only: reading the picture goes on across requests

    std::thread thread_;
};

// The size of a picture scaled to fit a box, keeping its aspect; at least 1 by 1.
void FitInBox(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight, int32_t& fitWidth,
              int32_t& fitHeight);

}  // namespace qdr
