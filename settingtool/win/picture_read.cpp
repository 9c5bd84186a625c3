#include "win/picture_read.h"

#include <windows.h>
#include <objbase.h>
#include <propidl.h>
#include <wincodec.h>

#include <cwchar>
#include <new>
#include <vector>

#include "core/picture_file.h"
#include "core/texts.h"
#include "win/file_io.h"
#include "winkit/wide.h"

namespace qdr {
namespace {

// Rows copied per call to the decoder: between two bands the cancel flag is looked at.
constexpr UINT kBandRows = 256;

// Owns one COM interface pointer.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T** put() {
        if (p_) p_->Release();
        p_ = nullptr;
        return &p_;
    }

private:
    T* p_ = nullptr;
};

// COM for the length of a call. A thread that already has COM in another apartment keeps it
// (RPC_E_CHANGED_MODE); WIC's objects work in either.
class ComScope {
public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT hr_;
};

std::u16string Hex(HRESULT hr) {
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return winkit::U16(text);
}

std::u16string DecodeError(HRESULT hr) {
    if (hr == E_OUTOFMEMORY) return Tr(CodeText::kPictureNoMemoryRead);
    if (hr == WINCODEC_ERR_COMPONENTNOTFOUND) return Format(CodeText::kPictureNoCodec, {Hex(hr)});
    return Format(CodeText::kPictureCannotDecode, {Hex(hr)});
}

const GUID& ContainerOf(PictureFormat format) {
    switch (format) {
        case PictureFormat::kPng:
            return GUID_ContainerFormatPng;
        case PictureFormat::kJpeg:
            return GUID_ContainerFormatJpeg;
        case PictureFormat::kGif:
            return GUID_ContainerFormatGif;
        case PictureFormat::kBmp:
            return GUID_ContainerFormatBmp;
        case PictureFormat::kTiff:
            return GUID_ContainerFormatTiff;
        case PictureFormat::kIco:
        default:
            return GUID_ContainerFormatIco;
    }
}

// The EXIF orientation (1..8) that the decoder reports for the frame; 1 when none.
int Orientation(IWICBitmapFrameDecode* frame) {
    ComPtr<IWICMetadataQueryReader> reader;
    if (FAILED(frame->GetMetadataQueryReader(reader.put())) || !reader.get()) return 1;
    // The property system's name first (Windows); then the tag's place in JPEG and TIFF files.
    for (const wchar_t* name : {L"System.Photo.Orientation", L"/app1/ifd/{ushort=274}", L"/ifd/{ushort=274}"}) {
        PROPVARIANT value;
        PropVariantInit(&value);
        const HRESULT hr = reader->GetMetadataByName(name, &value);
        const int orientation = SUCCEEDED(hr) && value.vt == VT_UI2 ? value.uiVal : 0;
        PropVariantClear(&value);
        if (orientation >= 1 && orientation <= 8) return orientation;
    }
    return 1;
}

bool Decode(const uint8_t* bytes, size_t length, const PictureFileInfo& info, BgraPicture& out, std::u16string& error,
            const CancelFlag* cancel) {
    ComScope com;
    if (!com.usable()) {
        error = Tr(CodeText::kPictureNoImagingCom);
        return false;
    }
    ComPtr<IWICImagingFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(factory.put()));
    if (FAILED(hr)) {
        error = Format(CodeText::kPictureNoImaging, {Hex(hr)});
        return false;
    }
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    if (SUCCEEDED(hr = factory->CreateStream(stream.put())))
        hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(length));
    // The decoder of the format the headers showed, not whichever one claims the bytes.
    if (SUCCEEDED(hr)) hr = factory->CreateDecoder(ContainerOf(info.format), nullptr, decoder.put());
    if (SUCCEEDED(hr)) hr = decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand);
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(info.frame, frame.put());
    UINT width = 0, height = 0;
    if (SUCCEEDED(hr)) hr = frame->GetSize(&width, &height);
    if (FAILED(hr)) {
        error = DecodeError(hr);
        return false;
    }
    if (!PictureSizeAllowed(width, height)) {
        PictureFileInfo large = info;
        large.status = kPictureFileTooLarge;
        large.width = static_cast<int32_t>(width > INT32_MAX ? INT32_MAX : width);
        large.height = static_cast<int32_t>(height > INT32_MAX ? INT32_MAX : height);
        error = PictureFileStatusText(large);
        return false;
    }
    if (SUCCEEDED(hr = factory->CreateFormatConverter(converter.put())))
        hr = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
    if (FAILED(hr)) {
        error = DecodeError(hr);
        return false;
    }
    BgraPicture picture;
    picture.width = static_cast<int32_t>(width);
    picture.height = static_cast<int32_t>(height);
    const UINT stride = width * 4;
    picture.pixels.resize(static_cast<size_t>(stride) * height);
    for (UINT y = 0; y < height; y += kBandRows) {
        if (cancel && cancel->load()) {
            error = Tr(CodeText::kPictureCancelled);
            return false;
        }
        const UINT rows = height - y < kBandRows ? height - y : kBandRows;
        const WICRect band{0, static_cast<INT>(y), static_cast<INT>(width), static_cast<INT>(rows)};
        hr = converter->CopyPixels(&band, stride, stride * rows,
                                   picture.pixels.data() + static_cast<size_t>(y) * stride);
        if (FAILED(hr)) {
            error = DecodeError(hr);
            return false;
        }
    }
    ApplyOrientation(picture, Orientation(frame.get()));
    out = std::move(picture);
    return true;
}

}  // namespace

bool DecodePicture(const uint8_t* bytes, size_t length, BgraPicture& out, std::u16string& error,
                   const CancelFlag* cancel) {
    const PictureFileInfo info = ProbePictureFile(bytes, length);
    if (info.status != kPictureFileOk) {
        error = PictureFileStatusText(info);
        return false;
    }
    if (length > MAXDWORD) {
        error = Tr(CodeText::kPictureFileTooLarge);
        return false;
    }
    try {
        return Decode(bytes, length, info, out, error, cancel);
    } catch (const std::bad_alloc&) {
        error = Tr(CodeText::kPictureNoMemoryRead);
        return false;
    }
}

bool ReadPicture(const std::u16string& path, BgraPicture& out, std::u16string& error, const CancelFlag* cancel) {
    std::vector<uint8_t> bytes;
    try {
        if (!ReadWholeFile(path, bytes)) {
            error = Format(CodeText::kFileCannotRead, {path});
            return false;
        }
    } catch (const std::bad_alloc&) {
        error = Format(CodeText::kFileNoMemory, {path});
        return false;
    }
    return DecodePicture(bytes.data(), bytes.size(), out, error, cancel);
}

}  // namespace qdr
