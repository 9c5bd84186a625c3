#include "qdrset/core/cli.h"

#include "core/bitmap.h"
#include "core/catalog_texts.h"
#include "core/command.h"
#include "core/decimal.h"
#include "core/panel_model.h"
#include "core/text.h"
#include "core/texts.h"

namespace qdr::cli {

std::u16string ListText(const SettingCatalog& catalog) {
    std::u16string out;
    for (const auto& [name, item] : catalog) {
        out += item.contextName + u"\t" + name + u"\t" + common::Decimal(item.type) + u"\t" +
               common::Decimal(item.setmode) + u"\t" + item.hide + u"\t" + std::u16string(EnglishItemName(name)) +
               u"\n";
    }
    return out;
}

namespace {

// A catalogue text as people read it: the current language's, then the other one's where it
// differs ("“第二张” (“Bitmap 2”)", or "“Bitmap 2” (“第二张”)" in English).
std::u16string BothLanguages(std::u16string_view catalogText, std::u16string_view english) {
    const bool same = catalogText == english;
    if (EnglishTexts()) return Quoted(ShownEnglish(english)) + (same ? u"" : u" (" + Quoted(catalogText) + u")");
    return Quoted(catalogText) + (same ? u"" : u" (" + Quoted(english) + u")");
}

}  // namespace

std::u16string ShowText(const std::u16string& name, const SettingItem& item) {
    using common::Decimal;
    std::u16string out;
    auto line = [&out](const std::u16string& text) { out += text + u"\n"; };
    line(Format(CodeText::kShowItem, {name}));
    line(Format(CodeText::kShowEnglishName, {EnglishItemName(name)}));
    line(Format(CodeText::kShowContext, {ContextDisplayName(item.contextName)}));
    line(Format(CodeText::kShowType, {Decimal(item.type)}));
    line(Tr(item.setmode != 0 ? CodeText::kShowSentInSettingMode : CodeText::kShowSentAfterSettingMode));
    if (item.Hidden()) line(Tr(CodeText::kShowHidden));

    for (const ChoiceList& list : BuildChoiceLists(item)) {
        const size_t head = list.options.empty() ? 0 : list.options[0].control;
        std::u16string selected = Tr(CodeText::kShowNoDefault);
        if (list.selected >= 0) {
            const ChoiceOption& o = list.options[static_cast<size_t>(list.selected)];
            selected = Quoted(ControlDisplayText(name, o.control, CatalogField::kName, o.name));
        }
        line(Format(CodeText::kShowList,
                    {Quoted(ControlDisplayText(name, head, CatalogField::kLabel, list.label)), selected}));
        for (const ChoiceOption& o : list.options)
            line(u"  " + BothLanguages(o.name, EnglishControlText(name, o.control, CatalogField::kName, o.name)) +
                 u" = " + o.cmd);
    }
    for (size_t i = 0; i < item.controls.size(); ++i) {
        const SettingControl& edit = item.controls[i];
        if (&edit != FindEditControl(item)) continue;
        const EditConfig c = EditConfigFor(edit);
        std::u16string text = Format(c.mode == 1 ? CodeText::kShowEntryDigits : CodeText::kShowEntryText,
                                     {Quoted(ControlLabel(name, i, edit))});
        if (c.min != 0 || c.max != 0) text += Format(CodeText::kShowValueRange, {Decimal(c.min), Decimal(c.max)});
        if (c.length != 0) text += Format(CodeText::kShowExactLength, {Decimal(c.length)});
        if (c.minlength != 0 || c.maxlength != 0)
            text += Format(CodeText::kShowLengthRange, {Decimal(c.minlength), Decimal(c.maxlength)});
        line(text);
    }
    if (const BitmapLimits* limits = BitmapLimitsForItemType(item.type)) {
        line(Format(CodeText::kShowBitmap, {Decimal(limits->maxFileBytes), Decimal(limits->maxStride),
                                            Decimal(int64_t{limits->maxStride} * 8), Decimal(limits->maxRows)}));
    }
    for (size_t i = 0; i < item.controls.size(); ++i)
        if (item.controls[i].type == ControlKind::kTip)
            line(Format(CodeText::kShowTip, {ControlName(name, i, item.controls[i])}));

    // In English the item's English name, quoted for the shell since it holds blanks.
    const bool english = EnglishTexts() && EnglishItemName(name) != name;
    std::u16string usage = english ? std::u16string(EnglishItemName(name)) : name;
    switch (item.type) {
        case BareCommand:
        case ClearLogo:
            break;
        case Choice:
            usage += u"=OPTION";
            break;
        case SerialParams:
            usage += u"=OPTION[,OPTION...]";
            break;
        case DownloadBitmap:
            usage += u"=SLOT,FILE.BMP";
            break;
        case SetLogo:
            usage += u"=FILE.BMP";
            break;
        default:
            usage += u"=TEXT";
            break;
    }
    if (english) usage = u"\"" + usage + u"\"";
    if (item.type == SerialParams) usage += Tr(CodeText::kShowSerialUsage);
    line(Format(CodeText::kShowUsage, {usage}));
    return out;
}

std::u16string BuildLine(const std::u16string& name, const Bytes& message) {
    return name + u"\t" + SpacedHexText(message.data(), message.size());
}

}  // namespace qdr::cli
