#include "app/picture_dialog.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <utility>

#include "app/resource.h"
#include "app/window_texts.h"
#include "core/catalog_texts.h"
#include "core/decimal.h"
#include "core/path_text.h"
#include "core/text.h"
#include "core/texts.h"
#include "win/file_io.h"
#include "win/picture_read.h"
#include "winkit/controls.h"
#include "winkit/dpi.h"
#include "winkit/wide.h"

using common::Decimal;
using winkit::U16;
using winkit::W;
using winkit::Wide;

namespace {

constexpr wchar_t kDotViewClass[] = L"QdrDotView";
// Scrolling the result: an arrow click moves this far, a wheel notch three times as far.
constexpr int kScrollLinePixelsAt96Dpi = 16;
constexpr int kLinesPerWheelNotch = 3;
constexpr int kDarknessSpan = qdr::kMaxDarkness - qdr::kMinDarkness;

struct MethodChoice {
    qdr::WindowText name;
    qdr::DitherMethod method;
};
constexpr MethodChoice kMethods[] = {
    {qdr::WindowText::kMethodFloydSteinberg, qdr::DitherMethod::kFloydSteinberg},
    {qdr::WindowText::kMethodAtkinson, qdr::DitherMethod::kAtkinson},
    {qdr::WindowText::kMethodOrdered, qdr::DitherMethod::kOrdered},
    {qdr::WindowText::kMethodThreshold, qdr::DitherMethod::kThreshold},
};

std::wstring FileName(const std::wstring& path) { return std::wstring(common::NameAfterLastSlash(path)); }

// A whole number of dots, digits only.
bool ReadWidth(const std::wstring& text, int32_t& width) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of(L"0123456789") != std::wstring::npos) return false;
    width = qdr::WToI(U16(text));
    return width >= 1 && width <= qdr::kMaxPictureSide;
}

// A top-down DIB header with `bits` per pixel and, for one bit, white for 0 and black for 1
// (a set bit of the raster prints a dot).
struct DibHeader {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];

    DibHeader(int32_t width, int32_t height, WORD bits) : header{}, colours{{255, 255, 255, 0}, {0, 0, 0, 0}} {
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = -height;
        header.biPlanes = 1;
        header.biBitCount = bits;
        header.biCompression = BI_RGB;
        header.biClrUsed = bits == 1 ? 2 : 0;
    }
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

}  // namespace

// The result view: the dots at one pixel each on a grey ground, scrolled when they are larger
// than the view; or a line of text. The dialog owns it and keeps the dots alive while shown.
class CDotView {
public:
    static void Register() {
        static const ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = kDotViewClass;
            return RegisterClassW(&wc);
        }();
        (void)atom;
    }

    void Attach(HWND hwnd) {
        hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        Layout();
    }
    void Detach() {
        if (hwnd_) SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
    }
    void ShowDots(const qdr::MonoBitmap* dots, int32_t width) {
        dots_ = dots;
        width_ = width;
        message_.clear();
        Layout();
        Invalidate();
    }
    void ShowMessage(const std::wstring& text) {
        dots_ = nullptr;
        message_ = text;
        Layout();
        Invalidate();
    }

