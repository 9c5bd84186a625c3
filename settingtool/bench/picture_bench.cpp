// The conversion dialog's preview of a 4000 x 3000 photo (a JPEG) at 576 dots, under wine: the
// time from opening the dialog to its first preview (reading the picture, the thumbnail,
// scaling, dithering), and from a change of width (scaling again) or of method (dithering
// again) to the preview that answers it. Then the same steps without the dialog, one by one.
// Reported for both Windows builds; there is no goal (the i686 build runs under qemu here).
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/picture_dialog.h"
#include "app/resource.h"
#include "bench/synthetic_photo.h"
#include "bench/wall_clock.h"
#include "tests/win/picture_files.h"
#include "win/picture_read.h"

namespace {

using qdr::bench::NowSeconds;

constexpr int kWidthChanges = 6, kMethodChanges = 8;
constexpr UINT kNextStep = WM_APP + 40;

// The dialog with a stopwatch: each preview that answers the controls as they are ends a lap,
// and the next change starts one.
class TimedDialog : public CPictureDialog {
public:
    using CPictureDialog::CPictureDialog;

    double start = 0;
    double firstPreview = 0;
    std::vector<double> widthLaps, methodLaps;

protected:
    bool HandleMessage(const winkit::Message& m, LRESULT& result) override {
        const bool handled = CPictureDialog::HandleMessage(m, result);
        if (m.id == WM_INITDIALOG) SetWidth(576);  // before the picture is read: the first preview is at 576
        if (m.id == kWorkerNews && ResultCurrent() && waiting_) {
            waiting_ = false;
            const double lap = NowSeconds() - start;
            if (step_ == 0) {
                firstPreview = lap;
            } else if (step_ <= kWidthChanges) {
                widthLaps.push_back(lap);
            } else {
                methodLaps.push_back(lap);
            }
            PostMessageW(hwnd(), kNextStep, 0, 0);
        }
        if (m.id == kNextStep) Next();
        return handled;
    }

private:
    void SetWidth(int dots) {
        HWND width = GetDlgItem(hwnd(), IDC_PIC_WIDTH);
        SetWindowTextW(width, std::to_wstring(dots).c_str());
        SendMessageW(hwnd(), WM_COMMAND, MAKEWPARAM(IDC_PIC_WIDTH, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(width));
    }
    void Next() {
        ++step_;
        if (step_ > kWidthChanges + kMethodChanges) {
            End(IDCANCEL);
            return;
        }
        waiting_ = true;
        start = NowSeconds();
        if (step_ <= kWidthChanges) {
            SetWidth(step_ % 2 ? 575 : 576);
        } else {
            HWND method = GetDlgItem(hwnd(), IDC_PIC_METHOD);
            SendMessageW(method, CB_SETCURSEL, static_cast<WPARAM>(step_ % 4), 0);
            SendMessageW(hwnd(), WM_COMMAND, MAKEWPARAM(IDC_PIC_METHOD, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(method));
        }
    }

    int step_ = 0;
    bool waiting_ = true;
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double Best(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

}  // namespace

int main() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    const qdr::BgraPicture photo = qdr::bench::SyntheticPhoto(4000, 3000);
    const qdr::test::FileBytes jpeg = qdr::test::EncodeWithWic(GUID_ContainerFormatJpeg, photo, true);
    if (jpeg.empty()) {
        std::fprintf(stderr, "picture_bench: the JPEG encoder failed\n");
        return 1;
    }
    std::printf("a 4000 x 3000 JPEG of %zu bytes, converted at 576 dots for 下载位图\n", jpeg.size());

    TimedDialog dialog(L"C:\\photo.jpg", jpeg, u"下载位图", qdr::kDownloadBitmapLimits);
    dialog.start = NowSeconds();
    dialog.DoModal(nullptr);
    std::printf("dialog: open to first preview              %8.1f ms\n", dialog.firstPreview * 1e3);
    std::printf("dialog: width change to preview (scaling)  %8.1f ms best, %8.1f ms median of %zu\n",
                Best(dialog.widthLaps) * 1e3, Median(dialog.widthLaps) * 1e3, dialog.widthLaps.size());
    std::printf("dialog: method change to preview           %8.1f ms best, %8.1f ms median of %zu\n",
                Best(dialog.methodLaps) * 1e3, Median(dialog.methodLaps) * 1e3, dialog.methodLaps.size());

    // The steps on their own, on this thread.
    qdr::BgraPicture decoded, scaled;
    std::u16string error;
    double t = NowSeconds();
    if (!qdr::DecodePicture(jpeg.data(), jpeg.size(), decoded, error)) return 1;
    const double decode = NowSeconds() - t;
    t = NowSeconds();
    qdr::ScaleOverWhite(decoded.pixels.data(), decoded.width, decoded.height, 576, 432, scaled);
    const double scale = NowSeconds() - t;
    const std::vector<uint8_t> grey = qdr::LumaOf(scaled);
    qdr::PictureResult result;
    t = NowSeconds();
    qdr::ConvertGrey(grey.data(), 576, 432, qdr::PictureOptions{576}, result);
    const double dither = NowSeconds() - t;
    std::printf("steps: decode %.1f ms, scale to 576 x 432 %.1f ms, Floyd-Steinberg and file %.1f ms\n", decode * 1e3,
                scale * 1e3, dither * 1e3);
    return dialog.widthLaps.size() == kWidthChanges && dialog.methodLaps.size() == kMethodChanges ? 0 : 1;
}
