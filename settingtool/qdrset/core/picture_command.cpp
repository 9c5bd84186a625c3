#include "qdrset/core/picture_command.h"

#include "core/bitmap.h"
#include "core/decimal.h"
#include "core/text.h"
#include "qdrset/core/cli.h"

namespace qdr::cli {

using common::Decimal;

int PictureCommand(const CommandLine& command, const SettingCatalog& catalog, const PictureReader& read,
                   const FileWriter& write, std::u16string& out, std::u16string& err) {
    const std::u16string lead = u"qdrset picture: ";
    const BitmapLimits* fit = nullptr;
    if (!command.fitItem.empty()) {
        const SettingItem* item = catalog.Find(command.fitItem);
        fit = item ? BitmapLimitsForItemType(item->type) : nullptr;
        if (!fit) {
            std::u16string items;
            for (const auto& [name, each] : catalog)
                if (BitmapLimitsForItemType(each.type)) items += (items.empty() ? u"" : u", ") + name;
            err = lead + Quoted(command.fitItem) + u" is not a picture item (" + items + u")\n";
            return kExitUsage;
        }
    }
    BgraPicture picture;
    std::u16string error;
    if (!read(command.pictureIn, picture, error)) {
        err = lead + u"cannot read " + command.pictureIn + u": " + error + u"\n";
        return kExitFileFailed;
    }
    PictureResult result;
    const int code = ConvertPicture(picture.pixels.data(), picture.width, picture.height, command.picture, fit, result);
    if (code != kPictureOk) {
        err = lead + u"cannot convert " + command.pictureIn + u": " + PictureResultText(code) + u"\n";
        return kExitUsage;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(result.file.data()), result.file.size());
    if (!write(command.pictureOut, bytes)) {
        err = lead + u"cannot write " + command.pictureOut + u"\n";
        return kExitFileFailed;
    }
    out = command.pictureOut + u": " + Decimal(result.width) + u" x " + Decimal(result.height) + u" dots, " +
          Decimal(static_cast<int64_t>(result.file.size())) + u" bytes";
    if (result.askedWidth > result.width)
        out += u" (shrunk from " + Decimal(result.askedWidth) + u" dots wide to fit " + command.fitItem + u")";
    out += u"\n";
    // Each picture item: whether the bitmap conversion takes the file with the item's limits.
    for (const auto& [name, item] : catalog) {
        const BitmapLimits* limits = BitmapLimitsForItemType(item.type);
        if (!limits) continue;
        MonoBitmap converted;
        const int fits = ConvertBitmapFile(result.file.data(), result.file.size(), *limits, converted);
        out += name +
               (fits == kBitmapOk ? u"\tfits\n" : u"\tdoes not fit: " + std::u16string(BitmapResultText(fits)) + u"\n");
    }
    return kExitOk;
}

}  // namespace qdr::cli