private:
    int ContentWidth() const { return dots_ ? width_ : 0; }
    int ContentHeight() const { return dots_ ? dots_->height : 0; }
    void Invalidate() const {
        if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
    }

    // Clamps the scroll position to the content and sets both scroll bars.
    void Layout() {
        if (!hwnd_) return;
        RECT client{};
        GetClientRect(hwnd_, &client);
        x_ = std::max(0, std::min(x_, ContentWidth() - static_cast<int>(client.right)));
        y_ = std::max(0, std::min(y_, ContentHeight() - static_cast<int>(client.bottom)));
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMax = std::max(0, ContentWidth() - 1);
        info.nPage = static_cast<UINT>(client.right);
        info.nPos = x_;
        SetScrollInfo(hwnd_, SB_HORZ, &info, TRUE);
        info.nMax = std::max(0, ContentHeight() - 1);
        info.nPage = static_cast<UINT>(client.bottom);
        info.nPos = y_;
        SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
    }

    void ScrollTo(int x, int y) {
        x_ = x;
        y_ = y;
        Layout();
        Invalidate();
    }

    // The position a scroll bar's request asks for.
    int Requested(int bar, int code, int position) const {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(hwnd_, bar, &info);
        const int line = winkit::ScalePx(kScrollLinePixelsAt96Dpi, winkit::WindowDpi(hwnd_)),
                  page = static_cast<int>(info.nPage);
        switch (code) {
            case SB_LINEUP:
                return position - line;
            case SB_LINEDOWN:
                return position + line;
            case SB_PAGEUP:
                return position - page;
            case SB_PAGEDOWN:
                return position + page;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                return info.nTrackPos;
            case SB_TOP:
                return 0;
            case SB_BOTTOM:
                return info.nMax;
            default:
                return position;
        }
    }

    void Paint() const {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        RECT client{};
        GetClientRect(hwnd_, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
        if (dots_) {
            // Centred while smaller than the view; the paper itself is white.
            const int left = std::max(0, (static_cast<int>(client.right) - width_) / 2) - x_;
            const int top = std::max(0, (static_cast<int>(client.bottom) - dots_->height) / 2) - y_;
            const DibHeader header(width_, dots_->height, 1);
            StretchDIBits(dc, left, top, width_, dots_->height, 0, 0, width_, dots_->height, dots_->raster.data(),
                          header.info(), DIB_RGB_COLORS, SRCCOPY);
        } else if (!message_.empty()) {
            HGDIOBJ font =
                SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(GetParent(hwnd_), WM_GETFONT, 0, 0)));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_WINDOW));
            RECT text = client;
            DrawTextW(dc, message_.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(dc, font);
        }
        EndPaint(hwnd_, &ps);
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<CDotView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!self) return DefWindowProcW(hwnd, id, wParam, lParam);
        switch (id) {
            case WM_ERASEBKGND:
                return 1;  // painted whole in WM_PAINT
            case WM_PAINT:
                self->Paint();
                return 0;
            case WM_SIZE:
                self->Layout();
                return 0;
            case WM_HSCROLL:
                self->ScrollTo(self->Requested(SB_HORZ, LOWORD(wParam), self->x_), self->y_);
                return 0;
            case WM_VSCROLL:
                self->ScrollTo(self->x_, self->Requested(SB_VERT, LOWORD(wParam), self->y_));
                return 0;
            case WM_MOUSEWHEEL: {
                const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
                const int step =
                    kLinesPerWheelNotch * winkit::ScalePx(kScrollLinePixelsAt96Dpi, winkit::WindowDpi(hwnd));
                self->ScrollTo(self->x_, self->y_ - notches * step);
                return 0;
            }
        }
        return DefWindowProcW(hwnd, id, wParam, lParam);
    }

    HWND hwnd_ = nullptr;
    const qdr::MonoBitmap* dots_ = nullptr;
    int32_t width_ = 0;
    std::wstring message_;
    int x_ = 0, y_ = 0;
};

CPictureDialog::CPictureDialog(std::wstring path, std::vector<uint8_t> file, std::u16string itemName,
                               const qdr::BitmapLimits& limits)
    : winkit::Dialog(IDD_PICTURE), path_(std::move(path)),
      file_(std::make_shared<const std::vector<uint8_t>>(std::move(file))), itemName_(std::move(itemName)),
      limits_(limits), view_(std::make_unique<CDotView>()) {
    CDotView::Register();
}

CPictureDialog::~CPictureDialog() = default;  // here, where CDotView is complete

std::wstring CPictureDialog::DefaultSavePath() const {
    const std::wstring_view name = common::NameAfterLastSlash(path_);
    const size_t dot = name.rfind(L'.');
    const std::wstring stem =
        dot != std::wstring_view::npos ? path_.substr(0, path_.size() - name.size() + dot) : path_;
    const std::wstring bmp = stem + L".bmp";
    // A BMP of more colours is not overwritten by default.
    return common::SamePath(U16(bmp), U16(path_)) ? stem + L"-1bit.bmp" : bmp;
}

bool CPictureDialog::ReadOptions(qdr::PictureOptions& options) const {
    const int method = winkit::ComboBox(GetDlgItem(hwnd(), IDC_PIC_METHOD)).Selection();
    options.method = kMethods[method >= 0 && method < 4 ? method : 0].method;
    options.threshold = static_cast<int32_t>(SendDlgItemMessageW(hwnd(), IDC_PIC_THRESHOLD, TBM_GETPOS, 0, 0));
    options.darkness =
        static_cast<int32_t>(SendDlgItemMessageW(hwnd(), IDC_PIC_DARKNESS, TBM_GETPOS, 0, 0)) + qdr::kMinDarkness;
    options.invert = winkit::Button(GetDlgItem(hwnd(), IDC_PIC_INVERT)).Check() == BST_CHECKED;
    return ReadWidth(winkit::Window(GetDlgItem(hwnd(), IDC_PIC_WIDTH)).Text(), options.width);
}

