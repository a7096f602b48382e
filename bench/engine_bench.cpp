// Google Benchmarks of the entry rules, the display texts and a directory run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "bench/headless_dialog.h"
#include "engine/restamp.h"
#include "engine/stamp.h"
#include "resources/ids.h"

namespace {

// Times the engine with Google Benchmark at three scales: parsing a typed date and time,
// formatting one stamp, and restamping a whole directory. The first two loop over fixed values in
// memory and use DoNotOptimize to keep the compiler from dropping the work. The directory run
// makes its files before the timed loop, feeds the dates through a dialog without a window, and
// removes the files after the loop.
void BM_ParseStampEntry(benchmark::State& state) {
    const zv::StampEntry entry{1, 1, "2001/02/03", "04:05:06"};
    zv::StampFields fields;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zv::ParseStampEntry(entry, fields));
        benchmark::DoNotOptimize(fields);
    }
}
BENCHMARK(BM_ParseStampEntry);

void BM_FormatStamp(benchmark::State& state) {
    zv::FileStamp stamp{0xBF7D, 0xF19F};
    for (auto _ : state) {
        // Makes the compiler assume the stamp may have changed, so it cannot work out the text
        // once for a known constant.
        benchmark::DoNotOptimize(stamp);
        benchmark::DoNotOptimize(zv::FormatStamp(stamp));
    }
}
BENCHMARK(BM_FormatStamp);

// A directory of state.range(0) empty files, stamped alternately with two dates so that every
// iteration writes every file.
void BM_RestampDirectory(benchmark::State& state) {
    // mkdtemp replaces the six X characters in place, so root must be a writable string and holds
    // the real path afterwards.
    std::string root = std::filesystem::temp_directory_path().string() + "/zv-bench-XXXXXX";
    if (::mkdtemp(root.data()) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const int files = static_cast<int>(state.range(0));
    for (int i = 0; i < files; ++i) {
        ::close(::open((root + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
    }
    zv::bench::HeadlessDialog dialog(nullptr);
    dialog.SetItemText(zv::ids::kNewTimeField, "04:05:06");
    zv::StampEntry entry{1, 1, "", ""};
    std::string targetPath;
    bool even = false;
    for (auto _ : state) {
        // The first iteration writes 2001/02/03, the second 2002/03/04, and so on in turn.
        even = !even;
        dialog.SetItemText(zv::ids::kNewDateField, even ? "2001/02/03" : "2002/03/04");
        if (zv::RestampDirectory(dialog, root + "/", entry, targetPath) != 1) {
            state.SkipWithError("directory run failed");
            break;
        }
    }
    // Counts files rather than runs: 3 iterations over 1000 files report 3000 items.
    state.SetItemsProcessed(state.iterations() * files);
    std::error_code error;
    // Reached after a failed run too, since that only breaks out of the loop. The error_code
    // overload reports a failed removal without throwing.
    std::filesystem::remove_all(root, error);
}
BENCHMARK(BM_RestampDirectory)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
