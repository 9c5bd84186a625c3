// The texts of texts_code.h that read the same in every language: qdrset's help, usage errors
// and refusals, the profile's messages and the transcript, which have always been English, and
// texts of values alone. The Chinese and the English table hold the others.
#include "texts.h"

namespace qdr {

namespace {
constexpr uint16_t Id(CodeText id) { return static_cast<uint16_t>(id); }
}  // namespace

const std::vector<TextRow>& CodeTextsEveryLanguage() {
    static const std::vector<TextRow> rows = {
        {Id(CodeText::kNotAnOption), u"{1}: {2} is not an option of {3}; choose one of {4}"},
        {Id(CodeText::kCannotReadBitmap), u"{1}: cannot read {2}"},
        {Id(CodeText::kCannotReadBitmapBecause), u"{1}: cannot read {2}: {3}"},
        {Id(CodeText::kProfileNewerVersion),
         u"the profile is written in format version {1}; this program reads versions 1 to {2} only"},
        {Id(CodeText::kProfileBadVersion), u"{1} is not a profile format version"},
        {Id(CodeText::kProfileNotUtf8), u"the line is not UTF-8 text (save the profile as UTF-8)"},
        {Id(CodeText::kProfileNul), u"the line holds a NUL character"},
        {Id(CodeText::kProfileNoItemName), u"no item name before “=”"},
        {Id(CodeText::kProfileLineReason), u"line {1}: {2}"},
        {Id(CodeText::kBadPlaceholder),
         u"{1} is not a placeholder: write {n} for the unit number, or {n:0W} for W digits with leading zeros (W from "
         u"1 to {2}); write {{ and }} for braces"},
        {Id(CodeText::kBadPlaceholderV1),
         u"{1} is not a placeholder: write {n} for the unit number, or {n:0W} for W digits with leading zeros (W from "
         u"1 to {2})"},
        {Id(CodeText::kPlaceholderOutsideBatch),
         u"{1} holds a {n} placeholder, which only qdrset set --batch fills in (write {{ and }} for braces)"},
        {Id(CodeText::kTakesNoValue), u"{1} takes no value"},
        {Id(CodeText::kTakesAtMostOptions), u"{1} takes at most {2} options separated by \",\""},
        {Id(CodeText::kMultilineValue), u"{1}: a value of more than one line cannot be written to a profile"},
        {Id(CodeText::kUnknownItem), u"unknown item {1} (qdrset list shows the items)"},
        {Id(CodeText::kCannotReadJob), u"cannot read job file {1}"},
        {Id(CodeText::kCannotReadJobBecause), u"cannot read job file {1}: {2}"},
        {Id(CodeText::kJobLine), u"{1} line {2}"},
        {Id(CodeText::kNotPictureItem), u"qdrset picture: {1} is not a picture item ({2})"},
        {Id(CodeText::kPictureCannotReadIn), u"qdrset picture: cannot read {1}: {2}"},
        {Id(CodeText::kPictureCannotConvertIn), u"qdrset picture: cannot convert {1}: {2}"},
        {Id(CodeText::kPictureCannotConvertSized), u"qdrset picture: cannot convert {1} ({2} x {3} pixels): {4}"},
        {Id(CodeText::kPictureCannotWrite), u"qdrset picture: cannot write {1}"},
        {Id(CodeText::kPictureWritten), u"{1}: {2} x {3} dots, {4} bytes"},
        {Id(CodeText::kPictureShrunk), u" (shrunk from {1} dots wide to fit {2})"},
        {Id(CodeText::kPictureFits), u"fits"},
        {Id(CodeText::kPictureDoesNotFit), u"does not fit: {1}"},
        {Id(CodeText::kShowItem), u"item: {1}"},
        {Id(CodeText::kShowEnglishName), u"english name: {1}"},
        {Id(CodeText::kShowContext), u"context: {1}"},
        {Id(CodeText::kShowType), u"type: {1}"},
        {Id(CodeText::kShowSentInSettingMode), u"sent: in setting mode"},
        {Id(CodeText::kShowSentAfterSettingMode), u"sent: after setting mode"},
        {Id(CodeText::kShowHidden), u"hidden: not shown in the tool's tree"},
        {Id(CodeText::kShowList), u"list {1}, default {2}:"},
        {Id(CodeText::kShowNoDefault), u"none"},
        {Id(CodeText::kShowEntryDigits), u"entry {1}: digits"},
        {Id(CodeText::kShowEntryText), u"entry {1}: text"},
        {Id(CodeText::kShowValueRange), u", value {1} to {2}"},
        {Id(CodeText::kShowExactLength), u", exactly {1} characters"},
        {Id(CodeText::kShowLengthRange), u", {1} to {2} characters"},
        {Id(CodeText::kShowBitmap),
         u"bitmap: a 1-bit .BMP file of at most {1} bytes, rows of at most {2} bytes ({3} pixels), at most {4} rows"},
        {Id(CodeText::kShowTip), u"tip: {1}"},
        {Id(CodeText::kShowUsage), u"usage: {1}"},
        {Id(CodeText::kShowSerialUsage), u" (in list order; lists not given keep their default)"},
        {Id(CodeText::kTranscriptOpen), u"open {1}: {2} ({3})"},
        {Id(CodeText::kTranscriptOpenAt), u"open {1} at {2}: {3} ({4})"},
        {Id(CodeText::kTranscriptOk), u"ok"},
        {Id(CodeText::kTranscriptOpenFailed), u"failed, {1}"},
        {Id(CodeText::kTranscriptMs), u"{1} ms"},
        {Id(CodeText::kTranscriptSent), u"sent {1} bytes: {2} ({3})"},
        {Id(CodeText::kTranscriptSentFailed), u"failed after {1} bytes, {2}"},
        {Id(CodeText::kTranscriptUnconfirmed), u"unconfirmed: {1} bytes still under way"},
        {Id(CodeText::kTranscriptResult), u"result {1}"},
        {Id(CodeText::kTranscriptReadFailed), u"read failed, {1} ({2})"},
        {Id(CodeText::kTranscriptReceived), u"received {1} bytes: {2} ({3})"},
        {Id(CodeText::kTranscriptReceivedNothing), u"received nothing ({1})"},
        {Id(CodeText::kTranscriptLateEnded), u"a write that was under way has ended"},
        {Id(CodeText::kTranscriptLateFailed), u"a write that was under way failed, {1}"},
        {Id(CodeText::kTranscriptClosed), u"closed"},
        {Id(CodeText::kFailedCall), u"{1} {2}"},
        {Id(CodeText::kHelpValues),
         u"Values are given as the item panels take them: the option name of a choice, the text of an entry, "
         u"OPTION,OPTION,... for the serial parameters, SLOT,FILE.BMP for a download bitmap, FILE.BMP for the logo. An "
         u"item or an option may also be given by its English name, in any case (qdrset list and qdrset show give "
         u"them). A profile (--job) holds one ITEM[=VALUE] per line; # starts a comment line."},
        {Id(CodeText::kHelpPicture),
         u"converts a picture (PNG, JPEG, GIF, BMP, TIFF, ICO) into a 1-bit BMP for {1} or {2}, and says whether it "
         u"fits each; exit code 0 when written, 2 when the picture cannot be read, converted or written"},
        {Id(CodeText::kHelpPictureIn), u"the picture"},
        {Id(CodeText::kHelpPictureOut), u"the 1-bit BMP to write (replaced only once complete)"},
        {Id(CodeText::kHelpWidth), u"the width in dots (58 mm paper: 384, 80 mm: 576)"},
        {Id(CodeText::kHelpFor), u"shrinks the picture, keeping its aspect, until it fits the item"},
        {Id(CodeText::kHelpThreshold), u"with --dither none: a dot where the grey is below N"},
        {Id(CodeText::kHelpDarkness), u"-50..50: positive values print the mid-tones darker, negative lighter"},
        {Id(CodeText::kHelpInvert), u"prints the negative"},
        {Id(CodeText::kThresholdWithoutNone), u"qdrset picture: --threshold takes effect with --dither none only"},
        {Id(CodeText::kHelpQdrset), u"qdrset: the settings tool's jobs from a command line."},
        {Id(CodeText::kHelpLang),
         u"the language of the texts: zh (Chinese), en (English) or pseudo (English, pseudo-translated, for tests); "
         u"without it Chinese for a user whose language is Chinese, else English"},
        {Id(CodeText::kHelpFooter),
         u"Exit codes: 0 done, 1 the printer run failed, 2 usage or entry errors, 130 stopped by Ctrl+C.\nEach command "
         u"explains itself: qdrset COMMAND --help."},
        {Id(CodeText::kHelpList), u"every setting: context, name, type, setmode, hide and English name, tab-separated"},
        {Id(CodeText::kHelpShow),
         u"an item's lists (each entry in both languages), entry limits and tips, and how to give its value"},
        {Id(CodeText::kHelpShowItem), u"the item's name or English name (qdrset list shows them)"},
        {Id(CodeText::kHelpPorts),
         u"the ports the settings tool offers: USB and every COM port, each with its device path or friendly name, "
         u"tab-separated"},
        {Id(CodeText::kHelpJob), u"a profile: one ITEM[=VALUE] per line (UTF-8)"},
        {Id(CodeText::kHelpItems), u"ITEM or ITEM=VALUE"},
        {Id(CodeText::kHelpBuild), u"the message bytes of each item, collected as the Set button collects them"},
        {Id(CodeText::kHelpSet),
         u"sends the items to the printer as the Set button does, with its status lines; exit code 0 when every item "
         u"was answered well, 1 when the run failed"},
        {Id(CodeText::kHelpPort), u"USB (the connected USB printer) or COMn"},
        {Id(CodeText::kHelpStationPorts),
         u"a station: the batch on several printers at once, one worker a port: COM ports (COM3,COM4,COM5) started "
         u"by typing their numbers, or USB for every USB printer connected"},
        {Id(CodeText::kPortsRefused), u"takes USB or COM ports separated by commas (COM3,COM4), not {1}"},
        {Id(CodeText::kPortsTwice), u"names {1} twice"},
        {Id(CodeText::kPortsTooMany), u"takes at most {1} ports, not {2}"},
        {Id(CodeText::kHelpPortRefused), u"takes USB or COMn, not {1}"},
        {Id(CodeText::kHelpBaud), u"the COM port's speed"},
        {Id(CodeText::kHelpTranscript), u"also prints every message sent and every answer, with timings"},
        {Id(CodeText::kHelpBatch),
         u"runs the job on one printer after another, numbering them: {n} or {n:0W} in a value becomes the unit "
         u"number"},
        {Id(CodeText::kHelpCount), u"stops after N units (default: until stopped with q or Ctrl+C)"},
        {Id(CodeText::kHelpStart), u"the first unit's number (default: after the highest unit of the log, or 1)"},
        {Id(CodeText::kHelpLog),
         u"appends to this CSV audit log a row when each unit starts and one per item when it ends; units the "
         u"program ended during are marked interrupted"},
        {Id(CodeText::kUsageError),
         u"qdrset: {1}\n(qdrset --help lists the commands; qdrset COMMAND --help explains one)"},
        {Id(CodeText::kNoItems), u"qdrset {1}: no items: give ITEM[=VALUE] arguments or --job FILE"},
        {Id(CodeText::kHelpLedger), u"the line's database that stations share: its tables, its report and its record"},
        {Id(CodeText::kHelpLedgerInit),
         u"makes the tables of a line's database (or says they are there); with --line, adds that line"},
        {Id(CodeText::kHelpLedgerStatus), u"each station's units, leases, rows pending upload and last contact"},
        {Id(CodeText::kHelpLedgerExport),
         u"the line's record as CSV: the audit log's columns with the station's in front"},
        {Id(CodeText::kHelpConnection),
         u"an ODBC connection string (Driver={PostgreSQL Unicode};Server=HOST;Port=5432;Database=NAME;) or DSN=NAME"},
        {Id(CodeText::kHelpLedgerLine), u"the line"},
        {Id(CodeText::kHelpLedgerFirst), u"a new line's first unit number (default 1)"},
        {Id(CodeText::kHelpSetLedger),
         u"numbers the units from leases of a line's counter in this database (an ODBC connection string), and uploads "
         u"every row of the log there; needs --log and --line"},
        {Id(CodeText::kHelpSetLine), u"the line whose counter numbers the units (with --ledger)"},
        {Id(CodeText::kHelpSetStation), u"this station's name on its line (default: the computer's name)"},
        {Id(CodeText::kHelpSetLease), u"how many numbers one lease takes (default 20)"},
        {Id(CodeText::kLedgerStartRefused),
         u"--start cannot be given with --ledger: the line's counter numbers the units"},
        {Id(CodeText::kLedgerNeedsLog),
         u"--ledger needs --log: the station's audit log is its record, written before anything is uploaded"},
    };
    return rows;
}

}  // namespace qdr