bool CPictureDialog::HandleMessage(const winkit::Message& m, LRESULT& result) {
    switch (m.id) {
        case WM_INITDIALOG:
            OnInitDialog();
            result = TRUE;
            return true;
        case WM_COMMAND:
            switch (m.CommandId()) {
                case IDC_PIC_WIDTH:
                    if (m.CommandCode() == CBN_SELCHANGE) {
                        // The edit field takes the list's text only after this notification.
                        winkit::ComboBox width(m.CommandControl());
                        SetWindowTextW(width.hwnd(), width.ItemText(width.Selection()).c_str());
                    }
                    if (m.CommandCode() == CBN_SELCHANGE || m.CommandCode() == CBN_EDITCHANGE) OnOptionsChanged();
                    result = 0;
                    return true;
                case IDC_PIC_METHOD:
                    if (m.CommandCode() == CBN_SELCHANGE) OnOptionsChanged();
                    result = 0;
                    return true;
                case IDC_PIC_INVERT:
                    if (m.CommandCode() == BN_CLICKED) OnOptionsChanged();
                    result = 0;
                    return true;
                case IDOK:
                    OnOk();
                    result = 0;
                    return true;
            }
            break;
        case WM_HSCROLL:
            if (m.lParam) OnOptionsChanged();  // a trackbar moved
            result = 0;
            return true;
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam);
            if (item.CtlID != IDC_PIC_ORIGINAL) break;
            DrawOriginal(item);
            result = TRUE;
            return true;
        }
        case kWorkerNews:
            OnWorkerNews();
            result = 0;
            return true;
        case WM_DESTROY:
            // The worker ends before the window it posts to; nothing it made outlives the dialog.
            worker_.reset();
            view_->Detach();
            break;
    }
    return winkit::Dialog::HandleMessage(m, result);
}

void CPictureDialog::OnInitDialog() {
    using qdr::WindowText;
    qdr::SetTexts(hwnd(), {{IDC_PIC_ORIGINAL_GROUP, WindowText::kPictureOriginal},
                           {IDC_PIC_WIDTH_LABEL, WindowText::kPictureWidth},
                           {IDC_PIC_METHOD_LABEL, WindowText::kPictureMethod},
                           {IDC_PIC_THRESHOLD_LABEL, WindowText::kPictureThreshold},
                           {IDC_PIC_DARKNESS_LABEL, WindowText::kPictureDarkness},
                           {IDC_PIC_INVERT, WindowText::kPictureInvert},
                           {IDC_PIC_RESULT_GROUP, WindowText::kPictureResult},
                           {IDOK, WindowText::kOk},
                           {IDCANCEL, WindowText::kCancel}});
    // A longer label takes room from the control beside it.
    qdr::FitLabelToText(hwnd(), IDC_PIC_WIDTH_LABEL, IDC_PIC_WIDTH);
    qdr::FitLabelToText(hwnd(), IDC_PIC_METHOD_LABEL, IDC_PIC_METHOD);
    qdr::FitLabelToText(hwnd(), IDC_PIC_THRESHOLD_LABEL, IDC_PIC_THRESHOLD);
    qdr::FitLabelToText(hwnd(), IDC_PIC_DARKNESS_LABEL, IDC_PIC_DARKNESS);
    SetWindowTextW(hwnd(), W(qdr::Format(WindowText::kPictureCaptionFor, {qdr::ItemDisplayName(itemName_)})));
    winkit::ComboBox width(GetDlgItem(hwnd(), IDC_PIC_WIDTH));
    for (int32_t dots : {qdr::kNarrowPaperDots, qdr::kWidePaperDots}) width.Add(std::to_wstring(dots));
    width.Select(0);
    width.Send(CB_LIMITTEXT, 6);
    winkit::ComboBox method(GetDlgItem(hwnd(), IDC_PIC_METHOD));
    for (const MethodChoice& choice : kMethods) method.Add(Wide(qdr::Tr(choice.name)));
    method.Select(0);
    SendDlgItemMessageW(hwnd(), IDC_PIC_THRESHOLD, TBM_SETRANGE, FALSE, MAKELPARAM(0, 255));
    SendDlgItemMessageW(hwnd(), IDC_PIC_THRESHOLD, TBM_SETPAGESIZE, 0, 16);
    SendDlgItemMessageW(hwnd(), IDC_PIC_THRESHOLD, TBM_SETPOS, TRUE, qdr::PictureOptions{}.threshold);
    // The darkness slider counts from 0: its position is the darkness plus 50.
    SendDlgItemMessageW(hwnd(), IDC_PIC_DARKNESS, TBM_SETRANGE, FALSE, MAKELPARAM(0, kDarknessSpan));
    SendDlgItemMessageW(hwnd(), IDC_PIC_DARKNESS, TBM_SETPAGESIZE, 0, 10);
    SendDlgItemMessageW(hwnd(), IDC_PIC_DARKNESS, TBM_SETPOS, TRUE, -qdr::kMinDarkness);
    SetDlgItemTextW(hwnd(), IDC_PIC_SOURCE, FileName(path_).c_str());

    view_->Attach(GetDlgItem(hwnd(), IDC_PIC_RESULT));
    view_->ShowMessage(Wide(qdr::Tr(qdr::WindowText::kPictureReading)));
    const RECT box = winkit::Window(GetDlgItem(hwnd(), IDC_PIC_ORIGINAL)).ClientRect();
    const HWND window = hwnd();
    const std::shared_ptr<const std::vector<uint8_t>> file = file_;
    worker_ = std::make_unique<qdr::PictureWorker>(
        [file](qdr::BgraPicture& picture, std::u16string& error, const qdr::CancelFlag& cancel) {
            return qdr::DecodePicture(file->data(), file->size(), picture, error, &cancel);
        },
        &limits_, box.right, box.bottom, [window] { PostMessageW(window, kWorkerNews, 0, 0); });
    OnOptionsChanged();
}

