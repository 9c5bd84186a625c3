// The setting run's pace against a printer that answers at once: a job of every setting-mode
// item of the catalogue, its wall time against the floor that the exchange prescribes.
// Runs under wine against the virtual printer (tools/vprinter/with-vprinter.sh).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/bitmap.h"
#include "core/command.h"
#include "core/panel_model.h"
#include "core/setting_run.h"
#include "win/catalog_load.h"
#include "win/port_channel.h"
#include "bench/wall_clock.h"

namespace {

class Silent final : public qdr::StatusSink {
public:
    int failures = 0;
    void Line(std::u16string_view text) override { failures += text.find(u"失败") != std::u16string_view::npos; }
};

}  // namespace

int main() {
    const char* com = std::getenv("QDR_VPRINTER_COM");
    if (!com) {
        std::fprintf(stderr, "run under tools/vprinter/with-vprinter.sh\n");
        return 2;
    }
    qdr::SettingCatalog catalog = qdr::CatalogLoad([](const std::wstring&) {});
    // An 8 x 8 picture for the download bitmap.
    std::vector<uint8_t> file(62 + 32, 0);
    file[0] = 'B', file[1] = 'M', file[2] = static_cast<uint8_t>(file.size()), file[10] = 62, file[18] = 8,
    file[22] = 8;
    file[28] = 1;
    qdr::MonoBitmap picture;
    qdr::ConvertBitmapFile(file.data(), file.size(), qdr::kDownloadBitmapLimits, picture);

    qdr::SettingCatalog job;
    for (const auto& [name, item] : catalog) {
        if (item.setmode == 0) continue;
        qdr::SettingItem copy = item;
        qdr::PanelEntry entry;
        for (const qdr::ChoiceList& list : qdr::BuildChoiceLists(item)) entry.choices.emplace_back(list.SelectedText());
        entry.editText = item.type == qdr::Number ? u"20" : u"QDR1";
        entry.bitmap = &picture;
        if (qdr::CollectValue(copy, entry) != qdr::CollectResult::Ok) {
            std::fprintf(stderr, "cannot collect an item\n");
            return 2;
        }
        job.Put(name, copy);
    }

    // Windows returns a serial read at once when bytes wait; wine holds it for the port's
    // whole 100 ms read time-out, so there the floor holds that too.
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    const double readHoldS = wine ? 0.100 : 0.0;
    const size_t items = job.size();
    const double floorS =
        qdr::kSettingModeWaitMs / 1000.0 * static_cast<double>(items + 1) + readHoldS * static_cast<double>(items + 2);

    constexpr int kRuns = 3;
    double best = 1e9;
    for (int r = 0; r < kRuns; ++r) {
        qdr::PortChannel channel;
        Silent sink;
        qdr::SettingRun run(channel, sink, catalog, [](uint32_t ms) { Sleep(ms); });
        const double start = qdr::bench::NowSeconds();
        const bool ok = run.Run(job, std::atoi(com), 9600).Succeeded();
        const double took = qdr::bench::NowSeconds() - start;
        if (!ok || sink.failures) {
            std::fprintf(stderr, "the run failed\n");
            return 1;
        }
        std::printf("run %d: %zu setting-mode items, %.3f s\n", r + 1, items, took);
        if (took < best) best = took;
    }
    const double ratio = best / floorS;
    std::printf("\nratio to floor             measured     goal\n");
    std::printf("SettingRun                  %.3fx    1.030x  %s   (best %.3f s, floor %.3f s: %zu waits of %u ms%s)\n",
                ratio, ratio <= 1.03 ? "met" : "MISSED", best, floorS, items + 1, qdr::kSettingModeWaitMs,
                wine ? ", and 100 ms held by wine per exchange" : "");
    return ratio <= 1.03 ? 0 : 1;
}
