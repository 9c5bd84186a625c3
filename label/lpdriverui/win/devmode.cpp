// The driver's DEVMODE requests: the portable rules over config.ini of the printer driver
// directory and the debugger.
#include <string>

#include "core/oem_devmode.h"
#include "intrface/debug.h"
#include "intrface/intrface.h"
#include "win/pages.h"
#include "winkit/wide.h"

namespace {

class WinDevmodeEnv : public lpui::DevmodeEnv {
public:
    std::u16string ReadPaperValue(std::u16string_view key) override {
        // Read afresh on every request: the file belongs to the driver package.
        if (!dirKnown_) {
            dir_ = PrinterDriverDirectory();
            dirKnown_ = true;
        }
        // Without a driver directory there is no file to read.
        if (dir_.empty()) return u"0";
        const std::wstring path = dir_ + L"\\config.ini";
        const std::wstring name(key.begin(), key.end());
        WCHAR value[260] = L"";
        GetPrivateProfileStringW(L"Paper", name.c_str(), L"0", value, ARRAYSIZE(value), path.c_str());
        return winkit::U16(value);
    }
    void Trace(int level, std::u16string_view line) override {
        const std::wstring text(line.begin(), line.end());
        OEM_TRACE(level, L"%ls", text.c_str());
    }
    void TraceNarrow(int level, std::string_view line) override {
        const std::string text(line);
        OEM_TRACE_A(level, "%s", text.c_str());
    }

private:
    bool dirKnown_ = false;
    std::wstring dir_;
};

}  // namespace

HRESULT hrOEMDevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) {
    WinDevmodeEnv env;
    lpui::DevmodeRequest request{};
    if (pOemDMParam != nullptr) {
        request.publicDmIn = pOemDMParam->pPublicDMIn;
        request.oemIn = static_cast<const lpui::OemDevmode*>(pOemDMParam->pOEMDMIn);
        request.oemOut = static_cast<lpui::OemDevmode*>(pOemDMParam->pOEMDMOut);
        request.cbBufSize = pOemDMParam->cbBufSize;
    }
    if (!lpui::HandleDevMode(dwMode, pOemDMParam != nullptr ? &request : nullptr, env)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    pOemDMParam->cbBufSize = request.cbBufSize;
    return S_OK;
}