void CPictureDialog::ShowLine(int id, const std::u16string& text) const { SetDlgItemTextW(hwnd(), id, W(text)); }

void CPictureDialog::OnOptionsChanged() {
    qdr::PictureOptions options;
    optionsValid_ = ReadOptions(options);
    const bool threshold = options.method == qdr::DitherMethod::kThreshold;
    EnableWindow(GetDlgItem(hwnd(), IDC_PIC_THRESHOLD), threshold);
    EnableWindow(GetDlgItem(hwnd(), IDC_PIC_THRESHOLD_LABEL), threshold);
    EnableWindow(GetDlgItem(hwnd(), IDC_PIC_THRESHOLD_VALUE), threshold);
    ShowLine(IDC_PIC_THRESHOLD_VALUE, Decimal(options.threshold));
    ShowLine(IDC_PIC_DARKNESS_VALUE, (options.darkness > 0 ? u"+" : u"") + Decimal(options.darkness));
    if (!optionsValid_) {
        ShowLine(IDC_PIC_SIZE, qdr::Format(qdr::WindowText::kPictureBadWidth, {Decimal(qdr::kMaxPictureSide)}));
        ShowLine(IDC_PIC_FIT, u"");
        EnableWindow(GetDlgItem(hwnd(), IDOK), FALSE);
        return;
    }
    lastRequest_ = worker_->Request(options);
    EnableWindow(GetDlgItem(hwnd(), IDOK), sourceReady_);
}

