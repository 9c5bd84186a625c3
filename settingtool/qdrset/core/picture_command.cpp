#include "qdrset/core/picture_command.h"

#include "core/bitmap.h"
#include "core/catalog_texts.h"
#include "core/decimal.h"
#include "core/text.h"
#include "core/texts.h"
#include "qdrset/core/cli.h"

namespace qdr::cli {

using common::Decimal;

int PictureCommand(const CommandLine& command, const SettingCatalog& catalog, const PictureReader& read,
                   const FileWriter& write, std::u16string& out, std::u16string& err) {
    const BitmapLimits* fit = nullptr;
    std::u16string fitName;
    if (!command.fitItem.empty()) {
        const SettingItem* item = FindItemByAnyName(catalog, command.fitItem, fitName);
        fit = item ? BitmapLimitsForItemType(item->type) : nullptr;
        if (!fit) {
            std::u16string items;
            for (const auto& [name, each] : catalog)
                if (BitmapLimitsForItemType(each.type)) items += (items.empty() ? u"" : u", ") + ItemDisplayName(name);
            err = Format(CodeText::kNotPictureItem, {Quoted(command.fitItem), items}) + u"\n";
            return kExitUsage;
        }
    }
    BgraPicture picture;
    std::u16string error;
    if (!read(command.pictureIn, picture, error)) {
        err = Format(CodeText::kPictureCannotReadIn, {command.pictureIn, error}) + u"\n";
        return kExitUsage;
    }
    PictureResult result;
    const int code = ConvertPicture(picture.pixels.data(), picture.width, picture.height, command.picture, fit, result);
    if (code != kPictureOk) {
        err = Format(CodeText::kPictureCannotConvertIn, {command.pictureIn, PictureResultText(code)}) + u"\n";
        return kExitUsage;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(result.file.data()), result.file.size());
    if (!write(command.pictureOut, bytes)) {
        err = Format(CodeText::kPictureCannotWrite, {command.pictureOut}) + u"\n";
        return kExitUsage;
    }
    out = Format(CodeText::kPictureWritten, {command.pictureOut, Decimal(result.width), Decimal(result.height),
                                             Decimal(static_cast<int64_t>(result.file.size()))});
    if (result.askedWidth > result.width)
        out += Format(CodeText::kPictureShrunk, {Decimal(result.askedWidth), ItemDisplayName(fitName)});
    out += u"\n";
    // Each picture item: whether the bitmap conversion takes the file with the item's limits.
    for (const auto& [name, item] : catalog) {
        const BitmapLimits* limits = BitmapLimitsForItemType(item.type);
        if (!limits) continue;
        MonoBitmap converted;
        const int fits = ConvertBitmapFile(result.file.data(), result.file.size(), *limits, converted);
        // The item column keeps the catalogue's name, for scripts.
        out += name + u"\t" +
               (fits == kBitmapOk ? Tr(CodeText::kPictureFits)
                                  : Format(CodeText::kPictureDoesNotFit, {BitmapResultText(fits)})) +
               u"\n";
    }
    return kExitOk;
}

}  // namespace qdr::cli
