#include "app/item_panel.h"

#include <commdlg.h>

#include <algorithm>

#include "app/picture_dialog.h"
#include "app/resource.h"
#include "app/window_texts.h"
#include "core/catalog_texts.h"
#include "core/panel_model.h"
#include "core/picture_file.h"
#include "core/texts.h"
#include "win/app_messages.h"
#include "win/file_io.h"
#include "winkit/controls.h"
#include "winkit/dpi.h"
#include "winkit/wide.h"

using qdr::PanelPlacement;

namespace {

// A label leaves the control beside it at least this much of the panel (96-DPI pixels).
constexpr int kWidestLabelRight = 200;
// Where the layout puts a label's edges.
constexpr int kLabelLeft = 10;
constexpr int kLayoutLabelRight = 110;

}  // namespace

CDlgSetting::CDlgSetting() : winkit::Dialog(IDD_PANEL) {}

CDlgSetting::~CDlgSetting() { Destroy(); }

void CDlgSetting::SetItem(const std::u16string& name, const qdr::SettingItem& item) {
    itemName_ = name;
    item_ = item;
}

bool CDlgSetting::HandleMessage(const winkit::Message& m, LRESULT& result) {
    switch (m.id) {
        case WM_INITDIALOG:
            OnInitDialog();
            result = TRUE;
            return true;
        case WM_COMMAND:
            if (m.CommandId() == qdr::kBrowseButtonId && m.CommandCode() == BN_CLICKED) {
                OnBrowse();
                result = 0;
                return true;
            }
            // The panel has no Enter and Escape of its own: they must not end it.
            if (m.CommandId() == IDOK || m.CommandId() == IDCANCEL) {
                result = 0;
                return true;
            }
            break;
        case WM_DRAWITEM: {
            const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam);
            if (picture_ && draw->hwndItem == picture_->hwnd()) {
                picture_->DrawItem(*draw);
                result = TRUE;
                return true;
            }
            break;
        }
    }
    return winkit::Dialog::HandleMessage(m, result);
}

