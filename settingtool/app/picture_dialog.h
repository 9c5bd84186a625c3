// CPictureDialog: turns a picture that is not a 1-bit BMP into one for a picture item. The
// original shows on the left, the dots the printer will print on the right at one pixel each;
// width, method, threshold, darkness and invert change the result at once. The picture is read
// and converted by a worker thread (core/picture_worker.h), which posts each result back.
// "确定" asks where to save the 1-bit BMP (next to the picture by default) and saves it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/picture.h"
#include "core/picture_worker.h"
#include "winkit/dialog.h"

class CDotView;

class CPictureDialog : public winkit::Dialog {
public:
    // `file` holds the picture file's bytes (read by the caller); the result is fitted to
    // `limits`, the limits of the item named `itemName`.
    CPictureDialog(std::wstring path, std::vector<uint8_t> file, std::u16string itemName,
                   const qdr::BitmapLimits& limits);
    ~CPictureDialog() override;

    // After "确定": the 1-bit BMP written.
    const std::wstring& SavedPath() const { return savedPath_; }
    // Where the save dialog starts: the picture's folder and name, as a .bmp.
    std::wstring DefaultSavePath() const;
    // The options the controls show, and whether the width can be read.
    bool ReadOptions(qdr::PictureOptions& options) const;
    // Whether the result shown answers the controls as they are now.
    bool ResultCurrent() const { return optionsValid_ && shownRequest_ != 0 && shownRequest_ == lastRequest_; }
    const qdr::PictureResult& Result() const { return shown_; }

    static constexpr UINT kWorkerNews = WM_APP + 30;

protected:
    bool HandleMessage(const winkit::Message& message, LRESULT& result) override;

private:
    void OnInitDialog();
    void OnOptionsChanged();
    void OnWorkerNews();
    void OnOk();
    bool Save();
    void ShowLine(int id, const std::u16string& text) const;
    void DrawOriginal(const DRAWITEMSTRUCT& item) const;

    std::wstring path_;
    std::shared_ptr<const std::vector<uint8_t>> file_;
    std::u16string itemName_;
    qdr::BitmapLimits limits_;
    std::wstring savedPath_;

    bool sourceReady_ = false;   // the picture has been read
    bool sourceFailed_ = false;  // it could not be
    bool optionsValid_ = true;
    qdr::BgraPicture thumbnail_;
    uint64_t lastRequest_ = 0;   // the newest request made
    uint64_t shownRequest_ = 0;  // the request whose result is shown
    int shownCode_ = qdr::kPictureOk;
    qdr::PictureResult shown_;
    bool okWaiting_ = false;  // "确定" was pressed before the result was current
    std::unique_ptr<CDotView> view_;
    // Last, so that it is stopped before the rest goes.
    std::unique_ptr<qdr::PictureWorker> worker_;
};