void CPictureDialog::OnWorkerNews() {
    qdr::PictureUpdate update;
    while (worker_ && worker_->Take(update)) {
        if (update.readFinished) {
            sourceReady_ = update.sourceError.empty();
            sourceFailed_ = !sourceReady_;
            if (sourceReady_) {
                thumbnail_ = std::move(update.thumbnail);
                ShowLine(IDC_PIC_SOURCE, qdr::Format(qdr::WindowText::kPictureSource,
                                                     {U16(FileName(path_)), Decimal(update.sourceWidth),
                                                      Decimal(update.sourceHeight)}));
                InvalidateRect(GetDlgItem(hwnd(), IDC_PIC_ORIGINAL), nullptr, TRUE);
                if (shownRequest_ == 0) view_->ShowMessage(Wide(qdr::Tr(qdr::WindowText::kPictureConverting)));
            } else {
                view_->ShowMessage(Wide(update.sourceError));
                ShowLine(IDC_PIC_SIZE, qdr::Format(qdr::WindowText::kCannotConvertPicture, {update.sourceError}));
                ShowLine(IDC_PIC_FIT, u"");
            }
            EnableWindow(GetDlgItem(hwnd(), IDOK), sourceReady_ && optionsValid_);
        }
        if (update.hasResult && update.request > shownRequest_) {
            shown_ = std::move(update.result);
            shownRequest_ = update.request;
            shownCode_ = update.code;
            if (shownCode_ == qdr::kPictureOk) {
                view_->ShowDots(&shown_.dots, shown_.width);
                const std::u16string size = qdr::Format(
                    qdr::CodeText::kPictureResultSize,
                    {Decimal(shown_.width), Decimal(shown_.height), Decimal(static_cast<int64_t>(shown_.file.size()))});
                ShowLine(IDC_PIC_SIZE, qdr::Format(qdr::WindowText::kPictureSize, {size}));
                // The worker fitted the result to the item's limits: a result that would not fit
                // comes as kPictureCannotFit.
                const std::u16string item = qdr::ItemDisplayName(itemName_);
                std::u16string fit = qdr::Format(qdr::WindowText::kPictureFits, {item});
                if (shown_.askedWidth > shown_.width)
                    fit += qdr::Format(qdr::WindowText::kPictureNarrowed,
                                       {Decimal(shown_.askedWidth), Decimal(shown_.width)});
                ShowLine(IDC_PIC_FIT, fit);
            } else if (shownCode_ == qdr::kPictureNoMemory) {
                // Not a matter of fit: the next change of an option tries again.
                view_->ShowMessage(Wide(qdr::PictureResultText(shownCode_)));
                ShowLine(IDC_PIC_SIZE,
                         qdr::Format(qdr::WindowText::kCannotConvertPicture, {qdr::PictureResultText(shownCode_)}));
                ShowLine(IDC_PIC_FIT, u"");
            } else {
                view_->ShowMessage(Wide(qdr::PictureResultText(shownCode_)));
                ShowLine(IDC_PIC_SIZE, u"");
                ShowLine(IDC_PIC_FIT,
                         qdr::Format(qdr::WindowText::kPictureDoesNotFit,
                                     {qdr::ItemDisplayName(itemName_), qdr::PictureResultText(shownCode_)}));
            }
            if (ResultCurrent()) EnableWindow(GetDlgItem(hwnd(), IDOK), sourceReady_ && shownCode_ == qdr::kPictureOk);
        }
    }
    if (okWaiting_ && (ResultCurrent() || sourceFailed_)) {
        okWaiting_ = false;
        OnOk();
    }
}

void CPictureDialog::DrawOriginal(const DRAWITEMSTRUCT& item) const {
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    if (thumbnail_.pixels.empty()) return;
    const int width = item.rcItem.right - item.rcItem.left, height = item.rcItem.bottom - item.rcItem.top;
    const int left = item.rcItem.left + (width - thumbnail_.width) / 2;
    const int top = item.rcItem.top + (height - thumbnail_.height) / 2;
    const DibHeader header(thumbnail_.width, thumbnail_.height, 32);
    StretchDIBits(item.hDC, left, top, thumbnail_.width, thumbnail_.height, 0, 0, thumbnail_.width, thumbnail_.height,
                  thumbnail_.pixels.data(), header.info(), DIB_RGB_COLORS, SRCCOPY);
}

void CPictureDialog::OnOk() {
    if (!optionsValid_ || sourceFailed_) return;
    if (!sourceReady_ || !ResultCurrent()) {
        okWaiting_ = true;  // saved as soon as the result of the controls as they are arrives
        return;
    }
    if (shownCode_ != qdr::kPictureOk) return;
    if (Save()) End(IDOK);
}

bool CPictureDialog::Save() {
    std::vector<wchar_t> name(32768, L'\0');
    const std::wstring suggested = DefaultSavePath();
    std::copy_n(suggested.begin(), std::min(suggested.size(), name.size() - 1), name.begin());
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd();
    const std::wstring filter = qdr::FileFilter({{qdr::WindowText::kSaveBitmapFilter, L"*.bmp"}});
    const std::wstring title = Wide(qdr::Tr(qdr::WindowText::kSaveBitmapTitle));
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = static_cast<DWORD>(name.size());
    ofn.lpstrDefExt = L"bmp";
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&ofn) || name[0] == 0) return false;  // stays open: another place, or 取消
    const std::wstring path(name.data());
    const std::string_view bytes(reinterpret_cast<const char*>(shown_.file.data()), shown_.file.size());
    if (!qdr::WriteFileReplacing(U16(path), bytes)) {
        MessageBoxW(hwnd(), W(qdr::Format(qdr::WindowText::kCannotWriteFile, {U16(path)})),
                    W(qdr::Tr(qdr::WindowText::kPictureCaption)), MB_OK | MB_ICONERROR);
        return false;
    }
    savedPath_ = path;
    return true;
}