// The control goes where the layout says at 96 DPI; LayOut puts it where it belongs.
HWND CDlgSetting::MakeControl(const wchar_t* cls, const std::wstring& text, DWORD style, const qdr::PanelRect& r,
                              int id) {
    return CreateWindowExW(0, cls, text.c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd(),
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

// Face 宋体, 14 pixels high at 96 DPI, normal weight, character set 0, a Swiss-family font.
HFONT CDlgSetting::LabelFont(UINT dpi) {
    return CreateFontW(winkit::ScalePx(14, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"宋体");
}

void CDlgSetting::LayOut(UINT dpi) {
    if (dpi == 0) dpi = dialogFontDpi_;
    winkit::UniqueGdiObject font(LabelFont(dpi));
    winkit::UniqueGdiObject scaledDialogFont(
        dpi == dialogFontDpi_ ? nullptr : winkit::ScaledFont(dialogFont_, dialogFontDpi_, dpi));
    const HFONT dialogFont = scaledDialogFont ? static_cast<HFONT>(scaledDialogFont.get()) : dialogFont_;
    for (const Placed& p : placed_) {
        const RECT r = winkit::ScaleRect(RECT{p.rect.left, p.rect.top, p.rect.right, p.rect.bottom}, dpi);
        MoveWindow(p.hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        // The entry field has the dialog's font; the preview draws a picture and has none.
        if (p.kind == PanelPlacement::kEdit) {
            SendMessageW(p.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), FALSE);
        } else if (p.kind != PanelPlacement::kPicture) {
            SendMessageW(p.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
        }
    }
    // The controls hold the new fonts now; the old ones can go.
    font_ = std::move(font);
    scaledDialogFont_ = std::move(scaledDialogFont);
    dpi_ = dpi;
    InvalidateRect(hwnd(), nullptr, TRUE);
}

void CDlgSetting::OnInitDialog() {
    // The main window lays its panels out itself when the DPI changes.
    winkit::KeepDialogLayoutOnDpiChange(hwnd());
    dialogFont_ = reinterpret_cast<HFONT>(SendMessageW(hwnd(), WM_GETFONT, 0, 0));
    dialogFontDpi_ = winkit::WindowDpi(hwnd());

    const qdr::PanelLayout layout = ShownLayout(itemName_, item_);
    lists_ = qdr::BuildChoiceLists(item_);
    const std::vector<qdr::ChoiceList>& lists = lists_;
    size_t nextList = 0;
    for (const PanelPlacement& p : layout.placements) {
        const std::wstring text = winkit::Wide(p.text);
        HWND control = nullptr;
        switch (p.kind) {
            case PanelPlacement::kLabel:
                control = MakeControl(L"STATIC", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP, p.rect, 0);
                break;
            case PanelPlacement::kEdit: {
                HWND e = control = MakeControl(
                    L"EDIT", text, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_MULTILINE, p.rect, 0);
                const qdr::SettingControl& c = item_.controls[p.control];
                edit_ = std::make_unique<CMyEdit>();
                edit_->Attach(e);
                edit_->Configure(c.edittype == 1 ? 1 : 0, c.max, c.min, c.length, c.maxlength, c.minlength);
                break;
            }
            case PanelPlacement::kTip:
                control = MakeControl(L"STATIC", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | SS_LEFT, p.rect, 0);
                break;
            case PanelPlacement::kList: {
                HWND list = control = MakeControl(
                    L"COMBOBOX", L"",
                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS, p.rect, 0);
                choiceLists_.push_back(list);
                if (nextList < lists.size()) {
                    winkit::ComboBox combo(list);
                    for (const qdr::ChoiceOption& o : lists[nextList].options)
                        combo.Add(winkit::Wide(o.control < item_.controls.size()
                                                   ? qdr::ControlName(itemName_, o.control, item_.controls[o.control])
                                                   : o.name));
                    combo.Select(lists[nextList].selected);
                    ++nextList;
                }
                break;
            }
            case PanelPlacement::kButton:
                control =
                    MakeControl(L"BUTTON", text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, p.rect, qdr::kBrowseButtonId);
                break;
            case PanelPlacement::kPicture: {
                HWND s = control =
                    MakeControl(L"STATIC", text, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, p.rect, 0);
                picture_ = std::make_unique<CPictureCtrl>();
                picture_->Attach(s);
                break;
            }
        }
        if (control) placed_.push_back({control, p.kind, p.rect, p.control});
    }
    contentHeight_ = layout.contentHeight;
    LayOut(dpi_);
}

namespace {

// What a control of the layout shows, in the user's language.
std::u16string ShownText(const std::u16string& name, const qdr::SettingItem& item, const qdr::PanelPlacement& p) {
    if (p.control >= item.controls.size()) return p.text;
    const qdr::SettingControl& c = item.controls[p.control];
    switch (p.kind) {
        case PanelPlacement::kLabel:
            return qdr::ControlLabel(name, p.control, c) + u":";
        case PanelPlacement::kTip:
        case PanelPlacement::kButton:
        case PanelPlacement::kPicture:
            return c.name.empty() ? p.text : qdr::ControlName(name, p.control, c);
        case PanelPlacement::kEdit:  // the item's value, as entered
        case PanelPlacement::kList:  // filled with the entries below
            break;
    }
    return p.text;
}

// The size of a text in the labels' font at 96 DPI: on one line, or wrapped at `width`.
SIZE TextSize(HDC dc, const std::u16string& text, int width) {
    RECT r{0, 0, width, 0};
    DrawTextW(dc, winkit::W(text), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_NOPREFIX | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    return SIZE{r.right, r.bottom};
}

// Room for the font at another DPI, whose widths do not grow exactly with it.
int WithRoom(int px) { return px + px / 10 + 2; }

}  // namespace

// The layout's label column is 100 pixels wide and a tip's row height follows the number of
// characters of the catalogue's own text. Where English labels are longer, the column widens
// to hold the longest (the controls beside the labels give up the room), and an English tip
// that needs more lines than its row has makes the row taller, moving what follows down.
qdr::PanelLayout CDlgSetting::ShownLayout(const std::u16string& name, const qdr::SettingItem& item) {
    qdr::PanelLayout layout = qdr::LayOutPanel(item);
    for (PanelPlacement& p : layout.placements) p.text = ShownText(name, item, p);
    if (!qdr::EnglishTexts()) return layout;  // the layout is made for these

    HDC dc = GetDC(nullptr);
    winkit::UniqueGdiObject font(LabelFont(winkit::kDefaultDpi));
    const HGDIOBJ old = SelectObject(dc, font.get());
    int labelRight = 0;
    bool labels = false;
    for (const PanelPlacement& p : layout.placements) {
        if (p.kind != PanelPlacement::kLabel) continue;
        labels = true;
        const int wanted = p.rect.left + WithRoom(TextSize(dc, p.text, 0).cx);
        if (wanted > p.rect.right) labelRight = std::max(labelRight, wanted);
    }
    // Every panel's column as wide as the widest label of the English table needs, so that the
    // panels stacked in the column line up.
    if (labels) {
        for (const qdr::CatalogItemEnglish& row : qdr::CatalogItemsEnglish())
            for (const qdr::CatalogControlEnglish& c : row.controls)
                if (c.field == qdr::CatalogField::kLabel)
                    labelRight = std::max(
                        labelRight, kLabelLeft + WithRoom(TextSize(dc, qdr::ShownEnglish(c.english) + u":", 0).cx));
    }
    labelRight = std::min(labelRight, kWidestLabelRight);
    if (labelRight <= kLayoutLabelRight) labelRight = 0;  // the layout's column holds them
    int shift = 0;                                        // how far the rows below a taller tip move down
    for (size_t i = 0; i < layout.placements.size(); ++i) {
        PanelPlacement& p = layout.placements[i];
        p.rect.top += shift;
        p.rect.bottom += shift;
        if (p.kind == PanelPlacement::kLabel && labelRight > 0) {
            p.rect.right = labelRight;
            if (i + 1 < layout.placements.size() && layout.placements[i + 1].control == p.control)
                layout.placements[i + 1].rect.left = labelRight;
        } else if (p.kind == PanelPlacement::kTip) {
            // Wrapped a little narrower than the tip is, for the same reason.
            const int width = p.rect.right - p.rect.left;
            const int needed = WithRoom(TextSize(dc, p.text, width - width / 10).cy);
            if (needed > p.rect.bottom - p.rect.top) {
                const int taller = needed - (p.rect.bottom - p.rect.top);
                p.rect.bottom += taller;
                shift += taller;
                layout.contentHeight += taller;
            }
        }
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return layout;
}

qdr::PanelEntry CDlgSetting::Entry() const {
    qdr::PanelEntry entry;
    if (edit_) entry.editText = winkit::U16(winkit::Window(edit_->hwnd()).Text());
    // A list's entry by its catalogue name, whatever language the list shows.
    for (size_t i = 0; i < choiceLists_.size(); ++i) {
        const int selected = winkit::ComboBox(choiceLists_[i]).Selection();
        const std::vector<qdr::ChoiceOption>* options = i < lists_.size() ? &lists_[i].options : nullptr;
        entry.choices.push_back(options && selected >= 0 && selected < static_cast<int>(options->size())
                                    ? (*options)[static_cast<size_t>(selected)].name
                                    : std::u16string());
    }
    if (bitmapLoaded_) entry.bitmap = &bitmap_;
    return entry;
}

qdr::CollectResult CDlgSetting::CollectValue() { return qdr::CollectValue(item_, Entry()); }

void CDlgSetting::Fill(const qdr::PanelState& state) {
    for (size_t i = 0; i < choiceLists_.size() && i < state.lists.size(); ++i)
        winkit::ComboBox(choiceLists_[i]).Select(state.lists[i].selected);
    if (edit_) SetWindowTextW(edit_->hwnd(), winkit::W(state.editText));
    if (state.hasBitmap) LoadBitmapFile(winkit::Wide(state.bitmapPath));
}

void CDlgSetting::Status(std::u16string_view text) const {
    const std::u16string line(text);
    SendMessageW(GetParent(hwnd()), qdr::WM_APP_LOG, reinterpret_cast<WPARAM>(line.c_str()), 0);
}

int CDlgSetting::ConvertBitmapFile(const uint8_t* file, size_t length, const qdr::BitmapLimits& limits) {
    const int result = qdr::ConvertBitmapFile(file, length, limits, bitmap_);
    if (result != qdr::kBitmapOk) Status(qdr::BitmapResultText(result));
    return result;
}

void CDlgSetting::OnBrowse() {
    wchar_t path[MAX_PATH] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd();
    const std::wstring filter =
        qdr::FileFilter({{qdr::WindowText::kBitmapFilter, L"*.BMP"},
                         {qdr::WindowText::kPictureFilter, L"*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.tif;*.tiff"}});
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = L"BMP";
    ofn.Flags = OFN_EXPLORER;
    if (!GetOpenFileNameW(&ofn) || path[0] == 0) return;  // cancelled: nothing changes
    LoadPictureFile(path);
}

bool CDlgSetting::ReadChosenFile(const std::wstring& path, std::vector<uint8_t>& bytes) const {
    // Read whole inside the window procedure: a file that no item takes is not read at all.
    if (qdr::FileLargerThan(winkit::U16(path), qdr::kMaxPictureFileBytes)) {
        Status(qdr::Format(qdr::WindowText::kPictureFileTooLarge, {winkit::U16(path)}));
        return false;
    }
    if (qdr::ReadWholeFile(winkit::U16(path), bytes)) return true;
    Status(qdr::Format(qdr::CodeText::kFileCannotRead, {winkit::U16(path)}));
    return false;
}

void CDlgSetting::LoadPictureFile(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    if (!ReadChosenFile(path, bytes)) return;
    const qdr::BitmapLimits* limits = qdr::BitmapLimitsForItemType(item_.type);
    if (!limits || qdr::IsMonochromeBitmapFile(bytes.data(), bytes.size())) {
        LoadBitmapBytes(path, bytes);
        return;
    }
    // Any other picture is converted first; its headers are read before the dialog opens.
    const qdr::PictureFileInfo info = qdr::ProbePictureFile(bytes.data(), bytes.size());
    if (info.status == qdr::kPictureFileOk) {
        CPictureDialog dialog(path, bytes, itemName_, *limits);
        if (dialog.DoModal(GetAncestor(hwnd(), GA_ROOT)) == IDOK) {
            LoadBitmapBytes(dialog.SavedPath(), dialog.Result().file);  // the bytes just saved there
            return;
        }
    }
    LoadBitmapBytes(path, bytes);  // the refusal of today's conversion: "该功能仅支持单色位图！" and the like
    if (info.status != qdr::kPictureFileOk)
        Status(qdr::Format(qdr::WindowText::kCannotConvertPicture, {qdr::PictureFileStatusText(info)}));
}

void CDlgSetting::LoadBitmapFile(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    if (ReadChosenFile(path, bytes)) LoadBitmapBytes(path, bytes);
}

void CDlgSetting::LoadBitmapBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    bitmapLoaded_ = 0;
    const qdr::BitmapLimits* limits = qdr::BitmapLimitsForItemType(item_.type);
    if (!limits) return;
    if (ConvertBitmapFile(bytes.data(), bytes.size(), *limits) != qdr::kBitmapOk) return;
    bitmapLoaded_ = 1;
    bitmapPath_ = path;
    if (qdr::PaletteLightFirst(bytes.data(), bytes.size())) Status(qdr::Tr(qdr::CodeText::kBitmapInvertedPalette));
    if (picture_) picture_->LoadFromFile(path);
}
